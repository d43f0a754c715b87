#pragma once
// What the article view's tests share: dictionaries whose articles and
// resources the test sets, the engine that makes and serves their pages,
// a view in a window of its own, and ways to drive it as a person would
// (xdotool on the display) and to read its page.

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "engine/article_maker.h"
#include "engine/article_netmgr.h"
#include "engine/instances.h"
#include "support/desktop.h"
#include "ui/articleschemehandler.h"
#include "ui/articleview.h"

namespace ViewTest {

// A dictionary with fixed articles (by headword) and resources (by name).
// A resource may be held back: its request finishes when the test says.
class PageDictionary : public Dictionary::Class {
public:
    PageDictionary(std::string const& id, std::string const& name_)
        : Class(id, {})
        , name(name_) {}

    std::string getName() override { return name; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return uint32_t(articles.size()); }
    uint32_t getWordCount() override { return uint32_t(articles.size()); }
    QIcon getIcon() override { return icon; }

    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const&, unsigned long) override {
        return std::make_shared<Dictionary::WordSearchRequestInstant>();
    }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const&) override {
        auto const found = articles.find(word);
        if (found != articles.end() && heldArticles.count(word)) {
            auto request = std::make_shared<HeldRequest>();
            heldRequests.push_back({request, found->second});
            return request;
        }
        auto request = std::make_shared<Dictionary::DataRequestInstant>(found != articles.end());
        if (found != articles.end())
            request->getData().assign(found->second.begin(), found->second.end());
        return request;
    }

    sptr<Dictionary::DataRequest> getResource(std::string const& resourceName) override {
        resourceCalls.push_back(resourceName);
        if (held.count(resourceName)) {
            auto request = std::make_shared<HeldRequest>();
            auto const found = resources.find(resourceName);
            heldRequests.push_back({request, found != resources.end()
                                                 ? std::optional<std::string>(found->second)
                                                 : std::nullopt});
            return request;
        }
        auto const found = resources.find(resourceName);
        auto request = std::make_shared<Dictionary::DataRequestInstant>(found != resources.end());
        if (found != resources.end())
            request->getData().assign(found->second.begin(), found->second.end());
        return request;
    }

    // Finishes every held request: with the article's or resource's data
    // when the dictionary has it, else without data.
    void answerHeld() {
        auto answering = std::move(heldRequests);
        heldRequests.clear();
        for (auto& [request, bytes] : answering)
            if (auto alive = request.lock()) {
                if (bytes)
                    alive->deliver(*bytes);
                alive->finish();
            }
    }

    // Whether a request for a held article or resource waits for
    // answerHeld().
    bool holding() const {
        return std::any_of(heldRequests.begin(), heldRequests.end(),
                           [](auto const& held) { return !held.first.expired(); });
    }

    std::string name;
    QIcon icon;
    std::map<std::wstring, std::string> articles;
    std::map<std::string, std::string> resources;
    // Resources, and articles, whose requests finish only at answerHeld().
    std::set<std::string> held;
    std::set<std::wstring> heldArticles;
    std::vector<std::string> resourceCalls;

private:
    class HeldRequest : public Dictionary::DataRequest {
    public:
        void cancel() override {}
        void deliver(std::string const& bytes) { appendData(bytes.data(), bytes.size()); }
    };
    // Each with the bytes it is to deliver.
    std::vector<std::pair<std::weak_ptr<HeldRequest>, std::optional<std::string>>> heldRequests;
};

// A dictionary id made from a small number: 32 hexadecimal digits, not all
// of them decimal (the web engine reads a host of decimal digits as an IPv4
// address).
inline std::string idOf(int n) {
    std::string const number = std::to_string(n);
    return "abcdef" + std::string(26 - number.size(), '0') + number;
}

inline QString articleId(int n) {
    return QString::fromStdString("lxfrom-" + idOf(n));
}

