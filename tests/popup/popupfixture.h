#pragma once
// What the scan popup's tests share: the article view's test engine with
// dictionaries whose headwords answer prefix searches, a popup built on it,
// and ways to drive the display as a person would: the selection and the
// clipboard through xclip, keys and the pointer through xdotool.

#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "popup/scanpopup.h"
#include "support/desktop.h"
#include "text/folding.h"
#include "ui/groupcombobox.h"
#include "ui/viewfixture.h"

namespace PopupTest {

// Waits until `done` holds, at most `ms` milliseconds, in an event loop of
// its own. The web engine needs one while it loads a page: QTest::qWait,
// qWaitFor and the QTRY macros sleep between their rounds of events, which
// makes every page load take seconds.
inline bool waitUntil(std::function<bool()> const& done, int ms = 10000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    return done();
}

// Lets `ms` milliseconds pass in an event loop.
inline void wait(int ms) {
    waitUntil([] { return false; }, ms);
}

// QTRY_VERIFY and QTRY_COMPARE, waiting through waitUntil.
#define POPUP_TRY_VERIFY(condition) QVERIFY(PopupTest::waitUntil([&] { return bool(condition); }))
#define POPUP_TRY_COMPARE(actual, expected)                                                        \
    do {                                                                                           \
        PopupTest::waitUntil([&] { return (actual) == (expected); });                              \
        QCOMPARE(actual, expected);                                                                \
    } while (false)

// A dictionary with articles, resources and headwords: a prefix search
// answers every headword whose folded form starts with the word's, as an
// index would, and fails with `searchError` when that is set.
class WordsDictionary : public ViewTest::PageDictionary {
public:
    using PageDictionary::PageDictionary;

    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const& word,
                                                    unsigned long) override {
        auto request = std::make_shared<Dictionary::WordSearchRequestInstant>();
        std::wstring const folded = Folding::apply(word);
        for (std::wstring const& headword : headwords)
            if (Folding::apply(headword).compare(0, folded.size(), folded) == 0)
                request->getMatches().push_back(Dictionary::WordMatch(headword, 0));
        if (!searchError.isEmpty())
            request->setErrorString(searchError);
        return request;
    }

    std::vector<std::wstring> headwords;
    QString searchError;
};

// Group ids of the tests' groups.
inline constexpr unsigned firstGroup = 7;
inline constexpr unsigned secondGroup = 9;

// The engine with two dictionaries numbered 1 and 2. One engine serves a
// whole test case: its network manager holds the web profile, whose first
// page starts the web engine's processes.
struct Engine : ViewTest::Engine {
    Engine() {
        for (int n = 1; n <= 2; ++n)
            dictionaries.push_back(std::make_shared<WordsDictionary>(
                ViewTest::idOf(n), "Dictionary " + std::to_string(n)));
        reset();
    }

    WordsDictionary& words(int n) { return static_cast<WordsDictionary&>(*dictionary(n)); }

    // Back to the start of a test: the default configuration, dictionaries
    // that know nothing and one group of both.
    void reset() {
        cfg = Config::Class();
        cfg.preferences.audioPlaybackProgram = "mplayer";
        for (int n = 1; n <= 2; ++n) {
            WordsDictionary& dictionary = words(n);
            dictionary.articles.clear();
            dictionary.resources.clear();
            dictionary.headwords.clear();
            dictionary.searchError.clear();
        }
        setGroups(1);
    }

    // One group of both dictionaries, or two groups of one dictionary each.
    void setGroups(int count) {
        groups.clear();
        if (count == 1) {
            groups.push_back(ViewTest::makeGroup(firstGroup, "Both", "", pick({1, 2})));
        } else {
            groups.push_back(ViewTest::makeGroup(firstGroup, "First", "", pick({1})));
            groups.push_back(ViewTest::makeGroup(secondGroup, "Second", "", pick({2})));
        }
    }

