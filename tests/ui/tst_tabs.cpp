// The main window's tabs and the actions on the current page: the tab
// shortcuts, where new tabs go, tab texts, zoom, history and saving a page.

#include "windowfixture.h"

#include "support/outputcapture.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QSignalSpy>
#include <QWebEngineView>

using namespace WindowTest;

namespace {

// Zoom factor and page scripts are reached through this inner view, which is found by its object
// name; the result is null if there is no such child.
QWebEngineView* webView(ArticleView* view) {
    return view->findChild<QWebEngineView*>("definition");
}

} // namespace

// One window serves all the tests. init() resets the two new-tab preferences and leaves a single
// tab, but the page, its history and the zoom factor carry over from test to test. A test that
// changes the zoom must therefore set it back itself.
class tst_Tabs : public QObject {
    Q_OBJECT

    QTemporaryDir dictionaries;
    QTemporaryDir saved;
    QString english() const { return dictionaries.filePath("english"); }
    std::unique_ptr<Window> w;

    // Shows the word in the current tab and waits for its page.
    void show(QString const& word);
    void setTabs(int count, int current);
    // Runs F2 and, in the file dialog, checks the proposed name and types
    // `typed` into its name field.
    void saveAs(QString const& proposed, QString const& typed);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void tabShortcutsCycleAndCloseButKeepTheLastTab();
    void newTabsGoAfterTheCurrentOneOrLast_data();
    void newTabsGoAfterTheCurrentOneOrLast();
    void ctrlTAlwaysSwitchesLinksOnlyWithoutBackground_data();
    void ctrlTAlwaysSwitchesLinksOnlyWithoutBackground();
    void tabTextShowsAnAmpersand();
    void zoomStepsAndClamps();
    void backAndForwardMoveInTheHistory();
    void pageIsSavedUnderItsTitle();
    void typedNameTakesTheDefaultSuffix();
    void proposedNameHoldsNoSlashOrNul_data();
    void proposedNameHoldsNoSlashOrNul();
    void failedSaveIsReported();
    void printActionsOpenTheirDialogs();
    void storedZoomIsClampedAtStartAndSaved_data();
    void storedZoomIsClampedAtStartAndSaved();
};

// Return reaches the line only if it has the focus, which init() does not set here. The word is
// also the title waited for, so this suits only words whose page is titled exactly like them. A
// failed check returns from this helper alone, not from the calling test.
void tst_Tabs::show(QString const& word) {
    w->line()->setText(word);
    w->line()->setFocus();
    QVERIFY(keys(w->id(), {"Return"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), word, patience);
}

// Only adds tabs, so it relies on init() having cut them down to one. Each Ctrl+T is waited for
// before the next is sent. setTabs(4, 1) presses it three times and then goes back to the second
// tab.
void tst_Tabs::setTabs(int count, int current) {
    while (w->tabs()->count() < count) {
        int const before = w->tabs()->count();
        QVERIFY(keys(w->id(), {"ctrl+t"}));
        QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), before + 1, patience);
    }
    // Comes last, because each Ctrl+T makes its new tab the current one.
    w->tabs()->setCurrentIndex(current);
}

// The handler is set up before F2 is pressed, so it is ready when the dialog opens. It notes the
// proposed name, types over it and confirms. The file may not be written yet when this returns, so
// callers wait for it themselves.
void tst_Tabs::saveAs(QString const& proposed, QString const& typed) {
    QString seen;
    whenModal<QFileDialog>([&seen, typed](QFileDialog* dialog) {
        // The name field of Qt's own file dialog. If it is not found, the placeholder text makes
        // the comparison below fail with a readable reason.
        auto* const name = dialog->findChild<QLineEdit*>("fileNameEdit");
        seen = name ? name->text() : QString("(no name field)");
        // Selects the proposal, so that the typed name replaces it instead of being added to it.
        keys(dialog->winId(), {"ctrl+a"});
        typeText(dialog->winId(), typed);
        keys(dialog->winId(), {"Return"});
        return true;
    });
    QVERIFY(keys(w->id(), {"F2"}));
    QTRY_COMPARE_WITH_TIMEOUT(seen, proposed, patience);
}

