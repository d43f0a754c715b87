// Article pages byte for byte: the head with its style sheets, title, flag
// and script; the help, empty and not-found pages; a word's page over
// dictionaries that answer, fail, answer late or find nothing, with the
// close words of a stemmed search.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/article_maker.h"
#include "engine/instances.h"
#include "fakedictionary.h"
#include "support/requests.h"

using FakeDictionary::Answer;
using Fake = FakeDictionary::Dictionary;
using Dictionaries = std::vector<sptr<Dictionary::Class>>;

namespace {

// Holds only the tags that close the page itself. The "</span>" that closes the last article is
// added by the callers, since a page without articles has no such span open.
QByteArray const pageEnd = "</body></html>";

// A file that cannot be opened gives empty bytes, not a failure. An expected page built from a
// missing sheet would then match a page that lacks it too, so the callers also check that the
// bytes are not empty.
QByteArray resource(QString const& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The id has 32 characters however many digits n has: "fa" and the last 30 of the zero-padded
// number, so id(12) ends in "0012".
QByteArray id(int n) {
    return QByteArray::fromStdString(FakeDictionary::idOf(n));
}

// The wrapper of dictionary n ("dictionary n") as the page contract has it.
QByteArray wrapper(int n, bool first, QByteArray const& error = {}) {
    // The prefixed form is the span's element id and the value of lxCurrentArticle. The click
    // handlers below pass the bare id instead, because lxMakeArticleActive adds "lxfrom-" itself.
    QByteArray const element = "lxfrom-" + id(n);
    QByteArray result;
    // The first article has to set lxCurrentArticle, which the head's script reads on a click. A
    // later one closes the span that the article before it left open, then adds the separator.
    if (first)
        result +=
            "<script language=\"JavaScript\">var lxCurrentArticle=\"" + element + "\";</script>";
    else
        result += "</span><span class=\"lxarticleseparator\"></span>";
    // Each article adds its id and a space, so dictionaries 1 and 3 leave "id1 id3 " in page
    // order. Repeating the var keeps the value already there, so only the first script takes the
    // assigning branch.
    result += "<script language=\"JavaScript\">var lxArticleContents; if ( !lxArticleContents ) "
              "lxArticleContents = \"" +
              id(n) + " \"; else lxArticleContents += \"" + id(n) + " \";</script>";
    // The QByteArray makes the chain a byte array from the start: the literal and the result of
    // the conditional are both char pointers, which cannot be added. The span stays open here, as
    // the article's bytes follow it.
    result += QByteArray("<span class=\"lxarticle") + (first ? " lxactivearticle" : "") +
              "\" id=\"" + element + "\" onClick=\"lxMakeArticleActive( '" + id(n) +
              "' );\"  onContextMenu=\"lxMakeArticleActive( '" + id(n) + "' );\">";
    result += "<div class=\"lxdictname\"><span class=\"lxfromprefix\">From </span>dictionary " +
              QByteArray::number(n) + "</div>";
    // The error goes in as given, so callers pass it already escaped for HTML. It stands between
    // the heading and the article's bytes, and an empty one leaves no element behind.
    if (!error.isEmpty())
        result += "<div class=\"lxerrordesc\">Query error: " + error + "</div>";
    return result;
}

// Both texts are inserted unchanged, so a caller testing escaping passes the escaped form:
// "&lt;a&amp;b&gt;" for the word "<a&b>".
QByteArray notFound(QByteArray const& word, QByteArray const& group) {
    return "<div class=\"lxnotfound\"><p>No translation for <b>" + word +
           "</b> was found in group <b>" + group + "</b>.</p></div>";
}

// "" finds nothing, "!text" fails with that text, "=" answers with no
// bytes, "html|!text" answers and fails; anything else is the article.
sptr<Fake> fake(int n, QString const& spec, Answer answer = Answer::AtOnce) {
    // The id and the name come from the same n that wrapper(n) uses, which is what lets the
    // expected heading match this dictionary.
    auto dictionary =
        std::make_shared<Fake>(FakeDictionary::idOf(n), "dictionary " + std::to_string(n), answer);
    // This refers to the dictionary's own reply, so the assignments below set what getArticle will
    // answer. With an empty spec none of them runs, and the reply keeps neither article nor error.
    FakeDictionary::Reply& reply = dictionary->articleReply;
    QString const article = spec.section('|', 0, 0);
    // "<p>some</p>|!cut short" splits into the article "<p>some</p>" and the error "cut short". A
    // spec without a bar is all article and no error, so article text cannot itself contain a bar.
    QString const error = spec.contains('|') ? spec.section("|!", 1) : QString();
    // A leading "!" makes a pure failure: hasArticle stays false and no bytes are appended before
    // the error.
    if (article.startsWith('!')) {
        reply.error = article.mid(1);
    } else if (!article.isEmpty()) {
        reply.hasArticle = true;
        // For "=" the article is empty but hasArticle is set, so the request still gets an
        // appendData call of size 0. That is what sets it apart from a dictionary that finds
        // nothing.
        reply.article = article == "=" ? std::string() : article.toStdString();
        reply.error = error;
    }
    return dictionary;
}

// The page once it has finished, letting queued answers arrive meanwhile.
QByteArray finishedPage(sptr<Dictionary::DataRequest> const& page) {
    // A page that has already finished will not emit the signal again, so waiting for it would run
    // into the timeout.
    if (!page->isFinished()) {
        // The wait runs the event loop for up to ten seconds, which is how queued signals and pool
        // answers reach the page. On a timeout the text returned equals no real page, so the
        // caller's comparison fails.
        QSignalSpy finished(page.get(), &Dictionary::Request::finished);
        if (!finished.wait(10000))
            return "(unfinished)";
    }
    return TestSupport::dataOf(*page);
}

// Copies what the request holds at this moment, finished or not. It runs no event loop, so looking
// at a page does not let queued answers in and change it.
QByteArray currentData(Dictionary::DataRequest& request) {
    QByteArray bytes(int(request.dataSize()), '\0');
    request.getDataSlice(0, size_t(bytes.size()), bytes.data());
    return bytes;
}

} // namespace

// The tests fill all and groups, hand them to an ArticleMaker and compare the pages it makes. The
// maker sees later changes to these lists: headNamesTheGroupFlag adds its groups after making the
// maker. QtTest calls cleanup after each test and each data row, so nothing carries over.
class ArticleMakerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void styleSheetsAreBalanced_data();
    void styleSheetsAreBalanced();
    void headIsExact();
    void headNamesTheGroupFlag();
    void headCarriesDisplayStyleAndUserSheets();
    void userSheetsAreReadForEveryPage();
    void emptyPage();
    void helpPages_data();
    void helpPages();
    void notFoundSentence_data();
    void notFoundSentence();
    void pageWithOneArticleIsExact();
    void pageBody_data();
    void pageBody();
    void nothingFound_data();
    void nothingFound();
    void notFoundIsShownBeforeTheCloseWords();
    void articlesAppearInGroupOrder();
    void synonymsReachEveryDictionary();
    void wordIsTrimmed();
    void unknownGroupMeansAllDictionaries();
    void cancelFinishesAtOnce();
    void pageKeepsItsDictionariesAlive();
    void answersAfterThePageHasGoneReachNothing();
    void pagesOverPoolThreads();
    void pageOfHundredsOfPoolDictionariesIsThatOfInstantOnes();
    void pageDestroyedBeforeItsSearchesStart();

private:
    // Stands in for the home directory, so that the user style sheets are the ones a test writes.
    // It is deleted along with the test object.
    QTemporaryDir home;
    Dictionaries all;
    // Empty in many tests, where the group number passed to makeDefinitionFor then matches no
    // group and the page covers the whole of all.
    Instances::Groups groups;
};

