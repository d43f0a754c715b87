// The article view's find bar and context menu, used on the display as a
// person uses them: Ctrl+F, typing, Return and the buttons; right clicks on
// links, on selected words and on empty spots.

#include "ui/groupcombobox.h"
#include "viewfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

using namespace ViewTest;

namespace {

unsigned const animals = 3; // dictionaries 1, 2, 3
unsigned const plain = 5;   // dictionaries 1, 2, with a flag
unsigned const single = 7;  // dictionary 1
unsigned const twenty = 20;
unsigned const twentyOne = 21;
unsigned const spices = 9; // dictionaries 1, 22

// With 52 characters it is longer than the 32 that a menu entry shows.
QString const longSelection = "A long selection of many words, which goes on and on";

// The names match those initTestCase gives its dictionaries, counted from 1, so
// dictionaryEntries(3) is what the menu lists for a page with articles from the first three.
QStringList dictionaryEntries(int count) {
    QStringList entries;
    for (int n = 1; n <= count; ++n)
        entries << QString("Dictionary %1").arg(n);
    return entries;
}

// The find bar of a window's view.
struct FindBar {
    // The widgets are looked up by object name, and a changed name would leave a null pointer
    // here. They belong to the view, so a FindBar must not be used after its Window is gone.
    explicit FindBar(Window& window)
        : frame(window.view->findChild<QFrame*>("searchFrame"))
        , text(window.view->findChild<QLineEdit*>("searchText"))
        , caseSensitive(window.view->findChild<QCheckBox*>("searchCaseSensitive"))
        , previous(window.view->findChild<QToolButton*>("searchPrevious"))
        , next(window.view->findChild<QToolButton*>("searchNext")) {}
    // Reads the dynamic property that the style sheet rule in fieldWithoutResultsIsColoured
    // selects by.
    bool noResults() const { return text->property("noResults").toBool(); }

