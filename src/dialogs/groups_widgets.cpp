/*
 * Keeps dictionaries in editable lists, one list per group tab, and converts between stored
 * references and loaded dictionaries. On the way in, Instances::Group resolves a stored group
 * against the master list; on the way out, makeGroups reads the tabs in order and has each page
 * turn its list back into references. Drags carry dictionary ids: a drop inserts empty rows,
 * setData fills them by resolving the ids, and rows left empty are removed. The models and the tab
 * widget keep only a pointer to the master list, so populate must come before anything that needs
 * it.
 */
#include "dialogs/groups_widgets.h"

#include "dialogs/flagpictures.h"
#include "ui_groups_widgets.h"

#include <QDataStream>
#include <QDir>
#include <QDropEvent>
#include <QIcon>
#include <QItemSelectionModel>
#include <QMimeData>

#include <algorithm>
#include <set>
#include <string>

#include "engine/instances.h"
#include "text/language.h"

namespace {

// The size is passed along, so the conversion does not stop at a null character inside the text.
QString fromUtf8(std::string const& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString idOf(Dictionary::Class const& dictionary) {
    return QString::fromLatin1(dictionary.getId().c_str());
}

// The rows selected in column 0 of a selection, in selection order.
QModelIndexList selectedRows(QItemSelectionModel* selection) {
    // A null selection counts as nothing selected; getCurrentSelectionModel returns one when there
    // is no tab.
    return selection ? selection->selectedRows() : QModelIndexList();
}

} // namespace

// DictListModel

DictListModel::DictListModel(QObject* parent)
    : QAbstractListModel(parent) {}

// Replaces the whole content as a reset, so attached views drop their selection and old indexes.
// The list is copied, but of the master list only the address is kept.
void DictListModel::populate(DictionaryList const& list, DictionaryList const& masterList) {
    beginResetModel();
    listedDictionaries = list;
    allDictionaries = &masterList;
    endResetModel();
}

void DictListModel::setAsSource() {
    // From here on setData, insertRows and removeRows refuse, and dropMimeData accepts a drop
    // without inserting anything.
    readOnlySource = true;
}

int DictListModel::rowCount(QModelIndex const& parent) const {
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : int(listedDictionaries.size());
}

QVariant DictListModel::data(QModelIndex const& index, int role) const {
    if (!index.isValid() || index.row() >= int(listedDictionaries.size()))
        return QVariant();
    Dictionary::Class* dictionary = listedDictionaries[index.row()].get();
    // A row is null between insertRows and the setData call that fills it, and views may ask for
    // its data in between.
    if (!dictionary)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return fromUtf8(dictionary->getName());
    case Qt::DecorationRole:
        return dictionary->getIcon();
    // The id is what a drag carries and what setData resolves again at the other end.
    case Qt::EditRole:
        return idOf(*dictionary);
    case Qt::ToolTipRole:
        return toolTipFor(*dictionary);
    default:
        return QVariant();
    }
}

// Names and paths come from the dictionaries' files: they are escaped, so
// that a name cannot add markup of its own to the tooltip.
QString DictListModel::toolTipFor(Dictionary::Class& dictionary) const {
    QString text = "<b>" + fromUtf8(dictionary.getName()).toHtmlEscaped() + "</b>";

    QString const from = Language::localizedNameForId(dictionary.getLangFrom());
    if (!from.isEmpty()) {
        QString const to = Language::localizedNameForId(dictionary.getLangTo());
        // Equal languages are named once: "English" rather than "English - English".
        text += "<br>" + (from == to ? from : from + " - " + to);
    }

    // The word count stands in when a dictionary reports no articles; if both are zero, the line
    // is left out.
    uint32_t entries = dictionary.getArticleCount();
    if (entries == 0)
        entries = dictionary.getWordCount();
    if (entries != 0)
        text += "<br>" + tr("%1 entries").arg(entries);

    std::vector<std::string> const& files = dictionary.getDictionaryFiles();
    if (!files.empty())
        text += "<hr>" + QString::fromLocal8Bit(files.front().c_str()).toHtmlEscaped();

    // A tooltip never wraps inside a name, a language pair or a path.
    text.replace(' ', "&nbsp;");
    // The replacement above also runs over the markup, which survives because none of the tags
    // used here contains a space. A tag with an attribute would be broken by it.
    return text;
}