void ArticleMakerTest::initTestCase() {
    QVERIFY(home.isValid());
    // This must come before the first page is made, or the heads could pick up the style sheets of
    // whoever runs the tests.
    qputenv("HOME", QFile::encodeName(home.path()));
    // Opening a file for writing does not create its directory, so the tests that write user
    // sheets need this one to exist.
    QVERIFY(QDir(home.path()).mkpath(".lexmora"));
}

void ArticleMakerTest::cleanup() {
    // A sheet left behind would show up in the heads of the tests that follow. Removing one that
    // was never written just returns false.
    QFile::remove(home.filePath(".lexmora/article-style.css"));
    QFile::remove(home.filePath(".lexmora/article-style-print.css"));
    // Tests with data rows append to these lists. Without the clearing, the second row of pageBody
    // would also see the dictionaries of the first.
    all.clear();
    groups.clear();
}

void ArticleMakerTest::styleSheetsAreBalanced_data() {
    QTest::addColumn<QString>("sheet");
    for (char const* sheet :
         {":/article-style.css", ":/article-style-print.css", ":/article-style-st-lingvo.css"})
        QTest::newRow(sheet) << sheet;
}

// Every back-end appends its own section to the sheets: a rule left open
// would swallow the next one.
void ArticleMakerTest::styleSheetsAreBalanced() {
    QFETCH(QString, sheet);
    ArticleMaker const maker(all, groups, QString()); // registers the sheets
    QByteArray const text = resource(sheet);
    // An empty text has balanced braces, so a missing sheet would pass the count below.
    QVERIFY(!text.isEmpty());
    // The depth may only be 0 or 1: "a{b}" goes 0, 1, 0, while "a{b{" fails at the second brace.
    // Nested blocks such as @media therefore fail too, and braces within CSS comments or strings
    // are counted like the others.
    int depth = 0;
    for (char c : text) {
        if (c == '{' && ++depth > 1)
            QFAIL("a rule opens inside another");
        if (c == '}' && --depth < 0)
            QFAIL("a rule closes that was never opened");
    }
    // Catches a last rule left open, which neither check in the loop can see.
    QCOMPARE(depth, 0);
}