void tst_Tabs::initTestCase() {
    QVERIFY(makeDictd(english(), "english", englishArticles()));
    w = std::make_unique<Window>(configFor({english()}));
    QVERIFY(QTest::qWaitForWindowExposed(w->window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("Welcome!"), patience);
    QCOMPARE(w->tabs()->count(), 1);
    // The title may be known a moment before the tab is told of it.
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->tabText(0), QString("Welcome!"), patience);
}

void tst_Tabs::cleanupTestCase() {
    w.reset();
}

void tst_Tabs::init() {
    // Changed in the running window's own configuration, which it consults when it opens a tab; a
    // test can switch a setting the same way without a new window.
    w->cfg.preferences.newTabsOpenAfterCurrentOne = false;
    w->cfg.preferences.newTabsOpenInBackground = true;
    while (w->tabs()->count() > 1)
        delete w->tabs()->widget(1);
}

void tst_Tabs::tabShortcutsCycleAndCloseButKeepTheLastTab() {
    // One tab: nothing moves and nothing closes.
    QVERIFY(keys(w->id(), {"ctrl+w", "ctrl+Prior", "ctrl+Next"}));
    // Nothing should change, so the keys just get some time to arrive.
    QTest::qWait(200);
    QCOMPARE(w->tabs()->count(), 1);
    QCOMPARE(w->tabs()->currentIndex(), 0);

    // Ctrl+T makes and shows "(untitled)" tabs.
    QVERIFY(keys(w->id(), {"ctrl+t", "ctrl+t"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), 3, patience);
    QCOMPARE(w->tabs()->currentIndex(), 2);
    QCOMPARE(w->tabs()->tabText(2), QString("(untitled)"));

    // From the last of three tabs, index 2, Next wraps round to 0; Prior then wraps back to 2 and
    // steps on to 1.
    QVERIFY(keys(w->id(), {"ctrl+Next"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->currentIndex(), 0, patience);
    QVERIFY(keys(w->id(), {"ctrl+Prior"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->currentIndex(), 2, patience);
    QVERIFY(keys(w->id(), {"ctrl+Prior"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->currentIndex(), 1, patience);

    ArticleView* const closing = w->view();
    // Shows that closing a tab deletes its page object and does not merely take it out of the tab
    // bar.
    QSignalSpy destroyed(closing, &QObject::destroyed);
    QVERIFY(keys(w->id(), {"ctrl+w"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), 2, patience);
    QCOMPARE(destroyed.count(), 1);
    // Two tabs are left: the first Ctrl+W closes one, the second must do nothing. The pause after
    // the count reaches 1 gives a wrong second close time to show.
    QVERIFY(keys(w->id(), {"ctrl+w", "ctrl+w"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), 1, patience);
    QTest::qWait(200);
    QCOMPARE(w->tabs()->count(), 1);
}

void tst_Tabs::newTabsGoAfterTheCurrentOneOrLast_data() {
    QTest::addColumn<bool>("afterCurrent");
    QTest::addColumn<int>("expected");
    // The test starts from four tabs with index 1 current. A tab put after the current one gets
    // index 2; a tab put last gets index 4.
    QTest::newRow("after the current one") << true << 2;
    QTest::newRow("last") << false << 4;
}

void tst_Tabs::newTabsGoAfterTheCurrentOneOrLast() {
    QFETCH(bool, afterCurrent);
    QFETCH(int, expected);

    setTabs(4, 1);
    // Set only now, so that the four tabs are made under the same setting in both rows.
    w->cfg.preferences.newTabsOpenAfterCurrentOne = afterCurrent;
    ArticleView* const before = w->view();
    QVERIFY(keys(w->id(), {"ctrl+t"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), 5, patience);
    QCOMPARE(w->tabs()->currentIndex(), expected);
    // Index 2 belonged to an older tab before the key, so the index alone does not tell that
    // another page is shown.
    QVERIFY(w->view() != before);
}

void tst_Tabs::ctrlTAlwaysSwitchesLinksOnlyWithoutBackground_data() {
    QTest::addColumn<bool>("background");
    QTest::newRow("in the background") << true;
    QTest::newRow("in front") << false;
}

void tst_Tabs::ctrlTAlwaysSwitchesLinksOnlyWithoutBackground() {
    QFETCH(bool, background);
    w->cfg.preferences.newTabsOpenInBackground = background;

    // Also moves the current tab to index 1, whatever the background setting says.
    QVERIFY(keys(w->id(), {"ctrl+t"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->currentIndex(), 1, patience);

    // What the page's context menu asks for.
    emit w->view()->showDefinitionInNewTab("tree", Instances::allGroupId, QString());
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), 3, patience);
    // The link's tab is added at index 2 in both rows. In the background the current index stays
    // at 1; in front it moves to 2.
    QCOMPARE(w->tabs()->currentIndex(), background ? 1 : 2);
    // The page has to load even if its tab has not been brought to the front.
    QTRY_COMPARE_WITH_TIMEOUT(w->view(2)->getTitle(), QString("tree"), patience);
    QCOMPARE(w->tabs()->tabText(2), QString("tree"));
}

void tst_Tabs::tabTextShowsAnAmpersand() {
    show("Q&A");
    // Doubled, so that the tab bar shows it and makes no mnemonic of it.
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->tabText(0), QString("Q&&A"), patience);
    QVERIFY(TestSupport::screenshot(w->id(), QDir::temp().filePath("lexmora-ampersand.png")));
}

void tst_Tabs::zoomStepsAndClamps() {
    setTabs(2, 0);
    QAction* const zoomIn = w->action("zoomInAction");
    QAction* const zoomOut = w->action("zoomOutAction");
    QAction* const normal = w->action("zoomBaseAction");
    double& factor = w->cfg.preferences.zoomFactor;
    // Goes through all the tabs, because a zoom step applies to the hidden pages too. The
    // comparison is exact, with no tolerance for rounding.
    auto const pagesAt = [&](double expected) {
        for (int i = 0; i < w->tabs()->count(); ++i)
            if (webView(w->view(i))->zoomFactor() != expected)
                return false;
        return true;
    };
    // Holds only if no earlier test has left another zoom behind.
    QCOMPARE(factor, 1.0);
    QVERIFY(!normal->isEnabled());

    // 1.0 - 0.1 - 0.1 - 0.1 is a little above 0.7: still enabled.
    for (int i = 0; i < 3; ++i)
        zoomOut->trigger();
    QCOMPARE(factor, 1.0 - 0.1 - 0.1 - 0.1);
    // QCOMPARE allows a small tolerance for doubles, so it would take this factor for 0.7. The
    // plain comparison shows the difference.
    QVERIFY(factor > 0.7);
    QVERIFY(zoomOut->isEnabled());
    QVERIFY(normal->isEnabled());
    QVERIFY(pagesAt(factor));
    // A fourth full step would give about 0.6; the factor stops at 0.7 instead, and the action is
    // disabled.
    zoomOut->trigger();
    QCOMPARE(factor, 0.7);
    QVERIFY(!zoomOut->isEnabled());
    QVERIFY(pagesAt(0.7));

    normal->trigger();
    QCOMPARE(factor, 1.0);
    QVERIFY(!normal->isEnabled());
    // Twenty steps of 0.1 take 1.0 to the upper limit of 3.0, where zooming in is disabled.
    for (int i = 0; i < 20; ++i)
        zoomIn->trigger();
    QCOMPARE(factor, 3.0);
    QVERIFY(!zoomIn->isEnabled());
    QVERIFY(zoomOut->isEnabled());
    QVERIFY(pagesAt(3.0));

    // A new tab takes the stored factor.
    QVERIFY(keys(w->id(), {"ctrl+t"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), 3, patience);
    QCOMPARE(webView(w->view(2))->zoomFactor(), 3.0);
    // The window is shared, so the tests that follow get the normal size back.
    normal->trigger();
}

void tst_Tabs::backAndForwardMoveInTheHistory() {
    show("house");
    show("tree");
    // Starts before the actions are triggered, so that it catches the words they print to standard
    // output.
    TestSupport::OutputCapture output(stdout);
    w->action("navBackAction")->trigger();
    // Forward is triggered only after the older page has arrived, which keeps the two moves apart.
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("house"), patience);
    w->action("navForwardAction")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("tree"), patience);
    QByteArray const printed = output.text();
    // Also fails if "Forward" was never printed: indexOf then gives -1, which is not above the
    // position of "Back".
    QVERIFY2(printed.contains("Back\n") && printed.indexOf("Back\n") < printed.indexOf("Forward\n"),
             printed.constData());
}

void tst_Tabs::pageIsSavedUnderItsTitle() {
    show("house");
    QString const path = saved.filePath("house.html");
    saveAs("house.html", path);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), patience);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString const html = QString::fromUtf8(file.readAll());
    QVERIFY(html.contains("<html"));
    QVERIFY(html.contains("A building for people to live in."));
}

void tst_Tabs::typedNameTakesTheDefaultSuffix() {
    show("tree");
    // The name is typed without a suffix; the file has to appear as plant.html, and no file called
    // just plant may be left beside it.
    saveAs("tree.html", saved.filePath("plant"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(saved.filePath("plant.html")), patience);
    QVERIFY(!QFile::exists(saved.filePath("plant")));
}

void tst_Tabs::proposedNameHoldsNoSlashOrNul_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("title"); // the page's script sets "x\0y/z"; empty for none
    QTest::addColumn<QString>("proposed");
    // Each slash becomes one underscore, so "and/or" gives "and_or" and "//" gives "__". An empty
    // title means that the page keeps the word as its title.
    QTest::newRow("a slash") << "and/or"
                             << ""
                             << "and_or.html";
    QTest::newRow("slashes only") << "//"
                                  << ""
                                  << "__.html";
    // The web engine gives a NUL of the page's title as a blank.
    QTest::newRow("a NUL and a slash from the page's script") << "house"
                                                              << "x y/z"
                                                              << "x y_z.html";
}

// A page's title may hold what no file name can: the proposal, which the
// dialog would take as a path into a missing folder, replaces it.
void tst_Tabs::proposedNameHoldsNoSlashOrNul() {
    QFETCH(QString, word);
    QFETCH(QString, title);
    QFETCH(QString, proposed);
    show(word);
    if (!title.isEmpty()) {
        // The doubled backslash leaves the escape for JavaScript to decode, so the NUL arises in
        // the page and not in this string.
        webView(w->view())->page()->runJavaScript("document.title = 'x\\u0000y/z';");
        // F2 takes its proposal from the title, so the new title must have arrived first.
        QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), title, patience);
    }
    QString const path = saved.filePath(proposed);
    // Saving under the proposed name itself shows that it works as a file name.
    saveAs(proposed, path);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), patience);
}

void tst_Tabs::failedSaveIsReported() {
    // A link to a device that is always full, named as the dialog wants it;
    // writing to it fails only when the written bytes reach it.
    QString const full = saved.filePath("full.html");
    QVERIFY(QFile::link("/dev/full", full));
    show("house");

    bool replaced = false;
    QString error;
    // Two message boxes can come up, the question about replacing the file and then the error.
    // Returning false keeps the handler waiting for the next box; returning true ends it. It is
    // set up before saveAs, whose own handler looks only for file dialogs.
    whenModal<QMessageBox>([&](QMessageBox* box) {
        if (box->text().contains("already exists")) {
            // The file dialog asks before it replaces a file.
            replaced = true;
            keys(box->winId(), {"alt+y"});
            return false;
        }
        error = box->windowTitle() + ": " + box->text();
        QTest::qWait(300); // painted
        TestSupport::screenshot(box->winId(), QDir::temp().filePath("lexmora-savefailed.png"));
        keys(box->winId(), {"Return"});
        return true;
    });
    saveAs("house.html", full);
    QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), patience);
    QVERIFY(replaced);
    QCOMPARE(error, QString("Error: Can't save article: No space left on device"));
    // The link must still be there and point to the device: the save went through it and did not
    // put a new file in its place.
    QVERIFY(QFileInfo(full).isSymLink());
    QCOMPARE(QFileInfo(full).symLinkTarget(), QString("/dev/full"));
}