    QFrame* frame;
    QLineEdit* text;
    QCheckBox* caseSensitive;
    QToolButton* previous;
    QToolButton* next;
};

// Clicks a widget's centre on the display.
bool clickWidget(QWidget* widget) {
    // xdotool moves the real pointer, so it needs a position on the screen and not one inside the
    // widget.
    QPoint const centre = widget->mapToGlobal(widget->rect().center());
    return TestSupport::xdotool(
        {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
}

} // namespace

// The tests share one engine, whose dictionaries and groups are filled once in initTestCase and
// left unchanged afterwards. Each test opens a Window of its own on it, loads a page and then
// sends keys and clicks through the X server. Their effects arrive later, through the event loop
// and the web engine, so most checks that follow an input poll with the QTRY macros or wait for a
// signal. A test for something that must not happen waits a fixed time first.
class tst_ArticleFind : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ctrlFOpensTheBarWithTheTitle();
    void findSteps_data();
    void findSteps();
    void fieldWithoutResultsIsColoured();
    void contextMenuEntries_data();
    void contextMenuEntries();
    void pageWithoutArticlesOrSelectionHasNoMenu();
    void contextMenuChoices_data();
    void contextMenuChoices();
    void selectionsAndNamesInTheMenu_data();
    void selectionsAndNamesInTheMenu();
    void cleanupTestCase();

private:
    std::unique_ptr<Engine> engine;
    QTemporaryDir screenshots;
};

void tst_ArticleFind::initTestCase() {
    // Skipping here skips all the tests, since they depend on real keys and clicks.
    if (!TestSupport::haveProgram("xdotool"))
        QSKIP("xdotool is not installed");
    engine = std::make_unique<Engine>();
    // Twenty-one is one more than the number of articles the menu lists by name, as the rows for
    // groups Twenty and Twenty-one expect. The ids, such as many-3, let a test click the article
    // of one dictionary.
    for (int n = 1; n <= 21; ++n) {
        PageDictionary& dictionary = engine->add(n, "Dictionary " + std::to_string(n));
        dictionary.articles[L"many"] =
            "<p id=\"many-" + std::to_string(n) + "\">many in " + std::to_string(n) + "</p>";
    }
    // The cast down is valid because every dictionary of this engine was made by add, which yields
    // a PageDictionary.
    auto& first = static_cast<PageDictionary&>(*engine->dictionary(1));
    // The find steps rely on these paragraphs: ignoring case, the word is in p1, p2 and p3; with
    // case, "Cat" is in p2 alone and "cat" in p1 and p3. The link texts and "kitten" must not
    // contain it, or the steps would stop there too.
    first.articles[L"cat"] = "<p id=\"p1\">one cat</p><p id=\"p2\">two Cat</p>"
                             "<p id=\"p3\">three cat</p>"
                             "<p><a id=\"word\" href=\"bword://Pear Tree\">pear tree</a></p>"
                             "<p><a id=\"web\" href=\"http://127.0.0.1:9/x\">web</a></p>"
                             "<p><span id=\"select\">kitten</span></p>";
    // Ordinary blanks at the edges would collapse in the page. Non-breaking ones stay and become
    // part of the selected text, which lets the tests see whether the menu trims them.
    first.articles[L"selections"] = "<p><span id=\"amp\">Q&amp;A</span></p>"
                                    "<p><span id=\"padded\">&nbsp; kitten&nbsp;&nbsp;</span></p>"
                                    "<p><span id=\"blanks\">&nbsp;&nbsp;&nbsp;</span></p>"
                                    "<p><span id=\"long\">" +
                                    longSelection.toStdString() + "</span></p>";
    // These give the pages of Animals three articles, and so three dictionary entries in the menu.
    for (int n = 2; n <= 3; ++n) {
        auto& dictionary = static_cast<PageDictionary&>(*engine->dictionary(n));
        dictionary.articles[L"cat"] = "<p id=\"cat-" + std::to_string(n) + "\">cat</p>";
        dictionary.articles[L"selections"] = "<p>more</p>";
    }

    engine->groups.push_back(makeGroup(animals, "Animals", "gb.png", engine->pick({1, 2, 3})));
    engine->groups.push_back(makeGroup(plain, "Plain", "de.png", engine->pick({1, 2})));
    engine->groups.push_back(makeGroup(single, "Single", "", engine->pick({1})));
    // The list is taken while the engine has exactly 21 dictionaries. Group Twenty-one is made
    // from it first, then the last one is dropped for group Twenty.
    std::vector<sptr<Dictionary::Class>> all = engine->dictionaries;
    engine->groups.push_back(makeGroup(twentyOne, "Twenty-one", "", all));
    all.pop_back();
    engine->groups.push_back(makeGroup(twenty, "Twenty", "", all));

    // Added after the list above was taken, so that this dictionary belongs to no group but the
    // last.
    engine->add(22, "Salt & Pepper").articles[L"selections"] = "<p>more</p>";
    engine->groups.push_back(makeGroup(spices, "Herbs & Spices", "", engine->pick({1, 22})));
}

// The engine is still null here if initTestCase skipped, and reset then does nothing.
void tst_ArticleFind::cleanupTestCase() {
    engine.reset();
}

void tst_ArticleFind::ctrlFOpensTheBarWithTheTitle() {
    Window window(*engine);
    QVERIFY(window.focus());
    QVERIFY(window.show("cat", animals));
    FindBar bar(window);
    QVERIFY(!bar.frame->isVisible());

    // The key goes to whichever window has the focus, so the test has to call focus before it.
    QVERIFY(TestSupport::xdotool({"key", "ctrl+f"}));
    QTRY_VERIFY(bar.frame->isVisible());
    QCOMPARE(bar.text->text(), "cat");
    // The title is selected so that typing replaces it: the field reads "dog" after the next keys,
    // not "catdog".
    QCOMPARE(bar.text->selectedText(), "cat");
    QTRY_VERIFY(bar.text->hasFocus());

    QVERIFY(TestSupport::xdotool({"type", "dog"}));
    QTRY_COMPARE(bar.text->text(), "dog");
    QTRY_VERIFY(bar.noResults());

    // Opening it again keeps the text, selects it and forgets the failure.
    QVERIFY(TestSupport::xdotool({"key", "ctrl+f"}));
    // Nothing is selected after typing, so a selected "dog" proves that the second Ctrl+F has been
    // handled. The flag can then be read without polling.
    QTRY_COMPARE(bar.text->selectedText(), "dog");
    QVERIFY(!bar.noResults());

    // It stays open across loads; the close button closes it.
    QVERIFY(window.show("cat", plain));
    QVERIFY(bar.frame->isVisible());
    QVERIFY(clickWidget(window.view->findChild<QToolButton*>("searchCloseButton")));
    QTRY_VERIFY(!bar.frame->isVisible());
    // closeSearch returns false when the bar is already closed; findSteps sees it return true for
    // an open one.
    QVERIFY(!window.view->closeSearch());
}

// Each row sets the case box, plays its steps and then names the final state: whether the field is
// marked as without results, and the id of the paragraph that holds the selection, empty for none.
void tst_ArticleFind::findSteps_data() {
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("noResults");
    QTest::addColumn<QString>("selected");
    // Steps: "type:TEXT" types into the field, "next" is Return, "Next"
    // and "Previous" are the buttons.
    QTest::newRow("typing starts from the top each time")
        << false << QStringList{"type:ca", "type:t"} << false << "p1";
    // Typing already finds the first occurrence, in p1, so two more steps lead through p2 to p3.
    QTest::newRow("next occurrences")
        << false << QStringList{"type:cat", "next", "next"} << false << "p3";
    // The third step finds nothing more: the field is marked, but the selection stays on the last
    // hit in p3 and does not go back to p1.
    QTest::newRow("no wrapping after the last")
        << false << QStringList{"type:cat", "next", "next", "next"} << true << "p3";
    QTest::newRow("the Next button") << false << QStringList{"type:cat", "Next"} << false << "p2";
    QTest::newRow("back again") << false << QStringList{"type:cat", "next", "next", "Previous"}
                                << false << "p2";
    QTest::newRow("no wrapping before the first")
        << false << QStringList{"type:cat", "Previous"} << true << "p1";
    QTest::newRow("case sensitive") << true << QStringList{"type:Cat"} << false << "p2";
    QTest::newRow("case sensitive, no wrapping")
        << true << QStringList{"type:Cat", "next"} << true << "p2";
    // The search passes over "Cat" in p2, so one step leads from p1 straight to p3.
    QTest::newRow("case sensitive, lower case")
        << true << QStringList{"type:cat", "next"} << false << "p3";
    QTest::newRow("nowhere") << false << QStringList{"type:dog"} << true << "";
    QTest::newRow("clearing the field ends the colour")
        << false << QStringList{"type:dog", "clear"} << false << "";
}

void tst_ArticleFind::findSteps() {
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, steps);
    QFETCH(bool, noResults);
    QFETCH(QString, selected);
    Window window(*engine);
    QVERIFY(window.focus());
    QVERIFY(window.show("cat", single));
    FindBar bar(window);
    // Set before any typing, because typing already starts a search.
    bar.caseSensitive->setChecked(caseSensitive);
    QVERIFY(TestSupport::xdotool({"key", "ctrl+f"}));
    QTRY_VERIFY(bar.text->hasFocus());
    // Opening the bar selected the title, so a single BackSpace empties the field.
    QVERIFY(TestSupport::xdotool({"key", "BackSpace"}));
    QTRY_VERIFY(bar.text->text().isEmpty());