void ArticleMakerTest::headIsExact() {
    ArticleMaker const maker(all, groups, QString());
    // Built after the maker, whose construction registers the sheets that resource() reads. No
    // user sheet exists here, so "</style>" follows each built-in sheet directly, and the empty
    // icon leaves nothing between the title and the script.
    QByteArray const expected =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
        "<style type=\"text/css\" media=\"all\">\n" +
        resource(":/article-style.css") +
        "</style>\n"
        "<style type=\"text/css\" media=\"print\">\n" +
        resource(":/article-style-print.css") +
        "</style>\n"
        "<title>a &lt;b&gt; &amp; &quot;c&quot;</title>"
        "<script language=\"JavaScript\">function lxMakeArticleActive( newId ) {if ( "
        "lxCurrentArticle != 'lxfrom-' + newId ) {document.getElementById( lxCurrentArticle "
        ").className = 'lxarticle';document.getElementById( 'lxfrom-' + newId ).className = "
        "'lxarticle lxactivearticle';lxCurrentArticle = 'lxfrom-' + newId; eval( "
        "'lxActivateAudioLink_' + newId + '();' ); } }</script>"
        "</head><body>";
    // Without these checks a missing sheet would be absent from both the expected and the actual
    // head, and the comparison would still hold.
    QVERIFY(resource(":/article-style.css").contains(".lxarticle"));
    QVERIFY(!resource(":/article-style-print.css").isEmpty());
    QCOMPARE(QByteArray::fromStdString(maker.makeHtmlHeader("a <b> & \"c\"", QString())), expected);
}

void ArticleMakerTest::headNamesTheGroupFlag() {
    ArticleMaker const maker(all, groups, QString());
    QByteArray const head = QByteArray::fromStdString(maker.makeHtmlHeader("w", "ru.png"));
    // The pattern includes the end of the title and the start of the script, so it checks the
    // place of the link as well as its text.
    QVERIFY(head.contains("</title><link rel=\"icon\" type=\"image/png\" "
                          "href=\"qrcx://localhost/flags/ru.png\" />\n<script "));

    // A word's page takes its group's flag, and none when the group has none.
    groups.emplace_back("Russian");
    // Pages look a group up by this id, not by its position in the list, so each group added here
    // needs one of its own.
    groups.back().id = 1;
    groups.back().icon = "ru.png";
    groups.emplace_back("All");
    groups.back().id = Instances::allGroupId;
    // The group has no dictionaries, so this is a not-found page: the flag belongs to the head and
    // does not depend on any article.
    QVERIFY(finishedPage(maker.makeDefinitionFor("w", 1)).contains("flags/ru.png"));
    QVERIFY(!finishedPage(maker.makeDefinitionFor("w", Instances::allGroupId))
                 .contains("rel=\"icon\""));
}

void ArticleMakerTest::headCarriesDisplayStyleAndUserSheets() {
    QFile user(home.filePath(".lexmora/article-style.css"));
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("body { color: #123456 }\n");
    // Closing writes the buffered text out. The maker opens the file by itself and could otherwise
    // find it empty.
    user.close();
    QFile userPrint(home.filePath(".lexmora/article-style-print.css"));
    QVERIFY(userPrint.open(QIODevice::WriteOnly));
    userPrint.write("body { color: #654321 }\n");
    userPrint.close();

    // The sheet's name is made from the display style's: "lingvo" gives
    // article-style-st-lingvo.css.
    QByteArray const lingvo = resource(":/article-style-st-lingvo.css");
    QVERIFY(!lingvo.isEmpty());
    // The maker is made before the local variable all below, which hides the member of that name
    // for the rest of the test. It is not const because the display style changes later.
    ArticleMaker maker(all, groups, "lingvo");
    // The order matters as well as the contents. Of equally specific CSS rules the last one wins,
    // so the user's sheet, coming last, can override both the built-in sheet and that of the
    // style.
    QByteArray const all = "<style type=\"text/css\" media=\"all\">\n" +
                           resource(":/article-style.css") + lingvo +
                           "body { color: #123456 }\n</style>\n";
    // The print section has no sheet for the display style, so the same bytes are expected again
    // after the style changes.
    QByteArray const print = "<style type=\"text/css\" media=\"print\">\n" +
                             resource(":/article-style-print.css") +
                             "body { color: #654321 }\n</style>\n";
    QVERIFY(QByteArray::fromStdString(maker.makeHtmlHeader("w", QString())).contains(all + print));

    // A style without a sheet of its own adds nothing.
    maker.setDisplayStyle("nosuchstyle");
    // The new style shows in the very next head from the same maker, without the lingvo rules left
    // over from the one before.
    QByteArray const plain = "<style type=\"text/css\" media=\"all\">\n" +
                             resource(":/article-style.css") +
                             "body { color: #123456 }\n</style>\n";
    QVERIFY(
        QByteArray::fromStdString(maker.makeHtmlHeader("w", QString())).contains(plain + print));
}

void ArticleMakerTest::userSheetsAreReadForEveryPage() {
    ArticleMaker const maker(all, groups, QString());
    QFile user(home.filePath(".lexmora/article-style.css"));
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("p { margin: 1px }");
    user.close();
    QVERIFY(TestSupport::dataOf(*maker.makeEmptyPage()).contains("p { margin: 1px }"));
    // The second text is as long as the first, so the size of the file alone would not give the
    // change away.
    QVERIFY(user.open(QIODevice::WriteOnly | QIODevice::Truncate));
    user.write("p { margin: 2px }");
    user.close();
    QByteArray const next = TestSupport::dataOf(*maker.makeEmptyPage());
    QVERIFY(next.contains("p { margin: 2px }"));
    // The old rule must be gone, not just followed by the new one.
    QVERIFY(!next.contains("p { margin: 1px }"));
}

