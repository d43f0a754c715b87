// The search pane of the main window, driven through the X display: typing
// lists the ranked words, the arrow keys move between input line, list and
// page, Enter and Ctrl+Enter show the word, and the line turns orange when
// nothing is found.

#include "windowfixture.h"

#include <QWebEngineView>

using namespace WindowTest;

// One window serves all the test functions, which Qt Test runs in the order they are declared.
// init() empties the input line and drops extra tabs, but the first tab keeps whatever page it
// last showed. So the two tests that need an untouched window must stay first: the status line
// still counts dictionaries only before anything is typed, and the ranking test expects the page
// to be "Welcome!".
class tst_SearchPane : public QObject {
    Q_OBJECT

    QTemporaryDir dictionaries;
    QString english() const { return dictionaries.filePath("english"); }
    QString numbered() const { return dictionaries.filePath("numbered"); }
    // Reset in cleanupTestCase, so the window is gone before the temporary directory that holds
    // its dictionaries is removed with this object.
    std::unique_ptr<Window> w;

    void typeInto(QString const& text);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void statusLineCountsTheDictionariesUntilTyping();
    void typingListsRankedWordsWithoutShowingOne();
    void downShowsTheFirstWordAndUpReturnsToTheLine();
    void downWithAnEmptyListStaysInTheLine();
    void enterShowsTheWordInTheCurrentTabCtrlEnterInANewOne();
    void nothingFoundColoursTheLineUntilTheInputIsBlank();
    void shrinkingResultsReuseTheirItems();
    void typingIntoThePageGoesToTheLine();
    void escClosesTheFindBarBeforeFocusingTheLine();
};

// The keys go to the window, not to a widget, so the text lands wherever the focus is, after any
// text already in the line. A failed QVERIFY here is recorded but returns only from this helper;
// the calling test goes on to its next check.
void tst_SearchPane::typeInto(QString const& text) {
    QVERIFY(typeText(w->id(), text));
}

void tst_SearchPane::initTestCase() {
    QVERIFY(makeDictd(english(), "english", englishArticles()));
    // Thirty words from w00 to w29. The padding to two digits matters: "w" matches all thirty,
    // while "w0" matches just w00 to w09, which the item reuse test needs.
    Articles many;
    for (int i = 0; i < 30; ++i)
        many.append({QString("w%1").arg(i, 2, 10, QChar('0')), QString("Word %1.").arg(i)});
    QVERIFY(makeDictd(numbered(), "numbered", many));
    w = std::make_unique<Window>(configFor({english(), numbered()}));
    QVERIFY(QTest::qWaitForWindowExposed(w->window.get()));
    // The ranking test compares this title without waiting, so the page has to be there before the
    // first test starts.
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("Welcome!"), patience);
}

void tst_SearchPane::cleanupTestCase() {
    w.reset();
}

// Deleting a page takes its tab out of the bar, so the next one slides to index 1 and the loop
// always deletes there; tab 0 survives. The focus is set again because a test may end with it in
// the list or the page.
void tst_SearchPane::init() {
    if (w->tabs()->count() > 1)
        while (w->tabs()->count() > 1)
            delete w->tabs()->widget(1);
    // The empty-list test compares the count with 0 without waiting, so it counts on this call
    // having removed the words of the test before.
    w->line()->clear();
    w->line()->setFocus();
}

void tst_SearchPane::statusLineCountsTheDictionariesUntilTyping() {
    // The first test: nothing has been typed yet.
    QCOMPARE(w->status(), QString("2 dictionaries, 37 articles, 37 words"));
    typeInto("t");
    QTRY_COMPARE_WITH_TIMEOUT(w->words(), QStringList{"tree"}, patience);
    // The counts give way to an empty status once a search has run.
    QCOMPARE(w->status(), QString());
}

void tst_SearchPane::typingListsRankedWordsWithoutShowingOne() {
    typeInto("hous");
    QStringList const expected{"house", "housing", "houseboat", "household"};
    // Compares the whole list, so the order counts as well as the four words.
    QTRY_COMPARE_WITH_TIMEOUT(w->words(), expected, patience);
    QVERIFY(w->list()->selectedItems().isEmpty());
    QCOMPARE(w->view()->getTitle(), QString("Welcome!"));
    QCOMPARE(w->line()->property("noResults").toBool(), false);

    QString const path = QDir::temp().filePath("lexmora-searchpane.png");
    QVERIFY(TestSupport::screenshot(w->id(), path));
}

