// The main window as a whole: its group list with and without stored
// groups, rescanning the dictionary folders, the status line, the window
// style sheets, the proxy and the layout kept across a restart.

#include "windowfixture.h"

#include <QNetworkProxy>
#include <QSystemTrayIcon>
#include <QWebEngineView>

using namespace WindowTest;

namespace {

// The id is made up, 32 times the letter f, so a reference can only find its dictionary through
// the name.
Config::DictionaryRef byName(QString const& name) {
    return {QString(32, QChar('f')), name};
}

// The id is what lastMainGroupId refers to; the place in the list comes from the order in which
// groups are pushed, not from the id.
Config::Group storedGroup(unsigned id, QString const& name, QString const& icon,
                          std::vector<Config::DictionaryRef> const& dictionaries) {
    Config::Group group;
    group.id = id;
    group.name = name;
    group.icon = icon;
    group.dictionaries = dictionaries;
    return group;
}

QStringList itemTexts(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

// The dictionaries are written once and shared, while each test builds its own configuration and
// window. "english" holds seven articles and "extra" one, which is where the counts in the status
// line come from.
class tst_Window : public QObject {
    Q_OBJECT

    QTemporaryDir dictionaries;
    QString english() const { return dictionaries.filePath("english"); }
    QString extra() const { return dictionaries.filePath("extra"); }

    Config::Class twoDictionaries() const { return configFor({english(), extra()}); }
    void search(Window& w, QString const& text, QStringList const& expected);

private slots:
    void initTestCase();

    void withoutStoredGroupsTheListIsHiddenAndAllLeavesOutInactive();
    void storedGroupsFollowAllInStoredOrder_data();
    void storedGroupsFollowAllInStoredOrder();
    void switchingTheGroupSearchesAgainAndIsRemembered();
    void tabsShowTheGroupsFlagOnlyWithStoredGroups();
    void rescanFindsANewDictionary();
    void noDictionariesCountZero();
    void styleSheetsColourTheSearchPane_data();
    void styleSheetsColourTheSearchPane();
    void proxyIsTheApplicationsProxy_data();
    void proxyIsTheApplicationsProxy();
    void layoutIsStoredAndComesBack();
    void withoutASystemTrayTheWindowShows();
    void scanPopupActionFollowsThePreferences_data();
    void scanPopupActionFollowsThePreferences();
};

// Waits for the search to end before comparing the words. When nothing is expected, the list may
// be empty already, before the search has run, so the noResults property is what shows that it has
// finished.
void tst_Window::search(Window& w, QString const& text, QStringList const& expected) {
    w.line()->setText(text);
    QTRY_COMPARE_WITH_TIMEOUT(w.line()->property("noResults").toBool(), expected.isEmpty(),
                              patience);
    QTRY_COMPARE_WITH_TIMEOUT(w.words(), expected, patience);
}

void tst_Window::initTestCase() {
    QVERIFY(makeDictd(english(), "english", englishArticles()));
    QVERIFY(makeDictd(extra(), "extra", {{"hovercraft", "A boat on air."}}));
}

void tst_Window::withoutStoredGroupsTheListIsHiddenAndAllLeavesOutInactive() {
    Config::Class cfg = twoDictionaries();
    // Inactive dictionaries are still loaded and counted: the status line below says 7 + 1 = 8
    // articles, yet "hov" finds nothing, because the only match is in "extra".
    cfg.inactiveDictionaries.dictionaries.push_back(byName("extra"));
    Window w(cfg);
    // isVisibleTo asks whether the box would show along with its window, so the answer does not
    // depend on the window being on the screen yet.
    QVERIFY(!w.groups()->isVisibleTo(w.window.get()));
    QCOMPARE(w.groupLabel()->text(), QString("Look up:"));
    QCOMPARE(itemTexts(w.groups()), QStringList{"All"});
    QCOMPARE(w.status(), QString("2 dictionaries, 8 articles, 8 words"));

    search(w, "hov", {});
    search(w, "hou", {"hour", "house", "housing", "houseboat", "household"});
}

void tst_Window::storedGroupsFollowAllInStoredOrder_data() {
    QTest::addColumn<unsigned>("lastGroup");
    QTest::addColumn<QString>("selected");
    QTest::newRow("a stored group") << 2u << "Extra";
    QTest::newRow("All") << Instances::allGroupId << "All";
    // An unknown id falls back to "All" on the screen only; the test also checks that the stored
    // 99 is left as it was.
    QTest::newRow("no such group") << 99u << "All";
}

void tst_Window::storedGroupsFollowAllInStoredOrder() {
    QFETCH(unsigned, lastGroup);
    QFETCH(QString, selected);

    Config::Class cfg = twoDictionaries();
    // Id 3 comes before id 2 on purpose: the list must keep the stored order and not sort by id.
    // The group is listed although its only dictionary does not exist.
    cfg.groups.push_back(storedGroup(3, "Missing", "", {byName("gone")}));
    cfg.groups.push_back(storedGroup(2, "Extra", "", {byName("extra")}));
    cfg.lastMainGroupId = lastGroup;
    Window w(cfg);
    QVERIFY(w.groups()->isVisibleTo(w.window.get()));
    QCOMPARE(w.groupLabel()->text(), QString("Look up in:"));
    QCOMPARE(itemTexts(w.groups()), (QStringList{"All", "Missing", "Extra"}));
    QCOMPARE(w.groups()->currentText(), selected);
    QCOMPARE(w.cfg.lastMainGroupId, lastGroup);
}

void tst_Window::switchingTheGroupSearchesAgainAndIsRemembered() {
    Config::Class cfg = twoDictionaries();
    cfg.groups.push_back(storedGroup(3, "Missing", "", {byName("gone")}));
    cfg.groups.push_back(storedGroup(2, "Extra", "", {byName("extra")}));
    {
        // The block ends the first window before the configuration is loaded again below, so what
        // is read there is what that window left behind.
        Window w(cfg);
        // Five of these words come from "english" and "hovercraft" from "extra", so the later
        // switch to "Extra" visibly shortens the list.
        search(w, "ho", {"hour", "house", "housing", "houseboat", "household", "hovercraft"});
        // Chosen as a person does: Alt+G opens the list, then a pick.
        QVERIFY(keys(w.id(), {"alt+g", "Down", "Down", "Return"}));
        QTRY_COMPARE_WITH_TIMEOUT(w.groups()->currentText(), QString("Extra"), patience);
        QTRY_COMPARE_WITH_TIMEOUT(w.words(), QStringList{"hovercraft"}, patience);
        QCOMPARE(w.cfg.lastMainGroupId, 2u);
        QCOMPARE(w.line()->text(), QString("ho"));

        // Index 1 is "Missing", which finds nothing. Going through it empties the list, so the
        // "hovercraft" expected after the return to index 2 must come from a new search and not
        // from the earlier one.
        w.groups()->setCurrentIndex(1);
        QTRY_COMPARE_WITH_TIMEOUT(w.line()->property("noResults").toBool(), true, patience);
        QCOMPARE(w.words(), QStringList());
        w.groups()->setCurrentIndex(2);
        QTRY_COMPARE_WITH_TIMEOUT(w.words(), QStringList{"hovercraft"}, patience);
    }
    Config::Class const stored = Config::load();
    QCOMPARE(stored.lastMainGroupId, 2u);
    // A new window made from the stored configuration has to select the group by itself.
    Window again(stored);
    QCOMPARE(again.groups()->currentText(), QString("Extra"));
}

void tst_Window::tabsShowTheGroupsFlagOnlyWithStoredGroups() {
    for (bool const withGroups : {false, true}) {
        Config::Class cfg = twoDictionaries();
        if (withGroups)
            cfg.groups.push_back(storedGroup(2, "English", "gb.png", {byName("english")}));
        // Id 2 names a group in the second round only; in the first there are no stored groups,
        // and the id must not bring up a flag.
        cfg.lastMainGroupId = 2;
        Window w(cfg);
        w.line()->setText("tree");
        QVERIFY(keys(w.id(), {"Return"}));
        // The page's title shows that the article has arrived. Without this wait, the check for a
        // missing icon could pass merely because nothing had loaded yet.
        QTRY_COMPARE_WITH_TIMEOUT(w.view()->getTitle(), QString("tree"), patience);
        // The icon may come later than the title, so its presence is waited for, while its absence
        // is checked at once.
        if (withGroups)
            QTRY_VERIFY_WITH_TIMEOUT(!w.tabs()->tabIcon(0).isNull(), patience);
        else
            QVERIFY(w.tabs()->tabIcon(0).isNull());
    }
}

void tst_Window::rescanFindsANewDictionary() {
    QTemporaryDir folder;
    QVERIFY(makeDictd(folder.filePath("first"), "first", {{"apple", "A fruit."}}));
    // The configuration names the parent folder, not "first" itself, so a dictionary added beside
    // it later lies within the folders being scanned.
    Window w(configFor({folder.path()}));
    QCOMPARE(w.status(), QString("1 dictionaries, 1 articles, 1 words"));
    search(w, "pear", {});

    // Written while the window is open; the count goes from one to two only through the rescan
    // that Ctrl+F5 starts.
    QVERIFY(makeDictd(folder.filePath("second"), "second", {{"pear", "Another fruit."}}));
    QVERIFY(keys(w.id(), {"ctrl+F5"}));
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), QString("2 dictionaries, 2 articles, 2 words"), patience);
    QCOMPARE(itemTexts(w.groups()), QStringList{"All"});
    // A shorter text than the "pear" searched above, so the input line really changes and the
    // answer is for a new search.
    search(w, "pea", {"pear"});
}