void ArticleMakerTest::emptyPage() {
    ArticleMaker const maker(all, groups, QString());
    sptr<Dictionary::DataRequest> const page = maker.makeEmptyPage();
    // Checked without running the event loop, so the page has to be complete when it is returned.
    QVERIFY(page->isFinished());
    QCOMPARE(TestSupport::dataOf(*page),
             QByteArray::fromStdString(maker.makeHtmlHeader("(untitled)", QString())) + pageEnd);
}

void ArticleMakerTest::helpPages_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("body");

    // The forum link is made by joining "forum/" straight onto this address, so the address has to
    // end in a slash.
    QByteArray const address = LEXMORA_WEB_ADDRESS;
    QTest::newRow("welcome")
        << "Welcome!"
        << "<h3 align=\"center\">Welcome to <b>Lexmora</b>!</h3><p>To start working with the "
           "program, first visit <b>Edit|Dictionaries</b> to add some directory paths where to "
           "search for the dictionary files, set up various Wikipedia sites or other sources, "
           "adjust dictionary order or create dictionary groups.<p>And then you're ready to look "
           "up your words! You can do that in this window by using a pane to the left, or you can "
           "<a href=\"Working with popup\">look up words from other active applications</a>. "
           "<p>To customize program, check out the available preferences at "
           "<b>Edit|Preferences</b>. All settings there have tooltips, be sure to read them if "
           "you are in doubt about anything.<p>Should you need further help, have any questions, "
           "suggestions or just wonder what the others think, you are welcome at the program's "
           "<a href=\"" +
               address + "forum/\">forum</a>.<p>Check program's <a href=\"" + address +
               "\">website</a> for the updates. <p>(c) The Lexmora developers. Licensed under "
               "the GNU General Public License, version 3 or later.";
    // The title of this row is also the href of a link in the welcome text, so the two must stay
    // equal. The body needs the explicit QByteArray, as a bare literal would be stored as a
    // QString and not fit the column.
    QTest::newRow("popup")
        << "Working with popup"
        << QByteArray("<h3 align=\"center\">Working with the popup</h3>To look up words from other "
                      "active applications, you would need to first activate the <i>\"Scan popup "
                      "functionality\"</i> in <b>Preferences</b>, and then enable it at any time "
                      "either by triggering the 'Popup' icon above, or by clicking the tray icon "
                      "down below with your right mouse button and choosing so in the menu you've "
                      "popped. Then just select any word you want to look up in another "
                      "application by your mouse (double-click it or swipe it with mouse with the "
                      "button pressed), and a window would pop up which would describe the word "
                      "to you.");
}

void ArticleMakerTest::helpPages() {
    QFETCH(QString, title);
    QFETCH(QByteArray, body);
    ArticleMaker const maker(all, groups, QString());
    // The help group is a reserved id rather than an entry in groups, which is empty here.
    sptr<Dictionary::DataRequest> const page =
        maker.makeDefinitionFor(title, Instances::helpGroupId);
    QVERIFY(page->isFinished());
    QCOMPARE(TestSupport::dataOf(*page),
             QByteArray::fromStdString(maker.makeHtmlHeader(title, QString())) + body + pageEnd);

    // Help titles are compared untrimmed; other words give the not-found page.
    for (QString const& other : {" " + title, QString("Nothing")})
        QCOMPARE(TestSupport::dataOf(*maker.makeDefinitionFor(other, Instances::helpGroupId)),
                 TestSupport::dataOf(*maker.makeNotFoundTextFor(other, "help")));
}

void ArticleMakerTest::notFoundSentence_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QByteArray>("sentence");

    QTest::newRow("plain") << "cat"
                           << "English" << notFound("cat", "English");
    // The quotation mark is escaped along with the angle brackets and the ampersand, in the
    // group's name as in the word.
    QTest::newRow("markup escaped") << "<a&b>"
                                    << "x\"y" << notFound("&lt;a&amp;b&gt;", "x&quot;y");
    // Filling a pattern in two passes would take the "%2" brought in by the word for the place of
    // the group and give "50G%1 off". Both texts must come through unchanged.
    QTest::newRow("placeholders in the word stay") << "50%2 off"
                                                   << "G%1" << notFound("50%2 off", "G%1");
    // The sentence keeps its shape, with an empty pair of bold tags where the name would be.
    QTest::newRow("empty group") << "cat"
                                 << "" << notFound("cat", "");
}

void ArticleMakerTest::notFoundSentence() {
    QFETCH(QString, word);
    QFETCH(QString, group);
    QFETCH(QByteArray, sentence);
    // The sentence is checked by itself first, through the static call that needs no maker, and
    // then inside a whole page, where the word is also the title.
    QCOMPARE(QByteArray::fromStdString(ArticleMaker::makeNotFoundBody(word, group)), sentence);

    ArticleMaker const maker(all, groups, QString());
    sptr<Dictionary::DataRequest> const page = maker.makeNotFoundTextFor(word, group);
    QVERIFY(page->isFinished());
    QCOMPARE(TestSupport::dataOf(*page),
             QByteArray::fromStdString(maker.makeHtmlHeader(word, QString())) + sentence + pageEnd);
}