    // A step that is not "type:", "next", "clear" or "Next" clicks the previous button, so a
    // misspelt step in the table would do that too.
    for (QString const& step : steps) {
        if (step.startsWith("type:")) {
            // Typing adds to what is there: "type:ca" and then "type:t" must leave "cat".
            QString const typed = bar.text->text() + step.mid(5);
            QVERIFY(TestSupport::xdotool({"type", step.mid(5)}));
            QTRY_COMPARE(bar.text->text(), typed);
        } else if (step == "next")
            QVERIFY(TestSupport::xdotool({"key", "Return"}));
        else if (step == "clear")
            QVERIFY(TestSupport::xdotool({"key", "ctrl+a", "BackSpace"}));
        else
            QVERIFY(clickWidget(step == "Next" ? bar.next : bar.previous));
        // Each step has been answered by the web engine before the next.
        QTest::qWait(300);
    }
    QTRY_COMPARE(bar.noResults(), noResults);

    // Closing the bar leaves the occurrence found last selected.
    QVERIFY(window.view->closeSearch());
    // The selection starts in a text node, so the id sits on its parent, the paragraph. A
    // selection may have a range and still hold no text; that counts as none and gives an empty
    // string.
    QString const selection =
        "(function () { var s = window.getSelection();"
        " return s.rangeCount && s.toString() ? s.anchorNode.parentNode.id : ''; })()";
    // Polling for an empty answer would succeed at once, even if a selection were still to come.
    // The pause gives a late one time to appear.
    if (selected.isEmpty()) {
        QTest::qWait(200);
        QCOMPARE(window.evaluate(selection).toString(), "");
    } else
        QTRY_COMPARE(window.evaluate(selection).toString(), selected);
}