    // Gives both dictionaries the headwords, each with an article that names
    // the dictionary.
    void know(std::initializer_list<std::wstring> headwords) {
        for (int n = 1; n <= 2; ++n)
            for (std::wstring const& word : headwords) {
                words(n).articles[word] =
                    "<p>Dictionary " + std::to_string(n) + " knows the word.</p>";
                words(n).headwords.push_back(word);
            }
    }
};

// A popup on the engine, and what a person sees of it.
struct Popup {
    explicit Popup(Engine& engine)
        : popup(nullptr, engine.cfg, engine.manager, engine.dictionaries, engine.groups) {
        QObject::connect(view(), &ArticleView::pageLoaded, &popup, [this] {
            loadedWord = pageWord();
            ++loads;
        });
    }

    template <class Widget>
    Widget* child(char const* name) const {
        return popup.findChild<Widget*>(name);
    }
    QLabel* wordLabel() const { return child<QLabel>("word"); }
    QLabel* queryError() const { return child<QLabel>("queryError"); }
    QToolButton* wordListButton() const { return child<QToolButton>("wordListButton"); }
    QToolButton* pronounceButton() const { return child<QToolButton>("pronounceButton"); }
    QToolButton* pinButton() const { return child<QToolButton>("pinButton"); }
    GroupComboBox* groupList() const { return child<GroupComboBox>("groupList"); }
    ArticleView* view() const { return popup.findChild<ArticleView*>(); }
    QWebEngineView* webView() const { return popup.findChild<QWebEngineView*>("definition"); }

    // The word and the group of the page asked for last.
    QString pageWord() const {
        return QUrlQuery(webView()->url()).queryItemValue("word", QUrl::FullyDecoded);
    }
    unsigned pageGroup() const { return ArticleView::getGroup(webView()->url()); }

    // Waits until the popup is shown with `label` as its word.
    bool showsWord(QString const& label, int ms = 5000) const {
        return waitUntil([&] { return popup.isVisible() && wordLabel()->text() == label; }, ms);
    }

    // Waits until the popup shows the page of `word`, loaded.
    bool showsPageOf(QString const& word, int ms = 10000) const {
        return waitUntil(
            [&] { return popup.isVisible() && pageWord() == word && loadedWord == word; }, ms);
    }

    // A point of the popup's own area, in its top-left margin, on the screen.
    QPoint margin() const { return popup.mapToGlobal(QPoint(3, 3)); }
    QPoint centre() const { return popup.geometry().center(); }

    ScanPopup popup;
    QString loadedWord; // the word of the page loaded last
    int loads = 0;      // the pages loaded
};

inline bool movePointer(QPoint const& to) {
    return TestSupport::xdotool({"mousemove", QString::number(to.x()), QString::number(to.y())});
}

// Sets the selection ("primary" or "clipboard") as another application
// would, and waits until the change has reached this application.
inline bool select(QString const& selection, QString const& text) {
    QSignalSpy changed(QApplication::clipboard(), &QClipboard::changed);
    if (!TestSupport::setSelection(selection, text))
        return false;
    QClipboard::Mode const mode =
        selection == QLatin1String("primary") ? QClipboard::Selection : QClipboard::Clipboard;
    return waitUntil(
        [&] {
            for (QList<QVariant> const& arguments : changed)
                if (arguments.at(0).value<QClipboard::Mode>() == mode)
                    return true;
            return false;
        },
        5000);
}

// With scanning on and the pointer away from where the popup will show, a
// selection of `word` shows the popup with its page, and Esc hides it again.
inline bool shownAndHiddenWithEscape(Popup& popup, QString const& word) {
    popup.popup.enableScanning();
    return movePointer({200, 200}) && select("primary", word) && popup.showsPageOf(word) &&
           TestSupport::xdotool({"key", "Escape"}) &&
           waitUntil([&] { return !popup.popup.isVisible(); });
}

// Keeps the popup's state for a while, as a person would wait for it, and
// says whether it stayed hidden.
inline bool staysHidden(ScanPopup const& popup, int ms = 600) {
    return !waitUntil([&] { return popup.isVisible(); }, ms);
}

} // namespace PopupTest