void tst_SearchPane::downShowsTheFirstWordAndUpReturnsToTheLine() {
    typeInto("hous");
    // Down on an empty list stays in the line, so the words must have arrived before the key is
    // sent.
    QTRY_COMPARE_WITH_TIMEOUT(w->list()->count(), 4, patience);

    QVERIFY(keys(w->id(), {"Down"}));
    QTRY_VERIFY_WITH_TIMEOUT(w->list()->hasFocus(), patience);
    QCOMPARE(w->list()->currentRow(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("house"), patience);
    QVERIFY(pageHtml(w->view()).contains("A building for people to live in."));

    // Down again moves in the list as usual and shows that word.
    QVERIFY(keys(w->id(), {"Down"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("housing"), patience);
    QVERIFY(keys(w->id(), {"Up"}));
    // The second Up below leaves the list only from row 0, so the first has to have taken effect
    // before it is sent.
    QTRY_COMPARE_WITH_TIMEOUT(w->list()->currentRow(), 0, patience);
    QVERIFY(w->list()->hasFocus());

    // Up on the first row: back in the line, nothing selected.
    QVERIFY(keys(w->id(), {"Up"}));
    QTRY_VERIFY_WITH_TIMEOUT(w->line()->hasFocus(), patience);
    QVERIFY(w->list()->selectedItems().isEmpty());
    QCOMPARE(w->line()->text(), QString("hous"));
}

void tst_SearchPane::downWithAnEmptyListStaysInTheLine() {
    QCOMPARE(w->list()->count(), 0);
    QVERIFY(keys(w->id(), {"Down"}));
    // Nothing is expected to change, so there is no condition to wait for; the fixed pause gives
    // the key time to arrive.
    QTest::qWait(200);
    QVERIFY(w->line()->hasFocus());
}

void tst_SearchPane::enterShowsTheWordInTheCurrentTabCtrlEnterInANewOne() {
    typeInto("tree");
    // Sent right after the typing, without waiting for the list to fill.
    QVERIFY(keys(w->id(), {"Return"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("tree"), patience);
    QCOMPARE(w->tabs()->count(), 1);
    // The title may be known a moment before the tab is told of it.
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->tabText(0), QString("tree"), patience);
    // The page takes the keyboard focus.
    QTRY_VERIFY_WITH_TIMEOUT(!w->line()->hasFocus(), patience);

    // The page has the keyboard now, so Ctrl+Enter would not reach the line without this.
    w->line()->setFocus();
    w->line()->setText("house");
    QVERIFY(keys(w->id(), {"ctrl+Return"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->tabs()->count(), 2, patience);
    QCOMPARE(w->tabs()->currentIndex(), 1);
    // The new tab is current, so view() now means its page, while view(0) below is still the one
    // showing "tree".
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("house"), patience);
    QCOMPARE(w->view(0)->getTitle(), QString("tree"));
}

void tst_SearchPane::nothingFoundColoursTheLineUntilTheInputIsBlank() {
    QColor const normal = backgroundOf(w->line());
    // Ties the remembered colour to a fixed value; the later checks for a return to normal compare
    // with it.
    QCOMPARE(normal, QColor("#fefdeb"));

    typeInto("zzz");
    QTRY_COMPARE_WITH_TIMEOUT(w->line()->property("noResults").toBool(), true, patience);
    QCOMPARE(backgroundOf(w->line()), QColor("#febb7d"));
    QString const path = QDir::temp().filePath("lexmora-noresults.png");
    QVERIFY(TestSupport::screenshot(w->id(), path));

    // Blanks only: no search, an empty list and the usual colour.
    w->line()->setText("   ");
    QTRY_COMPARE_WITH_TIMEOUT(w->line()->property("noResults").toBool(), false, patience);
    QCOMPARE(w->list()->count(), 0);
    QCOMPARE(backgroundOf(w->line()), normal);

    // A search that finds something after one that did not.
    typeInto("zzz");
    // The keys were typed behind the three blanks, so the input is now "   zzz", which still finds
    // nothing.
    QTRY_COMPARE_WITH_TIMEOUT(w->line()->property("noResults").toBool(), true, patience);
    w->line()->setText("tre");
    QTRY_COMPARE_WITH_TIMEOUT(w->words(), QStringList{"tree"}, patience);
    QCOMPARE(w->line()->property("noResults").toBool(), false);
    QCOMPARE(backgroundOf(w->line()), normal);
}

void tst_SearchPane::shrinkingResultsReuseTheirItems() {
    typeInto("w");
    QTRY_COMPARE_WITH_TIMEOUT(w->list()->count(), 30, patience);
    // The items are kept as pointers, because equal texts alone would not show that the list kept
    // the same objects.
    QList<QListWidgetItem*> before;
    for (int i = 0; i < 10; ++i)
        before << w->list()->item(i);

    // Typed behind the "w", which makes the input "w0" and leaves ten of the thirty words.
    typeInto("0");
    QTRY_COMPARE_WITH_TIMEOUT(w->list()->count(), 10, patience);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(w->list()->item(i), before[i]);
        // A reused item must also carry the right word: item 3 has to read "w03".
        QCOMPARE(w->list()->item(i)->text(), QString("w0%1").arg(i));
    }
}

void tst_SearchPane::typingIntoThePageGoesToTheLine() {
    typeInto("tree");
    QVERIFY(keys(w->id(), {"Return"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("tree"), patience);
    auto* const page = w->view()->findChild<QWebEngineView*>("definition");
    QVERIFY(page);
    // The web view may pass the keyboard to an inner widget, its focus proxy, so focus on either
    // counts.
    QTRY_VERIFY_WITH_TIMEOUT(page->hasFocus() || page->focusProxy()->hasFocus(), patience);

    // A letter replaces the whole input and searches.
    QVERIFY(typeText(w->id(), "h"));
    QTRY_COMPARE_WITH_TIMEOUT(w->line()->text(), QString("h"), patience);
    QVERIFY(w->line()->hasFocus());
    // value(0) gives an empty string while the list is still empty, so the check can be repeated
    // until results arrive.
    QTRY_COMPARE_WITH_TIMEOUT(w->words().value(0), QString("hour"), patience);

    // Return in the page goes back to the line with its text selected.
    QVERIFY(keys(w->id(), {"Down", "Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(!w->line()->hasFocus(), patience);
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("hour"), patience);
    QVERIFY(keys(w->id(), {"Return"}));
    QTRY_VERIFY_WITH_TIMEOUT(w->line()->hasFocus(), patience);
    QCOMPARE(w->line()->selectedText(), QString("h"));
}

void tst_SearchPane::escClosesTheFindBarBeforeFocusingTheLine() {
    typeInto("tree");
    QVERIFY(keys(w->id(), {"Return"}));
    QTRY_COMPARE_WITH_TIMEOUT(w->view()->getTitle(), QString("tree"), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!w->line()->hasFocus(), patience);

    QVERIFY(keys(w->id(), {"ctrl+f"}));
    auto* const findField = w->view()->findChild<QLineEdit*>("searchText");
    QVERIFY(findField);
    QTRY_VERIFY_WITH_TIMEOUT(findField->isVisible() && findField->hasFocus(), patience);

    QVERIFY(keys(w->id(), {"Escape"}));
    QTRY_VERIFY_WITH_TIMEOUT(!findField->isVisible(), patience);
    // One Escape does one thing: closing the bar must not also move the focus to the line. That
    // takes the second Escape.
    QVERIFY(!w->line()->hasFocus());

    QVERIFY(keys(w->id(), {"Escape"}));
    QTRY_VERIFY_WITH_TIMEOUT(w->line()->hasFocus(), patience);
    QCOMPARE(w->line()->selectedText(), QString("tree"));
}

int main(int argc, char** argv) {
    return runWindowTest<tst_SearchPane>(argc, argv);
}

#include "tst_searchpane.moc"