// The window's style sheet colours a field without results; the view makes
// the toolkit apply it again when the property changes.
void tst_ArticleFind::fieldWithoutResultsIsColoured() {
    Window window(*engine);
    window.widget.setStyleSheet("QLineEdit[noResults=\"true\"] { background: #febb7d; }");
    QVERIFY(window.focus());
    QVERIFY(window.show("cat", animals));
    FindBar bar(window);
    QVERIFY(TestSupport::xdotool({"key", "ctrl+f"}));
    QTRY_VERIFY(bar.text->hasFocus());
    QVERIFY(TestSupport::xdotool({"type", "dog"}));
    QTRY_VERIFY(bar.noResults());
    // The point lies 8 pixels from the right edge, clear of the short word at the left, so it
    // shows the background alone.
    QTRY_COMPARE(bar.text->grab().toImage().pixelColor(bar.text->width() - 8, 8),
                 QColor("#febb7d"));
    QVERIFY(TestSupport::screenshot(window.widget.winId(), screenshots.filePath("notfound.png")));

    // One BackSpace for each letter of "dog"; an empty field counts as no failure and loses the
    // colour.
    QVERIFY(TestSupport::xdotool({"key", "BackSpace", "BackSpace", "BackSpace"}));
    QTRY_VERIFY(!bar.noResults());
    QTRY_VERIFY(bar.text->grab().toImage().pixelColor(bar.text->width() - 8, 8) !=
                QColor("#febb7d"));
}

// The target says how to click: "link:word" right-clicks the element "word", "select" selects the
// word in that element first, and anything else is the id of the element to click. comboGroup is
// the group chosen in the window's combo box, 0 for the popup, which gets no combo box.
void tst_ArticleFind::contextMenuEntries_data() {
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<unsigned>("comboGroup");
    QTest::addColumn<QStringList>("entries");

    QStringList const three = QStringList{"-"} + dictionaryEntries(3);
    // The texts come from the web engine's own actions, so the rows hold whatever wording or
    // language it uses. The temporary page lives until the end of the statement, long enough to
    // read the text.
    QString const copyLink = QWebEnginePage().action(QWebEnginePage::CopyLinkToClipboard)->text();
    QString const copy = QWebEnginePage().action(QWebEnginePage::Copy)->text();

    QTest::newRow("a word link in a tab")
        << animals << "link:word" << false << animals
        << QStringList{"&Open Link", "Open Link in New &Tab"} + three;
    QTest::newRow("a web link in a tab")
        << animals << "link:web" << false << animals
        << QStringList{"&Open Link", "Open Link in New &Tab", copyLink} + three;
    // The popup offers nothing that opens a new tab.
    QTest::newRow("a word link in the popup")
        << animals << "link:word" << true << 0u << QStringList{"&Open Link"} + three;
    QTest::newRow("a selection, the page's group chosen")
        << animals << "select" << false << animals
        << QStringList{"&Look up \"kitten\"", "Look up \"kitten\" in &New Tab", copy} + three;
    // Only when the combo box shows another group than the page's do the two entries naming that
    // group appear, between the plain look-up entries and Copy.
    QTest::newRow("a selection, another group chosen")
        << animals << "select" << false << plain
        << QStringList{"&Look up \"kitten\"", "Look up \"kitten\" in &New Tab",
                       "Look up \"kitten\" in Plain", "Look up \"kitten\" in Plain in &New Tab",
                       copy} +
               three;
    QTest::newRow("a selection in the popup")
        << animals << "select" << true << 0u << QStringList{"&Look up \"kitten\"", copy} + three;
    // With 21 articles the first twenty are listed and a row of dots stands for the rest; with
    // exactly twenty there are no dots. No entry comes before the dictionaries, so no separator
    // does either.
    QTest::newRow("twenty-one articles") << twentyOne << "many-3" << false << animals
                                         << dictionaryEntries(20) + QStringList{"........."};
    QTest::newRow("twenty articles")
        << twenty << "many-3" << false << animals << dictionaryEntries(20);
}

