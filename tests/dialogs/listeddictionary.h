#pragma once
// Small dictionaries for the editor's tests: a name, languages, counts and
// files as the lists show them, and nothing to look up.

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "engine/fakedictionary.h"
#include "text/langcoder.h"

namespace DialogTests {

class ListedDictionary : public FakeDictionary::Dictionary {
public:
    ListedDictionary(std::string const& id, std::string const& name)
        : FakeDictionary::Dictionary(id, name) {}

    uint32_t getArticleCount() override { return articles; }
    uint32_t getWordCount() override { return words; }
    uint32_t getLangFrom() const override { return from; }
    uint32_t getLangTo() const override { return to; }

    void setFiles(std::vector<std::string> const& files) { dictionaryFiles = files; }

    uint32_t articles = 0;
    uint32_t words = 0;
    uint32_t from = 0;
    uint32_t to = 0;
};

inline quint32 language(char const* code) {
    return code ? code2toInt(code) : 0;
}

// The id of the numbered dictionary n: n in 32 decimal digits.
inline QString idOf(int n) {
    return QStringLiteral("%1").arg(n, 32, 10, QLatin1Char('0'));
}

// Dictionaries with the ids idOf(1) ... idOf(count), named "Dictionary 1"
// and so on, in that order.
inline std::vector<sptr<::Dictionary::Class>> numberedDictionaries(int count) {
    std::vector<sptr<::Dictionary::Class>> dictionaries;
    for (int n = 1; n <= count; ++n)
        dictionaries.push_back(std::make_shared<ListedDictionary>(
            idOf(n).toStdString(), "Dictionary " + std::to_string(n)));
    return dictionaries;
}

inline QString nameOf(int n) {
    return QStringLiteral("Dictionary %1").arg(n);
}

inline Config::DictionaryRef refOf(int n) {
    return {idOf(n), nameOf(n)};
}

// A stored group of the numbered dictionaries `numbers`; 0 in `numbers`
// stands for a dictionary that is not loaded.
inline Config::Group groupOf(unsigned id, QString const& name, std::vector<int> const& numbers,
                             QString const& icon = QString()) {
    Config::Group group;
    group.id = id;
    group.name = name;
    group.icon = icon;
    for (int n : numbers)
        group.dictionaries.push_back(
            n ? refOf(n) : Config::DictionaryRef{"ffffffffffffffffffffffffffffffff", "Not loaded"});
    return group;
}

// The numbers of the numbered dictionaries in a list.
inline QList<int> numbersOf(std::vector<sptr<::Dictionary::Class>> const& dictionaries) {
    QList<int> numbers;
    for (auto const& dictionary : dictionaries)
        numbers.append(QString::fromStdString(dictionary->getId()).toInt());
    return numbers;
}

inline QList<int> numbersOf(Config::Group const& group) {
    QList<int> numbers;
    for (Config::DictionaryRef const& ref : group.dictionaries)
        numbers.append(ref.id.toInt());
    return numbers;
}

// The child widget of that name; a test without it cannot go on.
template <class Widget>
Widget* child(QObject* parent, char const* name) {
    Widget* widget = parent->findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Every test runs with a home folder of its own.
inline std::unique_ptr<QTemporaryDir> temporaryHome() {
    auto home = std::make_unique<QTemporaryDir>();
    if (home->isValid())
        qputenv("HOME", QFile::encodeName(home->path()));
    return home;
}

} // namespace DialogTests

#include <QItemSelectionModel>
#include <QMimeData>
#include <QPersistentModelIndex>

#include "dialogs/groups_widgets.h"

namespace DialogTests {

// Drags `rows` of one list onto another (or the same) list, dropped before
// row `row` (-1: below the last), as the list views do it: the dragged rows
// travel as the model's drag data, the drop inserts and resolves them, a
// drop from another list drops duplicates, and a completed move removes the
// dragged rows from the list they came from. True when the drop was taken.
inline bool dragRows(DictListWidget& from, QList<int> const& rows, DictListWidget& to, int row) {
    DictListModel& source = *from.getModel();
    DictListModel& target = *to.getModel();
    QModelIndexList indexes;
    QList<QPersistentModelIndex> dragged;
    for (int r : rows) {
        indexes.append(source.index(r));
        dragged.append(source.index(r));
    }
    std::unique_ptr<QMimeData> const data(source.mimeData(indexes));
    if (!target.dropMimeData(data.get(), Qt::MoveAction, row, 0, QModelIndex()))
        return false;
    if (&from != &to)
        target.filterDuplicates();
    for (QPersistentModelIndex const& index : dragged)
        if (index.isValid())
            source.removeRows(index.row(), 1);
    return true;
}

} // namespace DialogTests