void ArticleMakerTest::pageWithOneArticleIsExact() {
    all = {fake(1, "<p>one</p>")};
    ArticleMaker const maker(all, groups, QString());
    // Written out in full instead of with wrapper(), so that the markup the other tests build
    // through that helper is checked once against plain text.
    QByteArray const expected =
        QByteArray::fromStdString(maker.makeHtmlHeader("word", QString())) +
        "<script language=\"JavaScript\">var lxCurrentArticle=\"lxfrom-"
        "fa000000000000000000000000000001\";</script>"
        "<script language=\"JavaScript\">var lxArticleContents; if ( !lxArticleContents ) "
        "lxArticleContents = \"fa000000000000000000000000000001 \"; else lxArticleContents += "
        "\"fa000000000000000000000000000001 \";</script>"
        "<span class=\"lxarticle lxactivearticle\" id=\"lxfrom-fa000000000000000000000000000001\" "
        "onClick=\"lxMakeArticleActive( 'fa000000000000000000000000000001' );\"  "
        "onContextMenu=\"lxMakeArticleActive( 'fa000000000000000000000000000001' );\">"
        "<div class=\"lxdictname\"><span class=\"lxfromprefix\">From </span>dictionary 1</div>"
        "<p>one</p></span></body></html>";
    sptr<Dictionary::DataRequest> const page = maker.makeDefinitionFor("word", 1);
    // Every dictionary answered at once, so the page is complete already.
    QVERIFY(page->isFinished());
    QCOMPARE(TestSupport::dataOf(*page), expected);
}

void ArticleMakerTest::pageBody_data() {
    QTest::addColumn<QStringList>("answers"); // per dictionary, see fake()
    QTest::addColumn<QByteArray>("body");

    // Closes the span of the last article, which no further wrapper follows to close.
    QByteArray const end = "</span>" + pageEnd;
    QTest::newRow("three answering") << QStringList{"<p>one</p>", "<p>two</p>", "<p>three</p>"}
                                     << wrapper(1, true) + "<p>one</p>" + wrapper(2, false) +
                                            "<p>two</p>" + wrapper(3, false) + "<p>three</p>" + end;
    // The first place goes to the first dictionary that answered, not the first asked: dictionary
    // 3 gets the active class and no separator before it.
    QTest::newRow("only the third answers")
        << QStringList{"", "", "<p>three</p>"} << wrapper(3, true) + "<p>three</p>" + end;
    // The failing dictionary has no article but still takes the first place, so dictionary 2 comes
    // after a separator.
    QTest::newRow("a failing dictionary counts as found")
        << QStringList{"!Disk <on> fire", "<p>two</p>"}
        << wrapper(1, true, "Disk &lt;on&gt; fire") + wrapper(2, false) + "<p>two</p>" + end;
    // One failure is enough to keep the not-found sentence and the close words off the page.
    QTest::newRow("only a failure")
        << QStringList{"", "!broken"} << wrapper(2, true, "broken") + end;
    QTest::newRow("an article with an error keeps its bytes")
        << QStringList{"<p>some</p>|!cut short"}
        << wrapper(1, true, "cut short") + "<p>some</p>" + end;
    QTest::newRow("an empty article still has its heading")
        << QStringList{"=", "<p>two</p>"}
        << wrapper(1, true) + wrapper(2, false) + "<p>two</p>" + end;
}

void ArticleMakerTest::pageBody() {
    QFETCH(QStringList, answers);
    QFETCH(QByteArray, body);
    // The numbers start at 1 to agree with the rows: answers[0] belongs to dictionary 1 and so to
    // wrapper(1, ...).
    for (int i = 0; i < answers.size(); ++i)
        all.push_back(fake(i + 1, answers[i]));
    ArticleMaker const maker(all, groups, QString());
    QCOMPARE(finishedPage(maker.makeDefinitionFor("word", 5)),
             QByteArray::fromStdString(maker.makeHtmlHeader("word", QString())) + body);
}

void ArticleMakerTest::nothingFound_data() {
    QTest::addColumn<int>("dictionaries");
    QTest::addColumn<QStringList>("closeWords");
    QTest::addColumn<QByteArray>("tail");

    QTest::newRow("a group without dictionaries") << 0 << QStringList() << pageEnd;
    QTest::newRow("no close words") << 2 << QStringList() << pageEnd;
    // The words are given as works, wordy but expected as wordy, works, so the page orders them
    // itself. The third is escaped both in its link and in its text.
    QTest::newRow("close words as links")
        << 2 << QStringList{"works", "wordy", "<w&>"}
        << "<div class=\"lxstemmedsuggestion\"><span class=\"lxstemmedsuggestion_head\">Close "
           "words: </span><span class=\"lxstemmedsuggestion_body\">"
           "<a href=\"bword://wordy\">wordy</a>, <a href=\"bword://works\">works</a>, "
           "<a href=\"bword://&lt;w&amp;&gt;\">&lt;w&amp;&gt;</a></span></div>" +
               pageEnd;
}