void tst_ArticleFind::contextMenuEntries() {
    QFETCH(unsigned, group);
    QFETCH(QString, target);
    QFETCH(bool, popup);
    QFETCH(unsigned, comboGroup);
    QFETCH(QStringList, entries);
    // The combo box is declared before the window that is given a pointer to it, and so is
    // destroyed after it. It must be filled before a group can be chosen.
    GroupComboBox combo(nullptr);
    combo.fill(engine->groups);
    combo.setCurrentGroup(comboGroup);
    Window window(*engine, popup, popup ? nullptr : &combo);
    QVERIFY(window.focus());
    QVERIFY(window.show(group == animals ? "cat" : "many", group));

    QString element = target;
    if (target == "select") {
        // Two clicks of the left button select the word under the pointer, as a double click does.
        QVERIFY(window.click("select", 1, 2));
        QTRY_COMPARE(window.webView()->selectedText(), "kitten");
    } else if (target.startsWith("link:"))
        element = target.mid(5);

    // Made before the click, so that it is already watching when the menu opens.
    MenuWatcher menu;
    QVERIFY(window.click(element, 3));
    QTRY_VERIFY(menu.shown);
    QCOMPARE(menu.entries, entries);
    if (comboGroup == plain) {
        int const inPlain = entries.indexOf("Look up \"kitten\" in Plain");
        // Icons cannot be compared directly, so both are drawn at 16 by 16 and compared as images.
        // The index from the expected list fits the menu because the entries were found equal just
        // before.
        QCOMPARE(menu.icons[inPlain].pixmap(16, 16).toImage(),
                 QIcon(":/flags/de.png").pixmap(16, 16).toImage());
    }
}

void tst_ArticleFind::pageWithoutArticlesOrSelectionHasNoMenu() {
    Window window(*engine);
    QVERIFY(window.focus());
    QVERIFY(window.show("nothing", animals));
    QVERIFY(window.view->getArticlesList().isEmpty());
    MenuWatcher menu;
    // The page has no element to click by id, so the click goes to a point in the view itself.
    QPoint const empty = window.webView()->mapToGlobal(QPoint(400, 500));
    QVERIFY(TestSupport::xdotool(
        {"mousemove", QString::number(empty.x()), QString::number(empty.y()), "click", "3"}));
    // A menu that must not open can only be ruled out after a wait.
    QTest::qWait(500);
    QVERIFY(!menu.shown);
}

// An empty signal means the choice acts in this view and opens no tab. For a link opened in a new
// tab, word holds the whole encoded URL and not the word. An empty article means that none is
// passed along.
void tst_ArticleFind::contextMenuChoices_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("word");
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<QString>("article");
    QTest::newRow("open a link") << "word"
                                 << "&Open Link"
                                 << ""
                                 << "Pear Tree" << animals << articleId(1);
    QTest::newRow("open a link in a new tab") << "word"
                                              << "Open Link in New &Tab"
                                              << "openLinkInNewTab"
                                              << "bword:Pear%20Tree" << animals << articleId(1);
    QTest::newRow("look up the selection") << "select"
                                           << "&Look up \"kitten\""
                                           << ""
                                           << "kitten" << animals << articleId(1);
    QTest::newRow("look up the selection in a new tab") << "select"
                                                        << "Look up \"kitten\" in &New Tab"
                                                        << "showDefinitionInNewTab"
                                                        << "kitten" << animals << articleId(1);
    // The current article goes along only when the lookup stays in the page's group. For another
    // group it is empty, although dictionary 1 belongs to Plain as well.
    QTest::newRow("look up the selection in the chosen group") << "select"
                                                               << "Look up \"kitten\" in Plain"
                                                               << ""
                                                               << "kitten" << plain << "";
    QTest::newRow("look up the selection in the chosen group in a new tab")
        << "select"
        << "Look up \"kitten\" in Plain in &New Tab"
        << "showDefinitionInNewTab"
        << "kitten" << plain << "";
    QTest::newRow("a dictionary") << "cat-3"
                                  << "Dictionary 3"
                                  << ""
                                  << "cat" << animals << articleId(3);
}