bool DictListModel::setData(QModelIndex const& index, QVariant const& value, int role) {
    // Without a master list there is nothing to resolve an id against.
    if (readOnlySource || !allDictionaries)
        return false;
    if (!index.isValid() || index.row() >= int(listedDictionaries.size()))
        return false;

    switch (role) {
    case Qt::DisplayRole:
    case Qt::DecorationRole:
        // A dropped row brings these values along; only its id counts, but
        // they must be accepted for the id's turn to come.
        return true;
    case Qt::EditRole: {
        Config::Group wanted;
        wanted.dictionaries.push_back({value.toString(), QString()});
        Instances::Group const resolved(wanted, *allDictionaries);
        // On failure the row keeps what it had. For a freshly dropped row that is null, which
        // removeUnresolvedRows looks for afterwards.
        if (resolved.dictionaries.size() != 1)
            return false;
        listedDictionaries[index.row()] = resolved.dictionaries.front();
        emit dataChanged(index, index);
        return true;
    }
    default:
        return false;
    }
}

Qt::DropActions DictListModel::supportedDropActions() const {
    // Move is the only action, so dragging within a group reorders it. A drag out of the source
    // list still leaves the dictionary there, because that model's removeRows refuses.
    return Qt::MoveAction;
}

// A row equal to the size is allowed and appends. The new rows hold null, which filterDuplicates
// and addSelectedUniqueFromModel do not check for, so they must be filled or removed before either
// runs.
bool DictListModel::insertRows(int row, int count, QModelIndex const& parent) {
    if (readOnlySource || parent.isValid() || row < 0 || row > int(listedDictionaries.size()) ||
        count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    listedDictionaries.insert(listedDictionaries.begin() + row, count, nullptr);
    endInsertRows();
    return true;
}

// The limit is tested by subtraction, so that row + count cannot overflow. With 5 rows, row 3 and
// count 2 pass, while row 3 and count 3 are refused.
bool DictListModel::removeRows(int row, int count, QModelIndex const& parent) {
    if (readOnlySource || parent.isValid() || row < 0 || count < 1 ||
        count > int(listedDictionaries.size()) - row)
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    listedDictionaries.erase(listedDictionaries.begin() + row,
                             listedDictionaries.begin() + row + count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags DictListModel::flags(QModelIndex const& index) const {
    // Items are never drop targets: a drop lands above or below them.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Items are not editable, so the view opens no editor although EditRole returns a value.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

// The drag format is the toolkit's item list: per dragged row its row number,
// its column and its values by role. A drop may come from another program,
// so the entries are read here rather than by the toolkit's decoder, which
// sizes a table by the largest row number it is given and indexes it by
// every row number, negative ones too. The dropped rows keep the order of
// their row numbers, as the toolkit's decoder places them.
bool DictListModel::dropMimeData(QMimeData const* data, Qt::DropAction action, int row, int column,
                                 QModelIndex const& parent) {
    if (!data || !canDropMimeData(data, action, row, column, parent))
        return false;
    if (parent.isValid())
        return false;
    // The move completes, so that the list dragged from loses the rows.
    if (readOnlySource)
        return true;

    struct Entry {
        int row;
        QMap<int, QVariant> values;
    };
    std::vector<Entry> entries;
    QByteArray const encoded = data->data(mimeTypes().constFirst());
    QDataStream stream(encoded);
    while (!stream.atEnd()) {
        Entry entry;
        int entryColumn;
        stream >> entry.row >> entryColumn >> entry.values;
        // Nothing has been inserted yet, so a truncated or malformed stream leaves the list as it
        // was.
        if (stream.status() != QDataStream::Ok)
            return false;
        entries.push_back(std::move(entry));
    }
    if (entries.empty())
        return false;
    // Row numbers decide only the order; gaps between them are closed. Entries numbered 7 and 2
    // dropped at row 1 land at rows 2 and 1. Entries with equal numbers keep their order in the
    // stream.
    std::stable_sort(entries.begin(), entries.end(),
                     [](Entry const& a, Entry const& b) { return a.row < b.row; });

    // The view passes -1 when the drop is not between two items; such a drop is appended, as is
    // one beyond the end.
    int const first =
        row < 0 || row > int(listedDictionaries.size()) ? int(listedDictionaries.size()) : row;
    if (!insertRows(first, int(entries.size())))
        return false;
    // setItemData goes through the roles in ascending order and stops at the first refusal.
    // Display and decoration are accepted, then the edit role sets the dictionary; the tooltip
    // role comes after it, so its refusal does no harm.
    for (size_t i = 0; i < entries.size(); ++i)
        setItemData(index(first + int(i)), entries[i].values);
    removeUnresolvedRows();
    return true;
}

// A dropped id that names no loaded dictionary leaves its row empty; such a
// row shows nothing and has no place in a stored group.
void DictListModel::removeUnresolvedRows() {
    // Going from the last row down keeps the numbers of the rows still to be visited valid.
    for (int row = int(listedDictionaries.size()) - 1; row >= 0; --row)
        if (!listedDictionaries[row]) {
            beginRemoveRows(QModelIndex(), row, row);
            listedDictionaries.erase(listedDictionaries.begin() + row);
            endRemoveRows();
        }
}

void DictListModel::removeSelectedRows(QItemSelectionModel* selection) {
    QModelIndexList const rows = selectedRows(selection);
    if (rows.isEmpty())
        return;
    std::vector<int> numbers;
    // The numbers are copied out first, because the reset below invalidates the indexes.
    for (QModelIndex const& index : rows)
        numbers.push_back(index.row());
    // Erasing from the highest row down leaves the lower numbers correct. For A, B, C, D with rows
    // 1 and 3 selected, D goes first, then B, leaving A and C.
    std::sort(numbers.begin(), numbers.end(), std::greater<int>());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    beginResetModel();
    for (int row : numbers)
        if (row >= 0 && row < int(listedDictionaries.size()))
            listedDictionaries.erase(listedDictionaries.begin() + row);
    endResetModel();
}

// Takes the selection of another list, skips what this list already has and appends the rest. With
// a master list of A, B, C and a group holding B, selecting C and A gives B, A, C.
void DictListModel::addSelectedUniqueFromModel(QItemSelectionModel* selection) {
    QModelIndexList const rows = selectedRows(selection);
    if (rows.isEmpty() || !allDictionaries)
        return;
    // The selected row numbers refer to the other model's list, so that model has to be a
    // DictListModel too.
    auto const* other = qobject_cast<DictListModel const*>(selection->model());
    if (!other)
        return;

    std::set<std::string> present;
    for (sptr<Dictionary::Class> const& dictionary : listedDictionaries)
        present.insert(dictionary->getId());

    std::set<std::string> toAdd;
    for (QModelIndex const& index : rows) {
        if (index.row() < 0 || index.row() >= int(other->listedDictionaries.size()))
            continue;
        std::string const& id = other->listedDictionaries[index.row()]->getId();
        if (!present.count(id))
            toAdd.insert(id);
    }
    if (toAdd.empty())
        return;

    // Each id is added once, by the first dictionary of the master list that
    // has it, so the new rows follow the loading order.
    beginResetModel();
    for (auto i = allDictionaries->begin(); i != allDictionaries->end() && !toAdd.empty(); ++i)
        if (toAdd.erase((*i)->getId()))
            listedDictionaries.push_back(*i);
    endResetModel();
}

// The first row with an id stays and later ones go. If B is dropped from another list on top of A,
// B, the list B, A, B becomes B, A.
void DictListModel::filterDuplicates() {
    std::set<std::string> met;
    bool erased = false;
    for (auto i = listedDictionaries.begin(); i != listedDictionaries.end();) {
        if (met.insert((*i)->getId()).second)
            ++i;
        else {
            i = listedDictionaries.erase(i);
            erased = true;
        }
    }
    if (erased) {
        beginResetModel();
        endResetModel();
    }
}

// DictListWidget

DictListWidget::DictListWidget(QWidget* parent)
    : QListView(parent)
    , model(this) {
    // The model is a member as well as a child object of this view. Members are destroyed before
    // the QObject base, so it has left the list of children before that base deletes them.
    setModel(&model);
    setSelectionMode(ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
}

DictListWidget::~DictListWidget() {
    // The model member is destroyed before the QListView base, which must not be left pointing to
    // it.
    setModel(nullptr);
}

// Drops stay enabled, since dropping a group's rows here is a way to remove them from the group.
// The indicator is hidden because the position of such a drop means nothing.
void DictListWidget::setAsSource() {
    setDropIndicatorShown(false);
    model.setAsSource();
}

void DictListWidget::dropEvent(QDropEvent* event) {
    // After an internal drop the dragged dictionary is listed twice for a moment. Moving A to the
    // end of A, B, C gives A, B, C, A, and filterDuplicates would remove the new A instead of the
    // old one.
    bool const fromThisList = event->source() == this;
    QListView::dropEvent(event);
    // Inside one list a drop only reorders; the rows dragged away are
    // removed once the drag has ended.
    if (!fromThisList)
        model.filterDuplicates();
}

void DictListWidget::rowsInserted(QModelIndex const& parent, int start, int end) {
    QListView::rowsInserted(parent, start, end);
    // Makes the first new row current without touching the selection, which during a move still
    // marks the rows to be taken away.
    selectionModel()->setCurrentIndex(model.index(start), QItemSelectionModel::NoUpdate);
}

// Moves the current item one row up while the rows still exist, before the base class handles the
// removal. Row 0 has nothing above it and is left to the base class.
void DictListWidget::rowsAboutToBeRemoved(QModelIndex const& parent, int start, int end) {
    QModelIndex const current = currentIndex();
    if (current.isValid() && current.row() > 0 && current.row() >= start && current.row() <= end)
        selectionModel()->setCurrentIndex(model.index(current.row() - 1),
                                          QItemSelectionModel::NoUpdate);
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

// DictGroupWidget

DictGroupWidget::DictGroupWidget(QWidget* parent, DictionaryList const& allDictionaries,
                                 Config::Group const& group)
    : QWidget(parent)
    , ui(std::make_unique<Ui::DictGroupWidget>())
    , groupId(group.id) {
    ui->setupUi(this);
    // References that resolve to no loaded dictionary do not reach the list, so makeGroup does not
    // give them back either.
    ui->dictionaries->populate(Instances::Group(group, allDictionaries).dictionaries,
                               allDictionaries);

    // The pictures must be registered before the directory listing below, which would otherwise
    // find none.
    registerFlagPictures();
    ui->groupIcon->addItem("None", QString());
    QStringList const pictures = QDir(":/flags/").entryList(QDir::Files, QDir::Unsorted);
    for (QString const& picture : pictures) {
        // Cuts off a dot and a three-letter extension: "france.png" becomes "france" and then
        // "France". The full file name is kept as the item's data and is what the group stores.
        QString title = picture.chopped(4);
        if (!title.isEmpty())
            title[0] = title[0].toUpper();
        ui->groupIcon->addItem(QIcon(":/flags/" + picture), title, picture);
        if (picture == group.icon)
            ui->groupIcon->setCurrentIndex(ui->groupIcon->count() - 1);
    }
}

DictGroupWidget::~DictGroupWidget() = default;

// Goes through a runtime group so that makeConfigGroup can turn the dictionaries into references.
// The name is not set here: the page does not know it, and makeGroups takes it from the tab.
Config::Group DictGroupWidget::makeGroup() const {
    Instances::Group group{QString()};
    group.id = groupId;
    group.icon = ui->groupIcon->currentData().toString();
    group.dictionaries = ui->dictionaries->getCurrentDictionaries();
    return group.makeConfigGroup();
}

DictListWidget* DictGroupWidget::getList() {
    return ui->dictionaries;
}

// DictGroupsWidget

namespace {

// A tab label treats a single ampersand as a shortcut marker and shows a doubled one as itself, so
// "R&D" is set as "R&&D".
QString escapeAmps(QString const& name) {
    return QString(name).replace("&", "&&");
}

// Undoes escapeAmps; every name read from a tab has to pass through here, or its ampersands would
// double with each round.
QString unescapeAmps(QString const& text) {
    return QString(text).replace("&&", "&");
}

} // namespace

DictGroupsWidget::DictGroupsWidget(QWidget* parent)
    : QTabWidget(parent) {
    // The order of the tabs is the order of the groups, so dragging a tab is all it takes to
    // reorder them.
    setMovable(true);
}

DictGroupWidget* DictGroupsWidget::groupAt(int index) const {
    // The unchecked cast relies on every page being a DictGroupWidget, which holds as long as tabs
    // are added only by populate and addNewGroup.
    return static_cast<DictGroupWidget*>(widget(index));
}

void DictGroupsWidget::populate(Config::Groups const& groups, DictionaryList const& dictionaries) {
    removeAllGroups();
    allDictionaries = &dictionaries;
    for (Config::Group const& group : groups)
        addTab(new DictGroupWidget(nullptr, dictionaries, group), escapeAmps(group.name));
    // Continues the numbering of the given groups, so a new group gets an id beyond those handed
    // out before.
    nextId = groups.nextId;
}

Config::Groups DictGroupsWidget::makeGroups() const {
    Config::Groups groups;
    for (int i = 0; i < count(); ++i) {
        Config::Group group = groupAt(i)->makeGroup();
        group.name = unescapeAmps(tabText(i));
        groups.push_back(std::move(group));
    }
    // The counter is passed on even if the newest groups were removed: with 5 as the next id,
    // adding a group and removing it again still yields 6.
    groups.nextId = nextId;
    return groups;
}

void DictGroupsWidget::addNewGroup(QString const& name) {
    if (!allDictionaries)
        return;
    Config::Group group;
    group.id = nextId++;
    // The new tab goes right after the current one; with no tabs the index is -1, which puts it at
    // 0.
    int const index =
        insertTab(currentIndex() + 1, new DictGroupWidget(nullptr, *allDictionaries, group),
                  escapeAmps(name));
    setCurrentIndex(index);
}

void DictGroupsWidget::renameCurrentGroup(QString const& name) {
    if (currentIndex() >= 0)
        setTabText(currentIndex(), escapeAmps(name));
}

void DictGroupsWidget::removeCurrentGroup() {
    int const index = currentIndex();
    if (index < 0)
        return;
    // The page is fetched before its tab goes, since the index names another tab afterwards.
    // removeTab does not delete the page, so that is done here.
    QWidget* page = widget(index);
    removeTab(index);
    delete page;
}

void DictGroupsWidget::removeAllGroups() {
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
}

QString DictGroupsWidget::getCurrentGroupName() const {
    int const index = currentIndex();
    return index < 0 ? QString() : unescapeAmps(tabText(index));
}

// Null means there is no tab; callers have to check for it.
DictListModel* DictGroupsWidget::getCurrentModel() const {
    int const index = currentIndex();
    return index < 0 ? nullptr : groupAt(index)->getList()->getModel();
}

QItemSelectionModel* DictGroupsWidget::getCurrentSelectionModel() const {
    int const index = currentIndex();
    return index < 0 ? nullptr : groupAt(index)->getList()->selectionModel();
}