void ArticleMakerTest::nothingFound() {
    QFETCH(int, dictionaries);
    QFETCH(QStringList, closeWords);
    QFETCH(QByteArray, tail);

    // The group has a name so that the sentence can be seen to carry it; for an id that matches no
    // group the name is empty.
    groups.emplace_back("Mine");
    groups.back().id = 2;
    for (int i = 0; i < dictionaries; ++i) {
        // The spec "" makes each dictionary answer without an article, which is what sends the
        // page on to the stemmed search. Only the first is then given matches; the second answers
        // that search with none.
        groups.back().dictionaries.push_back(fake(i + 1, ""));
        // The first dictionary knows the close words.
        if (i == 0)
            std::static_pointer_cast<Fake>(groups.back().dictionaries[0])->stemmedReply.matches =
                FakeDictionary::matches(closeWords);
    }
    ArticleMaker const maker(all, groups, QString());
    QCOMPARE(finishedPage(maker.makeDefinitionFor("word", 2)),
             QByteArray::fromStdString(maker.makeHtmlHeader("word", QString())) +
                 notFound("word", "Mine") + tail);
}

void ArticleMakerTest::notFoundIsShownBeforeTheCloseWords() {
    sptr<Fake> const dictionary = fake(1, "");
    dictionary->stemmedReply.matches = FakeDictionary::matches({"wordy"});
    all = {dictionary};
    ArticleMaker const maker(all, groups, QString());
    sptr<Dictionary::DataRequest> const page = maker.makeDefinitionFor("word", 9);
    QByteArray const head = QByteArray::fromStdString(maker.makeHtmlHeader("word", QString()));

    // The close words come through a queued signal, after the sentence.
    QVERIFY(!page->isFinished());
    // The sentence is readable before any event has been handled, so a reader does not wait for
    // the close words to learn that nothing was found.
    QCOMPARE(currentData(*page), head + notFound("word", ""));
    QSignalSpy updated(page.get(), &Dictionary::Request::updated);
    QVERIFY(finishedPage(page).startsWith(head + notFound("word", "") +
                                          "<div class=\"lxstemmedsuggestion\">"));
    // The close words arrive together with the end of the page, so finished() alone announces
    // them.
    QCOMPARE(updated.count(), 0);
    // The stemmed search asked every dictionary once.
    QCOMPARE(dictionary->stemmedCalls.size(), size_t(1));
}

void ArticleMakerTest::articlesAppearInGroupOrder() {
    sptr<Fake> const slow = fake(1, "<p>slow</p>", Answer::OnCommand);
    sptr<Fake> const fast = fake(2, "<p>fast</p>");
    sptr<Fake> const last = fake(3, "<p>last</p>", Answer::OnCommand);
    all = {slow, fast, last};
    ArticleMaker const maker(all, groups, QString());
    QByteArray const head = QByteArray::fromStdString(maker.makeHtmlHeader("word", QString()));

    // The synonym searches of the held dictionaries come first.
    slow->answerAll();
    last->answerAll();
    sptr<Dictionary::DataRequest> const page = maker.makeDefinitionFor("word", 0);
    QSignalSpy updated(page.get(), &Dictionary::Request::updated);
    QSignalSpy finished(page.get(), &Dictionary::Request::finished);
    // These two calls answer the synonym searches, and only then are the articles asked for.
    // answerAll takes its list away before answering, so the article requests made meanwhile are
    // held for the next call. The fast dictionary has already given its article at this point.
    slow->answerAll();
    last->answerAll();
    QCOMPARE(updated.count(), 0);
    QVERIFY(!page->isFinished());
    QCOMPARE(currentData(*page), head);

    // The fast one waits for the slow one before it, then both come at once.
    slow->answerAll();
    // Two articles became ready through one answer, yet the page announces them with a single
    // signal.
    QCOMPARE(updated.count(), 1);
    QCOMPARE(currentData(*page),
             head + wrapper(1, true) + "<p>slow</p>" + wrapper(2, false) + "<p>fast</p>");
    QVERIFY(!page->isFinished());

    // The last answer ends the page: finished() is emitted and the count of updates stays at one.
    last->answerAll();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(updated.count(), 1);
    QCOMPARE(TestSupport::dataOf(*page), head + wrapper(1, true) + "<p>slow</p>" +
                                             wrapper(2, false) + "<p>fast</p>" + wrapper(3, false) +
                                             "<p>last</p></span>" + pageEnd);
}

void ArticleMakerTest::synonymsReachEveryDictionary() {
    sptr<Fake> const first = fake(1, "<p>1</p>", Answer::OnCommand);
    sptr<Fake> const second = fake(2, "<p>2</p>");
    // The two lists share "alpha" and are not sorted. Both dictionaries are expected to get one
    // merged list, sorted and without the duplicate: alpha, mid, zeta.
    first->synonyms = FakeDictionary::matches({"zeta", "alpha"});
    second->synonyms = FakeDictionary::matches({"alpha", "mid"});
    all = {first, second};
    ArticleMaker const maker(all, groups, QString());
    sptr<Dictionary::DataRequest> const page = maker.makeDefinitionFor("word", 0);

    // No article is asked for before every synonym search has finished.
    QVERIFY(first->articleCalls.empty());
    QVERIFY(second->articleCalls.empty());
    // The second dictionary answered its synonym search at once, so this was the last one
    // outstanding and its answer brings on the article requests.
    first->answerAll();
    std::vector<std::wstring> const alts = {L"alpha", L"mid", L"zeta"};
    for (sptr<Fake> const& dictionary : {first, second}) {
        QCOMPARE(dictionary->articleCalls.size(), size_t(1));
        // The word itself is passed apart from the alternates and does not appear among them.
        QVERIFY(dictionary->articleCalls.front().word == L"word");
        QVERIFY(dictionary->articleCalls.front().alts == alts);
    }
    // Answers the article request, which the call before this one left held.
    first->answerAll();
    QVERIFY(page->isFinished());
}