void tst_ArticleFind::contextMenuChoices() {
    QFETCH(QString, target);
    QFETCH(QString, choice);
    QFETCH(QString, signal);
    QFETCH(QString, word);
    QFETCH(unsigned, group);
    QFETCH(QString, article);
    GroupComboBox combo(nullptr);
    combo.fill(engine->groups);
    // The page is shown in Animals, so choosing Plain here makes the menu offer the entries for
    // another group too.
    combo.setCurrentGroup(plain);
    Window window(*engine, false, &combo);
    QVERIFY(window.focus());
    QVERIFY(window.show("cat", animals));
    if (target == "select") {
        QVERIFY(window.click("select", 1, 2));
        QTRY_COMPARE(window.webView()->selectedText(), "kitten");
    }

    // The spies are set up after the first page has loaded and before the click, so they count
    // just what the choice causes.
    QSignalSpy linkInTab(window.view, &ArticleView::openLinkInNewTab);
    QSignalSpy wordInTab(window.view, &ArticleView::showDefinitionInNewTab);
    QSignalSpy loaded(window.view, &ArticleView::pageLoaded);
    // Kept from before the choice, since a choice may load another page. The signal must name the
    // page the link was on.
    QUrl const pageUrl = window.page()->url();
    MenuWatcher menu(choice);
    QVERIFY(window.click(target, 3));
    QTRY_VERIFY(menu.shown);

    if (signal == "openLinkInNewTab") {
        QTRY_COMPARE(linkInTab.size(), 1);
        QCOMPARE(linkInTab.first().at(0).toUrl().toString(QUrl::FullyEncoded), word);
        QCOMPARE(linkInTab.first().at(1).toUrl(), pageUrl);
        QCOMPARE(linkInTab.first().at(2).toString(), article);
    } else if (signal == "showDefinitionInNewTab") {
        QTRY_COMPARE(wordInTab.size(), 1);
        QCOMPARE(wordInTab.first().at(0).toString(), word);
        QCOMPARE(wordInTab.first().at(1).toUInt(), group);
        QCOMPARE(wordInTab.first().at(2).toString(), article);
    } else if (choice.startsWith("Dictionary")) {
        // Choosing a dictionary loads no page but moves to its article. The script's variable, the
        // view and the address's fragment must all agree on it, and the page's side changes with a
        // delay.
        QTRY_COMPARE(window.evaluate("lxCurrentArticle").toString(), article);
        QCOMPARE(window.view->getCurrentArticle(), article);
        QTRY_COMPARE(window.evaluate("location.hash").toString(), "#" + article);
    } else {
        QVERIFY(loaded.wait(10000));
        QCOMPARE(window.word(), word);
        QCOMPARE(window.group(), group);
        QCOMPARE(window.page()->url().fragment(), article);
    }
    // A choice that stays in this view must not ask for a new tab as well.
    if (signal.isEmpty()) {
        QVERIFY(linkInTab.isEmpty());
        QVERIFY(wordInTab.isEmpty());
    }
}