void tst_Window::noDictionariesCountZero() {
    Window w(configFor({}));
    QCOMPARE(w.status(), QString("0 dictionaries, 0 articles, 0 words"));
    // Even with no dictionary at all a search comes to an end and reports that it found nothing.
    search(w, "house", {});
}

void tst_Window::styleSheetsColourTheSearchPane_data() {
    QTest::addColumn<QString>("displayStyle");
    QTest::addColumn<QByteArray>("userSheet");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<QString>("placeholder");

    // An empty style and an unknown one give the same colour: a name without a sheet falls back to
    // the default look.
    QTest::newRow("default") << "" << QByteArray() << QColor("#fefdeb") << "";
    QTest::newRow("lingvo") << "lingvo" << QByteArray() << QColor(Qt::white) << "";
    QTest::newRow("unknown style") << "nosuchstyle" << QByteArray() << QColor("#fefdeb") << "";
    // The user's sheet comes last and wins; it is read as UTF-8.
    QTest::newRow("user sheet")
        << "lingvo"
        << QString("MainWindow #searchPane #translateLine { background: #123456; "
                   "qproperty-placeholderText: \"Wörterbuch\"; }")
               .toUtf8()
        << QColor("#123456") << QString("Wörterbuch");
}

void tst_Window::styleSheetsColourTheSearchPane() {
    QFETCH(QString, displayStyle);
    QFETCH(QByteArray, userSheet);
    QFETCH(QColor, expected);
    QFETCH(QString, placeholder);

    QString const userFile = Config::getUserQtCssFileName();
    // A sheet left from an earlier run would colour the rows that expect none.
    QFile::remove(userFile);
    if (!userSheet.isEmpty()) {
        // The file object closes at the end of this block, so the sheet is completely written
        // before the window reads it.
        QFile file(userFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(userSheet);
    }
    Config::Class cfg = twoDictionaries();
    cfg.preferences.displayStyle = displayStyle;
    Window w(cfg);
    // The sheet has been read by the time the constructor returns; removing it here keeps it out
    // of the other tests even if a check below fails.
    QFile::remove(userFile);
    // Colours and screenshot are taken from the window as drawn, so it must be on the screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    QCOMPARE(backgroundOf(w.line()), expected);
    // The user's sheet names only the input line. The list staying white, as "lingvo" has it,
    // shows that the user's sheet is added to the chosen style and does not replace it.
    QCOMPARE(backgroundOf(w.list()), userSheet.isEmpty() ? expected : QColor(Qt::white));
    QCOMPARE(w.line()->placeholderText(), placeholder);
    // The row's name becomes part of the file name, with blanks turned into hyphens: "user sheet"
    // gives lexmora-style-user-sheet.png.
    QVERIFY(TestSupport::screenshot(
        w.id(),
        QDir::temp().filePath(
            QString("lexmora-style-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'))));
}

void tst_Window::proxyIsTheApplicationsProxy_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("user");

    // The type is a valid one here, so it is the switch alone that keeps the proxy off.
    QTest::newRow("off") << false << 1 << int(QNetworkProxy::NoProxy) << "";
    QTest::newRow("SOCKS 5") << true << 0 << int(QNetworkProxy::Socks5Proxy) << "";
    QTest::newRow("HTTP") << true << 1 << int(QNetworkProxy::HttpProxy) << "someone";
    QTest::newRow("HTTP caching") << true << 2 << int(QNetworkProxy::HttpCachingProxy) << "";
    // A type outside 0 to 2 means no proxy, even when the proxy is enabled.
    QTest::newRow("unknown type") << true << 7 << int(QNetworkProxy::NoProxy) << "";
}

void tst_Window::proxyIsTheApplicationsProxy() {
    QFETCH(bool, enabled);
    QFETCH(int, type);
    QFETCH(int, expected);
    QFETCH(QString, user);

    Config::Class cfg = configFor({});
    cfg.preferences.proxyServer.enabled = enabled;
    cfg.preferences.proxyServer.type = type;
    // Names under .invalid are reserved and never resolve, so no real host can be reached.
    cfg.preferences.proxyServer.host = "proxy.invalid";
    cfg.preferences.proxyServer.port = 8080;
    cfg.preferences.proxyServer.user = user;
    Window w(cfg);
    QNetworkProxy const proxy = QNetworkProxy::applicationProxy();
    QCOMPARE(int(proxy.type()), expected);
    // Host, port and user mean nothing without a proxy, so they are compared only when one is
    // expected.
    if (expected != QNetworkProxy::NoProxy) {
        QCOMPARE(proxy.hostName(), QString("proxy.invalid"));
        QCOMPARE(proxy.port(), quint16(8080));
        QCOMPARE(proxy.user(), user);
        QCOMPARE(proxy.password(), QString());
    }
    // The application proxy belongs to the whole process and outlives the window, so it is set
    // back for the tests that follow.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void tst_Window::layoutIsStoredAndComesBack() {
    {
        Window w(twoDictionaries());
        // With no stored geometry the window opens at its own default size, checked next; 800 by
        // 600 differs from it, so the later comparison cannot pass by default.
        QVERIFY(w.cfg.mainWindowGeometry.isEmpty());
        QCOMPARE(w.window->size(), QSize(653, 538));
        w.window->resize(800, 600);
        // The window system may apply a new size with a delay, and the window must not close
        // before it has.
        QTRY_COMPARE_WITH_TIMEOUT(w.window->size(), QSize(800, 600), patience);
    }
    Config::Class const stored = Config::load();
    QVERIFY(!stored.mainWindowGeometry.isEmpty());
    QVERIFY(!stored.mainWindowState.isEmpty());
    Window again(stored);
    QCOMPARE(again.window->size(), QSize(800, 600));
}

void tst_Window::withoutASystemTrayTheWindowShows() {
    // Xvfb has no system tray: starting to it would leave no window at all.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    Config::Class cfg = configFor({});
    cfg.preferences.enableTrayIcon = true;
    cfg.preferences.startToTray = true;
    Window w(cfg);
    // Checked straight after construction, with no wait: the wish to start in the tray is dropped
    // when there is no tray.
    QVERIFY(w.window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // Closing to a tray that does not exist is not offered either, although the tray icon is
    // enabled.
    QVERIFY(!w.part<QAction>("actionCloseToTray")->isVisible());
}

void tst_Window::scanPopupActionFollowsThePreferences_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("startOn");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("checked");
    // Starting switched on counts only when the popup is enabled: here the action is neither
    // visible nor checked, despite startOn being true.
    QTest::newRow("off") << false << true << false << false;
    QTest::newRow("on, not started") << true << false << true << false;
    QTest::newRow("on and started") << true << true << true << true;
}

void tst_Window::scanPopupActionFollowsThePreferences() {
    QFETCH(bool, enabled);
    QFETCH(bool, startOn);
    QFETCH(bool, visible);
    QFETCH(bool, checked);

    Config::Class cfg = configFor({});
    cfg.preferences.enableScanPopup = enabled;
    cfg.preferences.startWithScanPopupOn = startOn;
    Window w(cfg);
    QAction* const scan = w.action("scanEnableAction");
    QCOMPARE(scan->isVisible(), visible);
    QCOMPARE(scan->isChecked(), checked);
    // Holds in the "off" row too: the hidden action keeps its on and off state.
    QVERIFY(scan->isCheckable());
}

int main(int argc, char** argv) {
    return runWindowTest<tst_Window>(argc, argv);
}

#include "tst_window.moc"