void ArticleMakerTest::wordIsTrimmed() {
    sptr<Fake> const dictionary = fake(1, "");
    all = {dictionary};
    ArticleMaker const maker(all, groups, QString());
    QByteArray const page = finishedPage(maker.makeDefinitionFor("  cat \t", 0));
    // The trimmed word has to reach the title, the sentence and both searches, and each is checked
    // separately. The at(0) calls below throw if a search was never made.
    QVERIFY(page.startsWith(QByteArray::fromStdString(maker.makeHtmlHeader("cat", QString()))));
    QVERIFY(page.contains(notFound("cat", "")));
    QVERIFY(dictionary->articleCalls.at(0).word == L"cat");
    QVERIFY(dictionary->stemmedCalls.at(0).word == L"cat");
}

void ArticleMakerTest::unknownGroupMeansAllDictionaries() {
    all = {fake(1, "<p>1</p>"), fake(2, "<p>2</p>")};
    groups.emplace_back("Only the second");
    groups.back().id = 4;
    // The group shares the dictionary object with all, so one dictionary serves both pages, first
    // by itself and then in second place.
    groups.back().dictionaries = {all[1]};
    ArticleMaker const maker(all, groups, QString());
    QByteArray const head = QByteArray::fromStdString(maker.makeHtmlHeader("w", QString()));
    QCOMPARE(finishedPage(maker.makeDefinitionFor("w", 4)),
             head + wrapper(2, true) + "<p>2</p></span>" + pageEnd);
    QCOMPARE(finishedPage(maker.makeDefinitionFor("w", 5)), head + wrapper(1, true) + "<p>1</p>" +
                                                                wrapper(2, false) +
                                                                "<p>2</p></span>" + pageEnd);
}

void ArticleMakerTest::cancelFinishesAtOnce() {
    sptr<Fake> const slow = fake(1, "<p>slow</p>", Answer::OnCommand);
    all = {slow};
    ArticleMaker const maker(all, groups, QString());
    sptr<Dictionary::DataRequest> const page = maker.makeDefinitionFor("word", 0);
    QSignalSpy updated(page.get(), &Dictionary::Request::updated);
    QSignalSpy finished(page.get(), &Dictionary::Request::finished);
    // No event loop runs between this and the check below, so cancel() has to emit finished()
    // itself.
    page->cancel();
    QCOMPARE(finished.count(), 1);
    // The fake still holds the synonym search and answers it late. The second call would answer an
    // article request, had the cancelled page gone on to make one.
    slow->answerAll();
    slow->answerAll();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(updated.count(), 0);
}

void ArticleMakerTest::pageKeepsItsDictionariesAlive() {
    // The fake's destructor writes here through a pointer, so the flag has to outlive the
    // dictionary. Being declared first, it is destroyed last.
    bool destroyed = false;
    sptr<Fake> dictionary = fake(1, "<p>kept</p>", Answer::OnCommand);
    dictionary->destroyed = &destroyed;
    // A plain pointer lets the test go on answering requests without owning the dictionary. A
    // shared one would keep it alive and make the checks below meaningless.
    Fake* const raw = dictionary.get();
    all = {dictionary};
    dictionary.reset();
    ArticleMaker const maker(all, groups, QString());
    sptr<Dictionary::DataRequest> page = maker.makeDefinitionFor("word", 0);
    all.clear(); // as a reload empties the main window's list
    QVERIFY(!destroyed);
    // The first call answers the synonym search, the second the article request that follows from
    // it.
    raw->answerAll();
    raw->answerAll();
    QVERIFY(finishedPage(page).contains("<p>kept</p>"));
    QVERIFY(!destroyed);
    // The page was the last owner. The maker still exists at this point, so this also shows that
    // it keeps no share of its own.
    page.reset();
    QVERIFY(destroyed);
}

// A dictionary may keep its requests beyond the page that asked: their
// answers, once the page has gone, reach nothing of it.
void ArticleMakerTest::answersAfterThePageHasGoneReachNothing() {
    sptr<Fake> const slow = fake(1, "<p>slow</p>", Answer::OnCommand);
    all = {slow};
    ArticleMaker const maker(all, groups, QString());
    sptr<Dictionary::DataRequest> page = maker.makeDefinitionFor("word", 0);
    slow->answerAll(); // the synonyms: the article is asked for and held
    // A copy, because answerAll empties the fake's list. It keeps the requests alive past the page
    // and lets their state be checked at the end.
    std::vector<sptr<Dictionary::Request>> const kept = slow->heldRequests;
    // Without a held request the rest of the test would pass with nothing answered.
    QVERIFY(!kept.empty());
    page.reset();
    slow->answerAll();
    // Gives calls that were queued for the page a chance to arrive after it has gone.
    QCoreApplication::processEvents();
    for (sptr<Dictionary::Request> const& request : kept)
        QVERIFY(request->isFinished());
}