void tst_Tabs::printActionsOpenTheirDialogs() {
    show("house");

    // Ctrl+P: the print dialog, cancelled.
    QString title;
    whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        title = dialog->windowTitle();
        dialog->reject();
        return true;
    });
    // The key travels through the display and is handled later, so the result is waited for. The
    // preview and page setup below are triggered directly, and trigger() returns only after their
    // dialogs have closed, so those results are checked at once.
    QVERIFY(keys(w->id(), {"ctrl+p"}));
    QTRY_COMPARE_WITH_TIMEOUT(title, QString("Print Article"), patience);

    // The preview has the page printed into it before it shows.
    bool previewed = false;
    whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog* dialog) {
        previewed = true;
        QTest::qWait(300); // painted
        TestSupport::screenshot(dialog->winId(), QDir::temp().filePath("lexmora-preview.png"));
        dialog->reject();
        return true;
    });
    w->part<QAction>("printPreview")->trigger();
    QVERIFY(previewed);

    // Page setup needs a valid printer (the toolkit's PDF printer counts).
    QString answer;
    // Waits for any dialog, because it depends on the printer whether page setup or a message box
    // appears. Both are dismissed the same way.
    whenModal<QDialog>([&](QDialog* dialog) {
        if (auto* const box = qobject_cast<QMessageBox*>(dialog))
            answer = box->windowTitle() + ": " + box->text();
        else if (qobject_cast<QPageSetupDialog*>(dialog))
            answer = "page setup";
        dialog->reject();
        return true;
    });
    w->part<QAction>("pageSetup")->trigger();
    // Asks for a valid printer just as the test runs, so the expected answer fits the machine.
    QCOMPARE(answer, QPrinter(QPrinter::ScreenResolution).isValid()
                         ? QString("page setup")
                         : QString("Page Setup: No printer is available. Please install one "
                                   "first."));
}

void tst_Tabs::storedZoomIsClampedAtStartAndSaved_data() {
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("expected");
    // Values outside 0.7 to 3.0 are moved to the nearer limit: 5.0 to 3.0 and 0.2 to 0.7.
    QTest::newRow("5") << 5.0 << 3.0;
    QTest::newRow("0.2") << 0.2 << 0.7;
}

void tst_Tabs::storedZoomIsClampedAtStartAndSaved() {
    QFETCH(double, stored);
    QFETCH(double, expected);

    Config::Class cfg = configFor({english()});
    cfg.preferences.zoomFactor = stored;
    {
        // A second window beside the shared one, with its own configuration. It lives only in this
        // block, so it is already destroyed when the configuration is loaded below and the clamped
        // factor is looked for there.
        Window other(cfg);
        QCOMPARE(other.cfg.preferences.zoomFactor, expected);
        QCOMPARE(webView(other.view())->zoomFactor(), expected);
    }
    QCOMPARE(Config::load().preferences.zoomFactor, expected);
}

int main(int argc, char** argv) {
    return runWindowTest<tst_Tabs>(argc, argv);
}

#include "tst_tabs.moc"