inline Instances::Group makeGroup(unsigned id, QString const& name, QString const& icon,
                                  std::vector<sptr<Dictionary::Class>> const& dictionaries) {
    Instances::Group group(name);
    group.id = id;
    group.icon = icon;
    group.dictionaries = dictionaries;
    return group;
}

// Records what the view hands to the desktop instead of opening it.
class Desktop : public QObject {
    Q_OBJECT

public:
    Desktop() {
        for (char const* scheme : {"http", "https", "ftp", "mailto", "file", "data"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~Desktop() override {
        for (char const* scheme : {"http", "https", "ftp", "mailto", "file", "data"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(QUrl const& url) { opened.append(url); }
};

// Whether the box shows its text as it is written, markup and all.
inline bool showsPlainText(QMessageBox const* box) {
    return box->textFormat() == Qt::PlainText ||
           (box->textFormat() == Qt::AutoText && !Qt::mightBeRichText(box->text()));
}

// Answers the message boxes that come up while it lives: notes each one's
// text, and whether it shows as it is written, and presses `answer`.
class MessageBoxes : public QObject {
public:
    explicit MessageBoxes(QMessageBox::StandardButton answer_ = QMessageBox::Ok)
        : answer(answer_) {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last)
                return;
            last = box;
            texts.append(box->text());
            plain.append(showsPlainText(box));
            QAbstractButton* button = box->button(answer);
            if (!button)
                button = box->buttons().value(0);
            button->click();
        });
        timer.start(30);
    }
    QStringList texts;
    QList<bool> plain;
    QMessageBox::StandardButton answer;

private:
    QTimer timer;
    QPointer<QMessageBox> last;
};

// One entry of a menu as the user sees it: its text, "-" for a separator.
inline QStringList entriesOf(QMenu const& menu) {
    QStringList entries;
    for (QAction* action : menu.actions())
        entries.append(action->isSeparator() ? QString("-") : action->text());
    return entries;
}

// Waits for the next menu to pop up, notes its entries and clicks the entry
// with the text `choice` (or presses Escape when there is none).
class MenuWatcher : public QObject {
public:
    explicit MenuWatcher(QString const& choice_ = QString())
        : choice(choice_) {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || shown)
                return;
            shown = true;
            entries = entriesOf(*menu);
            icons.clear();
            for (QAction* action : menu->actions())
                icons.append(action->icon());
            for (QAction* action : menu->actions())
                if (!choice.isEmpty() && action->text() == choice) {
                    QPoint const centre = menu->mapToGlobal(menu->actionGeometry(action).center());
                    TestSupport::xdotool({"mousemove", QString::number(centre.x()),
                                          QString::number(centre.y()), "click", "1"});
                    return;
                }
            TestSupport::xdotool({"key", "Escape"});
        });
        timer.start(30);
    }
    bool shown = false;
    QStringList entries;
    QList<QIcon> icons;

private:
    QString choice;
    QTimer timer;
};

// The engine of one test: dictionaries, groups, configuration, page maker
// and manager, which outlive every view made from them.
struct Engine {
    Engine() { cfg.preferences.audioPlaybackProgram = "mplayer"; }
    // The views' web profile, a child of the manager, answers through it:
    // it goes first, as the main window lets it, so that a late request of
    // a page never reaches a manager that is half destroyed.
    ~Engine() {
        delete manager.findChild<QWebEngineProfile*>(QString(), Qt::FindDirectChildrenOnly);
    }

    // Adds a dictionary numbered n (its id is idOf(n)).
    PageDictionary& add(int n, std::string const& name) {
        auto dictionary = std::make_shared<PageDictionary>(idOf(n), name);
        dictionaries.push_back(dictionary);
        return *dictionary;
    }
    sptr<Dictionary::Class> dictionary(int n) const {
        for (auto const& d : dictionaries)
            if (d->getId() == idOf(n))
                return d;
        return {};
    }
    std::vector<sptr<Dictionary::Class>> pick(std::initializer_list<int> numbers) const {
        std::vector<sptr<Dictionary::Class>> result;
        for (int n : numbers)
            result.push_back(dictionary(n));
        return result;
    }