void ArticleMakerTest::pagesOverPoolThreads() {
    QByteArray body;
    for (int i = 1; i <= 6; ++i) {
        // Every other dictionary finds nothing.
        QByteArray const article = i % 2 ? "<p>" + QByteArray::number(i) + "</p>" : "";
        // Dictionaries 1, 3 and 5 have an article while 2, 4 and 6 find nothing. The body is still
        // empty only at i = 1, so that one gets the first wrapper.
        all.push_back(fake(i, QString::fromLatin1(article), Answer::OnPool));
        if (!article.isEmpty())
            body += wrapper(i, body.isEmpty()) + article;
    }
    ArticleMaker const maker(all, groups, QString());
    QByteArray const expected = QByteArray::fromStdString(maker.makeHtmlHeader("word", QString())) +
                                body + "</span>" + pageEnd;
    // The twenty pages are all started before the first is waited for, so their jobs share the
    // pool and may finish in any order.
    std::vector<sptr<Dictionary::DataRequest>> pages;
    for (int i = 0; i < 20; ++i)
        pages.push_back(maker.makeDefinitionFor("word", 0));
    for (sptr<Dictionary::DataRequest> const& page : pages)
        QCOMPARE(finishedPage(page), expected);
}

// Two hundred dictionaries answering synonyms and articles on pool threads,
// many finished answers seen in one go: the page is byte for byte that of
// dictionaries that answer at once, articles and errors in group order.
void ArticleMakerTest::pageOfHundredsOfPoolDictionariesIsThatOfInstantOnes() {
    Dictionaries instant, onPool;
    for (int i = 1; i <= 200; ++i) {
        // Every third finds nothing, every seventh fails.
        QString const spec = i % 3 == 0   ? QString()
                             : i % 7 == 0 ? QString("!broken %1").arg(i)
                                          : QString("<p>%1</p>").arg(i);
        // Both lists get dictionaries with the same number, spec and synonyms. They differ only in
        // how they answer, so any difference between the pages comes from that.
        for (Answer const answer : {Answer::AtOnce, Answer::OnPool}) {
            sptr<Fake> const dictionary = fake(i, spec, answer);
            // Four dictionaries, 50, 100, 150 and 200, supply one synonym each.
            if (i % 50 == 0)
                dictionary->synonyms = {{L"synonym" + std::to_wstring(i), 0}};
            (answer == Answer::AtOnce ? instant : onPool).push_back(dictionary);
        }
    }

    ArticleMaker const instantMaker(instant, groups, QString());
    QByteArray const expected = finishedPage(instantMaker.makeDefinitionFor("word", 0));
    // Comparing the two pages would not notice a fault they share, so the reference page is first
    // checked for its first article, its last one and an error.
    QVERIFY(expected.contains(wrapper(1, true) + "<p>1</p>"));
    QVERIFY(expected.contains(wrapper(200, false) + "<p>200</p>"));
    QVERIFY(expected.contains("Query error: broken 7"));
    ArticleMaker const poolMaker(onPool, groups, QString());
    QCOMPARE(finishedPage(poolMaker.makeDefinitionFor("word", 0)), expected);
    // The reference outlives the temporary pointer it is reached through, because onPool owns the
    // dictionary until the test ends.
    auto const& asked = std::static_pointer_cast<Fake>(onPool.back())->articleCalls;
    QCOMPARE(asked.size(), size_t(1));
    // The alternates are sorted as text, not by number, so "synonym50" comes last, after
    // "synonym200".
    QVERIFY(asked.front().alts ==
            (std::vector<std::wstring>{L"synonym100", L"synonym150", L"synonym200", L"synonym50"}));
}

// A page made inside a batch of pool jobs and destroyed before the batch
// ends: its synonym searches have not started. Each one's job still runs on
// the pool and its finished() comes to the dying page as a queued call,
// which goes with it, not as a call in the middle of its destruction.
void ArticleMakerTest::pageDestroyedBeforeItsSearchesStart() {
    for (int i = 1; i <= 20; ++i) {
        sptr<Fake> const dictionary = fake(i, QString("<p>%1</p>").arg(i), Answer::OnPool);
        dictionary->synonyms = {{L"synonym", 0}};
        all.push_back(dictionary);
    }
    ArticleMaker const maker(all, groups, QString());
    {
        // Declared before the page and in a scope of its own, so that the page can be destroyed
        // while the batch is still open. The batch ends at the closing brace.
        Dictionary::PoolBatch batch;
        sptr<Dictionary::DataRequest> page = maker.makeDefinitionFor("word", 0);
        QVERIFY(!page->isFinished());
        page.reset();
    }
    // Delivers whatever was still queued, so that a late call would have its effect before the
    // check below.
    QCoreApplication::processEvents();
    // An article request would mean that the dying page had taken its synonym answers and moved on
    // to the next stage.
    for (sptr<Dictionary::Class> const& dictionary : all)
        QVERIFY(std::static_pointer_cast<Fake>(dictionary)->articleCalls.empty());
}

// Creates a QCoreApplication and no window system connection. The tests need its event loop for
// queued signals and for QSignalSpy::wait.
QTEST_GUILESS_MAIN(ArticleMakerTest)
#include "tst_articlemaker.moc"