// Each row selects the whole text of one element, checks the menu, and then checks which word and
// group the choice looks up. The word can differ from the entry's text: "Q&&A" in the menu stands
// for "Q&A".
void tst_ArticleFind::selectionsAndNamesInTheMenu_data() {
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<QString>("element"); // whose text is selected
    QTest::addColumn<unsigned>("comboGroup");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("choice"); // empty for none
    QTest::addColumn<QString>("word");   // looked up by the choice
    QTest::addColumn<unsigned>("lookupGroup");

    QString const copy = QWebEnginePage().action(QWebEnginePage::Copy)->text();
    QStringList const three = QStringList{"-"} + dictionaryEntries(3);

    // A "&" shows as it is, in the selection and in the names of groups
    // and dictionaries, instead of marking the next letter.
    QTest::newRow("an ampersand in the selection and a dictionary's name")
        << spices << "amp" << animals
        << QStringList{"&Look up \"Q&&A\"",
                       "Look up \"Q&&A\" in &New Tab",
                       "Look up \"Q&&A\" in Animals",
                       "Look up \"Q&&A\" in Animals in &New Tab",
                       copy,
                       "-",
                       "Dictionary 1",
                       "Salt && Pepper"}
        << "&Look up \"Q&&A\""
        << "Q&A" << spices;
    // Blanks around the selection are no part of it.
    QTest::newRow("blanks around the selection, an ampersand in the group's name")
        << animals << "padded" << spices
        << QStringList{"&Look up \"kitten\"", "Look up \"kitten\" in &New Tab",
                       "Look up \"kitten\" in Herbs && Spices",
                       "Look up \"kitten\" in Herbs && Spices in &New Tab", copy} +
               three
        << "Look up \"kitten\" in Herbs && Spices"
        << "kitten" << spices;
    // A selection that is empty once trimmed offers no lookup, yet Copy remains because the page
    // does have selected text. With no choice the test ends at the menu, and word and group go
    // unused.
    QTest::newRow("blanks only") << animals << "blanks" << animals << QStringList{copy} + three
                                 << ""
                                 << "" << 0u;
    // The entry shows the start of a long selection; the whole is looked up.
    QString const start = "\"" + longSelection.left(32) + "...\"";
    // The first 32 characters end with the blank after "words,", so the entry reads "A long
    // selection of many words, ..." while the word looked up has all 52.
    QTest::newRow("a long selection")
        << animals << "long" << animals
        << QStringList{"&Look up " + start, "Look up " + start + " in &New Tab", copy} + three
        << "&Look up " + start << longSelection << animals;
}

void tst_ArticleFind::selectionsAndNamesInTheMenu() {
    QFETCH(unsigned, group);
    QFETCH(QString, element);
    QFETCH(unsigned, comboGroup);
    QFETCH(QStringList, entries);
    QFETCH(QString, choice);
    QFETCH(QString, word);
    QFETCH(unsigned, lookupGroup);
    GroupComboBox combo(nullptr);
    combo.fill(engine->groups);
    combo.setCurrentGroup(comboGroup);
    Window window(*engine, false, &combo);
    QVERIFY(window.focus());
    QVERIFY(window.show("selections", group));

    // Selected as a person selects it with the mouse, from end to end.
    window.evaluate(QString("(function () { var range = document.createRange();"
                            " range.selectNodeContents(document.getElementById('%1'));"
                            " var selection = window.getSelection();"
                            " selection.removeAllRanges(); selection.addRange(range); })()")
                        .arg(element));
    // The view learns of the script's selection a little later. The row with blanks alone passes
    // too, since non-breaking blanks are characters.
    QTRY_VERIFY(!window.webView()->selectedText().isEmpty());

    QSignalSpy loaded(window.view, &ArticleView::pageLoaded);
    MenuWatcher menu(choice);
    QVERIFY(window.click(element, 3));
    QTRY_VERIFY(menu.shown);
    QCOMPARE(menu.entries, entries);
    // Nothing was chosen, so no page will load and the wait below would run out.
    if (choice.isEmpty())
        return;
    QVERIFY(loaded.wait(10000));
    // The lookup must use the full, trimmed text with a single "&", not the shortened or doubled
    // form shown in the entry.
    QCOMPARE(window.word(), word);
    QCOMPARE(window.group(), lookupGroup);
}

LEXMORA_VIEW_TEST_MAIN(tst_ArticleFind)
#include "tst_articlefind.moc"