    std::vector<sptr<Dictionary::Class>> dictionaries;
    Instances::Groups groups;
    Config::Class cfg;
    ArticleMaker maker{dictionaries, groups, QString()};
    ArticleNetworkAccessManager manager{nullptr, dictionaries, maker};
};

// A view in a window of its own, on the display. The message boxes it shows
// are answered by `boxes`.
struct Window {
    explicit Window(Engine& engine, bool popup = false, GroupComboBox const* combo = nullptr) {
        widget.resize(800, 600);
        auto* layout = new QVBoxLayout(&widget);
        view = new ArticleView(&widget, engine.manager, engine.dictionaries, engine.groups, popup,
                               engine.cfg, combo);
        layout->addWidget(view);
        widget.show();
    }

    QWebEngineView* webView() const { return view->findChild<QWebEngineView*>("definition"); }
    QWebEnginePage* page() const { return webView()->page(); }

    // Gives the window the keyboard focus, with the page focused in it.
    bool focus() {
        if (!QTest::qWaitForWindowExposed(&widget))
            return false;
        TestSupport::xdotool({"windowfocus", "--sync", QString::number(widget.winId())});
        if (!QTest::qWaitFor([this] { return widget.isActiveWindow(); }, 5000))
            return false;
        webView()->setFocus();
        return QTest::qWaitFor(
            [this] { return webView()->hasFocus() || webView()->focusProxy()->hasFocus(); }, 5000);
    }

    // Shows the page of `word` in `group` and waits until it has loaded.
    bool show(QString const& word, unsigned group, QString const& scrollTo = QString()) {
        QSignalSpy loaded(view, &ArticleView::pageLoaded);
        view->showDefinition(word, group, scrollTo);
        return loaded.wait(10000);
    }

    // The value of a script expression in the page's own world.
    QVariant evaluate(QString const& code) const {
        QVariant result;
        bool done = false;
        page()->runJavaScript(code, QWebEngineScript::MainWorld, [&](QVariant const& value) {
            result = value;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 5000))
            qWarning("no answer from the page to %s", qPrintable(code));
        return result;
    }

    // The centre of the element with that id, on the screen.
    QPoint centreOf(QString const& id) const {
        QVariantList const box =
            evaluate(
                QString("(function () { var e = document.getElementById('%1');"
                        " e.scrollIntoView({block: 'center'});"
                        " var r = e.getClientRects()[0];"
                        " return [r.left + Math.min(r.width / 2, 20), r.top + r.height / 2]; })()")
                    .arg(id))
                .toList();
        if (box.size() != 2)
            return {};
        return webView()->mapToGlobal(QPoint(box[0].toInt(), box[1].toInt()));
    }

    // Clicks the element with that id with the mouse button (1 left, 3
    // right), `times` times in a row.
    bool click(QString const& id, int button = 1, int times = 1) const {
        QPoint const centre = centreOf(id);
        if (centre.isNull())
            return false;
        return TestSupport::xdotool({"mousemove", QString::number(centre.x()),
                                     QString::number(centre.y()), "click", "--repeat",
                                     QString::number(times), QString::number(button)});
    }

    // The word and group of the page shown.
    QString word() const {
        return QUrlQuery(page()->url()).queryItemValue("word", QUrl::FullyDecoded);
    }
    unsigned group() const { return ArticleView::getGroup(page()->url()); }

    MessageBoxes boxes;
    QWidget widget;
    ArticleView* view;
};

} // namespace ViewTest

// The web engine's URL schemes are registered before the application
// object exists.
#define LEXMORA_VIEW_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char** argv) {                                                              \
        ArticleSchemeHandler::registerSchemes();                                                   \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
