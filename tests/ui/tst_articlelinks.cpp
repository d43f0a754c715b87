// Links of an article page clicked on the display: word lookups, page links,
// web and mail links handed to the desktop, pictures and other resources
// opened through temporary files, sounds played by a stub player, and page
// scripts that try to move the page without the user.

#include "stubplayer.h"
#include "support/outputcapture.h"
#include "viewfixture.h"

#include "dictionary/audiolink.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

using namespace ViewTest;

namespace {

// The numbers are group ids for makeGroup and Window::show. The auto article spells this 3 out in
// its lxlookup address, and soundsThatFail relies on 77 being no group, so a new id has to respect
// both.
unsigned const animals = 3; // dictionaries 1, 2, 3
unsigned const sounds = 8;  // dictionaries 2, 3

// The first eight bytes are the PNG signature and the rest is no real image. That is enough for
// tests that go by content: evil.desktop begins with these bytes and is expected to open under a
// name ending in .png.
std::string const png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// A resource name that, drawn as markup, would show only its harmless
// start; percent-encoded as a link carries it.
std::string const markedUpName = "manual.pdf%3Cfont%20size=1%20color=%23efefef%3Ex.desktop";
// The decoded form of markedUpName: %3C is <, %20 a blank, %23 # and %3E >. It is both the key
// under which dictionary 1 holds the resource and the text the message boxes must contain, so the
// two constants have to change together.
QString const markedUpShown = "manual.pdf<font size=1 color=#efefef>x.desktop";

// The id serves as the element's id, by which tests click it, and as the visible text. The href
// goes into the markup unescaped, so a caller writes entities itself, as w-amp does with &amp;.
std::string link(std::string const& id, std::string const& href) {
    return "<p><a id=\"" + id + "\" href=\"" + href + "\">" + id + "</a></p>";
}

// One article holds the links of several tests, each addressed by its id. The web addresses need
// no server behind them, because the tests look at what is handed to the desktop and not at what
// it would load. The string uses markedUpName while it is being initialised, so that constant has
// to stay above it.
std::string const links =
    link("w-cat", "bword://cat") + link("w-pear", "bword://Pear Tree") +
    link("w-london", "bword://London") + link("w-csharp", "bword://C#") +
    link("w-what", "bword://what?") + link("w-slash", "bword://a/b") +
    link("w-strasse", "bword://Straße") + link("w-cyrillic", "bword://кот") +
    link("w-ace", "bword://xn--strae-oqa") + link("w-percent", "bword://caf%C3%A9") +
    link("w-amp", "bword://salt &amp; pepper") + link("lx-dog", "lxlookup://localhost/dog") +
    link("http", "http://127.0.0.1:9/page") + link("https", "https://127.0.0.1:9/page") +
    link("ftp", "ftp://127.0.0.1:9/file") + link("mailto", "mailto:someone@example.org") +
    link("file", "file:///etc/hostname") + link("data", "data:text/plain,hello") +
    link("pic-a", "bres://" + idOf(1) + "/pics/a.png") +
    link("pic-b", "bres://" + idOf(1) + "/pics/b.png") +
    link("text", "bres://" + idOf(1) + "/notes.txt") +
    link("disguised", "bres://" + idOf(1) + "/evil.desktop") +
    link("marked-up", "bres://" + idOf(1) + "/" + markedUpName) +
    link("missing", "bres://" + idOf(1) + "/none.png") +
    link("unloaded", "bres://" + std::string(32, 'e') + "/a.png") +
    link("sound-direct", "lxau://" + idOf(2) + "/a.wav") +
    "<p><svg width=\"120\" height=\"30\"><a id=\"svg\" href=\"http://127.0.0.1:9/svg\">"
    "<text x=\"0\" y=\"20\">an SVG link</text></a></svg></p>"
    "<p><map name=\"areas\"><area shape=\"rect\" coords=\"0,0,120,30\""
    " href=\"http://127.0.0.1:9/area\"></map><img id=\"area-image\" usemap=\"#areas\""
    " width=\"120\" height=\"30\" src=\"data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/"
    "svg' width='120' height='30'%3E%3Crect width='120' height='30' fill='%23cde'/%3E%3C/svg%3E\">"
    "</p>";

// The host is the word search instead of a dictionary id, so the sound is sought in the group.
// Each name is one case: a.wav is in 2 and 3, b.wav comes late from 3, c.wav is nowhere, d.wav is
// held by 3 but has no data, and e.wav is in 4 alone.
std::string const soundLinks =
    link("at-once", "lxau://search/a.wav") + link("late", "lxau://search/b.wav") +
    link("nowhere", "lxau://search/c.wav") + link("late-nothing", "lxau://search/d.wav") +
    link("all", "lxau://search/e.wav");

// A web site on 127.0.0.1 whose one page, shown in a frame as web-site
// articles are, holds a link at its top and below it a text whose page
// script moves the frame at the Down key.
class FramedSite : public QObject {
public:
    // Port 0 lets the system choose a free port. Listening already starts here, so url() gives a
    // usable address as soon as the object exists.
    FramedSite() {
        server.listen(QHostAddress::LocalHost, 0);
        // One newConnection signal can stand for several waiting connections, hence the loop until
        // nextPendingConnection returns null.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    // With no margins the link covers heights 0 to 40 of the frame and the text 40
                    // to 80. The clicks at y 20 and y 60 in framesFollowTheUsersClicksOnly hit the
                    // middle of each, so these heights and those numbers belong together.
                    QByteArray const body =
                        "<html><body style=\"margin: 0\">"
                        "<a id=\"link\" href=\"http://127.0.0.1:9/from-frame\""
                        " style=\"display: block; height: 40px\">from the frame</a>"
                        "<p id=\"text\" style=\"margin: 0; height: 40px\">frame text</p>"
                        "<script>document.addEventListener('keydown', function (event) {"
                        " if (event.key === 'ArrowDown')"
                        "  location.href = 'http://127.0.0.1:9/frame-after-key'; });</script>"
                        "</body></html>";
                    // The request is read but not examined, so any path gets this same page. The
                    // length is computed from the body, which can therefore be edited freely.
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Qt closes the socket after the bytes still waiting have been written, so the
                    // answer is not cut short.
                    socket->disconnectFromHost();
                });
                // The socket is deleted from the event loop and not at once, since this runs
                // inside one of its own signals.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    std::string url() const {
        return QString("http://127.0.0.1:%1/").arg(server.serverPort()).toStdString();
    }

private:
    QTcpServer server;
};

// The temporary files whose names end in "-" + name.
QStringList temporaryFiles(QString const& name) {
    // Six arbitrary characters, a dash and the name: a.png finds for example Xy12Zq-a.png. The
    // literal is split before the dash because two question marks followed by a dash form a
    // trigraph, which a compiler that honours trigraphs would replace.
    return QDir::temp().entryList({"??????"
                                   "-" +
                                   name},
                                  QDir::Files);
}

// Waits until the view has had something opened, or, when `ignored` is
// given, has said that it ignored the page's move there; what it printed
// meanwhile goes to `printed`.
bool decisionComes(Desktop const& desktop, QString const& ignored,
                   TestSupport::OutputCapture& output, QByteArray& printed) {
    // The address has to be written just as the view prints it, because the text is compared byte
    // for byte. With an empty `ignored` this line is not used.
    QByteArray const line = "ignored a move of the page without input: " + ignored.toUtf8();
    // qWaitFor keeps the event loop running between its looks, which the page needs to act at all.
    // It ends at the first sign of a decision and gives false after ten seconds; the callers then
    // check for themselves that nothing else was opened.
    return QTest::qWaitFor(
        [&] {
            // The output is fetched before the decision on each round, so that after a timeout the
            // caller can still show what was printed.
            printed = output.textSoFar();
            return ignored.isEmpty() ? !desktop.opened.isEmpty() : printed.contains(line);
        },
        10000);
}

} // namespace

// The test functions share one engine, one player and one site, set up once, while each makes its
// own window. Counters and settings in the shared objects carry over from test to test, which is
// why tests compare with a count taken beforehand or clear the recorded calls first.
class tst_ArticleLinks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs a slot with its rows by name: wordLinks_data fills the table and wordLinks
    // runs once for each row. Rename both or neither.
    void wordLinks_data();
    void wordLinks();
    void pageLinkLooksUpItsWord();
    void relativeLinkOfTheWelcomePage();
    void webAndMailLinks_data();
    void webAndMailLinks();
    void pageScriptsCannotMoveThePage();
    void pageScriptsAreNotFollowedAfterInput_data();
    void pageScriptsAreNotFollowedAfterInput();
    void framesFollowTheUsersClicksOnly_data();
    void framesFollowTheUsersClicksOnly();
    void picturesOpenThroughTemporaryFiles();
    void resourcesThatAreNoMedia_data();
    void resourcesThatAreNoMedia();
    void resourceNamesShowAsTheyAre_data();
    void resourceNamesShowAsTheyAre();
    void missingResources_data();
    void missingResources();
    void soundsOfTheGroup_data();
    void soundsOfTheGroup();
    void soundsThatFail_data();
    void soundsThatFail();
    void closingTheViewEndsItsPlayer();
    void pronunciationOfTheActiveArticle();
    void pageWithoutSounds();
    void cleanupTestCase();

private:
    // Windows are built on this engine and are locals of their tests, so they are gone before
    // cleanupTestCase resets it.
    std::unique_ptr<Engine> engine;
    std::unique_ptr<TestSupport::StubPlayer> player;
    // It listens from construction on, so initTestCase can write its port into the framed article.
    FramedSite site;
    PageDictionary* dictionary(int n) {
        // The cast is not checked: n has to be one of the numbers 1 to 4 added in initTestCase.
        // The engine keeps the ownership.
        return static_cast<PageDictionary*>(engine->dictionary(n).get());
    }
    // A window showing `word` in `group` with the keyboard focus.
    std::unique_ptr<Window> windowWith(QString const& word, unsigned group) {
        // The result is null if the window gets no focus or the page does not show, so each caller
        // verifies it before use. QVERIFY cannot stand in here, as it leaves the function with a
        // plain return and this one returns a value.
        auto window = std::make_unique<Window>(*engine);
        // The focus matters because xdotool sends its keys to whichever window has it.
        if (!window->focus() || !window->show(word, group))
            return {};
        return window;
    }
};

void tst_ArticleLinks::initTestCase() {
    // A skip in initTestCase skips the test functions too. The engine and the player then stay
    // null, which the reset in cleanupTestCase tolerates.
    if (!TestSupport::haveProgram("xdotool"))
        QSKIP("xdotool is not installed");
    engine = std::make_unique<Engine>();
    player = std::make_unique<TestSupport::StubPlayer>();
    engine->cfg.preferences.audioPlaybackProgram = player->program();
    for (int n = 1; n <= 4; ++n)
        engine->add(n, "Dictionary " + std::to_string(n));

    PageDictionary& first = *dictionary(1);
    first.articles[L"links"] = links;
    // Three kinds of move, to the web, to a word and to a lookup page, at 100, 300 and 500 ms. A
    // dropped move leaves the page in place, so the next timer still fires;
    // pageScriptsCannotMoveThePage counts three messages and waits long enough for the last.
    first.articles[L"auto"] =
        "<p>moves by itself</p><script>"
        "setTimeout(function () { location.href = 'http://127.0.0.1:9/auto'; }, 100);"
        "setTimeout(function () { location.href = 'bword:auto'; }, 300);"
        "setTimeout(function () { location.href = 'lxlookup://localhost/?word=x&group=3'; }, 500);"
        "</script>";
    // Scripts that move the page right after the user's input, to elsewhere
    // or through a link of their own.
    first.articles[L"lure"] =
        "<p id=\"text\">Some text to click on.</p>"
        "<p><a id=\"real\" href=\"http://127.0.0.1:9/real\">real</a></p>"
        "<p><a id=\"bword\" href=\"bword://lured\">lured</a></p>"
        "<script>"
        "document.addEventListener('keydown', function (event) {"
        "  if (event.key === 'ArrowDown') location.href = 'http://127.0.0.1:9/after-key';"
        "  if (event.key === 'End') document.getElementById('real').click();"
        "  if (event.key === 'Home')"
        "    document.getElementById('bword').dispatchEvent("
        "        new MouseEvent('click', {bubbles: true, cancelable: true}));"
        "});"
        "document.getElementById('text').addEventListener('click', function () {"
        "  location.href = 'http://127.0.0.1:9/after-click';"
        "});"
        "</script>";
    // Without a border the frame's rectangle starts exactly where the site's page does, so a click
    // position can be computed from the rectangle. The test finds the frame by this id.
    first.articles[L"framed"] =
        "<iframe id=\"lxexpandframe-site\" src=\"" + site.url() +
        "\" style=\"display: block; width: 400px; height: 100px; border: 0\"></iframe>";
    // The endings a and b make the two pictures differ, so a test can tell whose bytes reached the
    // temporary file.
    first.resources["pics/a.png"] = png + " a";
    first.resources["pics/b.png"] = png + " b";
    first.resources["notes.txt"] = "plain notes";
    first.resources["evil.desktop"] = png + " disguised";
    // The key is the decoded name, since that is what the link asks for once its percent signs are
    // resolved. The content is no picture, so opening it leads to the question.
    first.resources[markedUpShown.toStdString()] = "[Desktop Entry]\n";

    // Besides the plain links the article gets a sound through addAudioLink. That one is its
    // pronunciation: the test expects two.wav although the link to a.wav stands earlier in the
    // article. The address is passed with its quotation marks.
    dictionary(2)->articles[L"sounds"] =
        soundLinks + addAudioLink("\"lxau://" + idOf(2) + "/two.wav\"", idOf(2));
    dictionary(3)->articles[L"sounds"] =
        "<p>three</p>" + addAudioLink("\"lxau://" + idOf(3) + "/three.wav\"", idOf(3));
    dictionary(2)->resources = {{"a.wav", "RIFF two a"}, {"two.wav", "RIFF two"}};
    // Both dictionaries have an a.wav, but with different bytes, so the contents that reach the
    // player show which one answered.
    dictionary(3)->resources = {
        {"a.wav", "RIFF three a"}, {"b.wav", "RIFF three b"}, {"three.wav", "RIFF three"}};
    // Answers for these names wait until a test calls answerHeld. For b.wav data then arrives;
    // d.wav is missing from the resources above, so its late answer is empty.
    dictionary(3)->held = {"b.wav", "d.wav"};
    dictionary(4)->resources = {{"e.wav", "RIFF four e"}};
    dictionary(4)->articles[L"sounds"] = soundLinks;

    // The order of the dictionaries in a group counts: in Sounds, 2 comes before 3 and wins for
    // a.wav. All is given 4 and 2 here, without 3, so a test can check that 3 is not asked.
    engine->groups.push_back(makeGroup(animals, "Animals", "", engine->pick({1, 2, 3})));
    engine->groups.push_back(makeGroup(sounds, "Sounds", "", engine->pick({2, 3})));
    engine->groups.push_back(makeGroup(Instances::allGroupId, "All", "", engine->pick({4, 2})));
}

void tst_ArticleLinks::cleanupTestCase() {
    engine.reset();
}

// The id names a link of the links article, and the word is what the window must show after the
// click.
void tst_ArticleLinks::wordLinks_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("word");
    QTest::newRow("a word") << "w-cat"
                            << "cat";
    QTest::newRow("words with a blank") << "w-pear"
                                        << "Pear Tree";
    // URL parsers turn a host into lower case, so a word taken from the parsed host would arrive
    // as london.
    QTest::newRow("a capital") << "w-london"
                               << "London";
    // Read as an ordinary address, the sign would start a fragment and be lost from the word. The
    // question mark and the slash below would likewise start a query and a path.
    QTest::newRow("a number sign") << "w-csharp"
                                   << "C#";
    QTest::newRow("a question mark") << "w-what"
                                     << "what?";
    QTest::newRow("a slash") << "w-slash"
                             << "a/b";
    QTest::newRow("a letter beyond ASCII") << "w-strasse"
                                           << "Straße";
    QTest::newRow("Cyrillic") << "w-cyrillic"
                              << "кот";
    // The address holds xn--strae-oqa, the ASCII form of a host with a letter beyond ASCII, and
    // the lookup has to be for the word it encodes.
    QTest::newRow("a host in ASCII form") << "w-ace"
                                          << "straße";
    QTest::newRow("percent-encoded") << "w-percent"
                                     << "café";
    // The article has &amp;amp; in its markup form, which the page's parser turns back into a
    // single sign before the link is followed.
    QTest::newRow("an ampersand") << "w-amp"
                                  << "salt & pepper";
}

// The word looked up is the link's, in the group of the page, and the new
// page opens at the dictionary whose article held the link.
void tst_ArticleLinks::wordLinks() {
    QFETCH(QString, id);
    QFETCH(QString, word);
    auto window = windowWith("links", animals);
    QVERIFY(window);
    // The spy is made after the first page has loaded and before the click, so what it sees is the
    // load the click causes.
    QSignalSpy loaded(window->view, &ArticleView::pageLoaded);
    QVERIFY(window->click(id));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(window->word(), word);
    QCOMPARE(window->group(), animals);
    // The fragment names the article to open at. The links article belongs to dictionary 1, hence
    // its id.
    QCOMPARE(window->page()->url().fragment(), articleId(1));
}

void tst_ArticleLinks::pageLinkLooksUpItsWord() {
    auto window = windowWith("links", animals);
    QVERIFY(window);
    QSignalSpy loaded(window->view, &ArticleView::pageLoaded);
    // The link carries the word as its path, dog, and names no group, yet the lookup must stay in
    // the group of the page.
    QVERIFY(window->click("lx-dog"));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(window->word(), "dog");
    QCOMPARE(window->group(), animals);
}

void tst_ArticleLinks::relativeLinkOfTheWelcomePage() {
    auto window = windowWith("Welcome!", Instances::helpGroupId);
    QVERIFY(window);
    // Clicks go by element id, so the script gives the link one. The selector compares the
    // attribute as written in the page, not the resolved address, so it depends on the exact
    // wording of the welcome page.
    window->evaluate("document.querySelector('a[href=\"Working with popup\"]').id = 'popup-help'");
    QSignalSpy loaded(window->view, &ArticleView::pageLoaded);
    QVERIFY(window->click("popup-help"));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(window->word(), "Working with popup");
    QCOMPARE(window->group(), Instances::helpGroupId);
    QCOMPARE(window->view->getTitle(), "Working with popup");
}

// An empty second column means that the click must have no effect, neither on the desktop nor on
// the page.
void tst_ArticleLinks::webAndMailLinks_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("opened");
    QTest::newRow("http") << "http"
                          << "http://127.0.0.1:9/page";
    QTest::newRow("https") << "https"
                           << "https://127.0.0.1:9/page";
    QTest::newRow("ftp") << "ftp"
                         << "ftp://127.0.0.1:9/file";
    QTest::newRow("mailto") << "mailto"
                            << "mailto:someone@example.org";
    // In the DOM the href of an SVG link is an object and not a string as in HTML, which makes it
    // a case of its own.
    QTest::newRow("an SVG link") << "svg"
                                 << "http://127.0.0.1:9/svg";
    // The id is that of the picture. Its map has one area, 120 by 30 like the picture itself, so a
    // click anywhere on the picture lands in it.
    QTest::newRow("an area of a picture") << "area-image"
                                          << "http://127.0.0.1:9/area";
    QTest::newRow("file does nothing") << "file"
                                       << "";
    QTest::newRow("data does nothing") << "data"
                                       << "";
}

void tst_ArticleLinks::webAndMailLinks() {
    QFETCH(QString, id);
    QFETCH(QString, opened);
    Desktop desktop;
    auto window = windowWith("links", animals);
    QVERIFY(window);
    QSignalSpy loaded(window->view, &ArticleView::pageLoaded);
    QVERIFY(window->click(id));
    if (opened.isEmpty()) {
        // Nothing announces that a link was ignored, so the test gives an unwanted opening half a
        // second to turn up.
        QTest::qWait(500);
        QVERIFY(desktop.opened.isEmpty());
    } else {
        QTRY_COMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened.first(), QUrl(opened));
    }
    // Whether opened or ignored, the link must leave the article page where it is.
    QVERIFY(loaded.isEmpty());
    QCOMPARE(window->word(), "links");
}

// Moves of the page that no click asked for are dropped.
void tst_ArticleLinks::pageScriptsCannotMoveThePage() {
    Desktop desktop;
    // The window is made directly and not through windowWith, as this test gives no input and
    // needs no focus.
    auto window = std::make_unique<Window>(*engine);
    // The capture starts before the page is shown, because the first timer fires 100 ms after its
    // script runs and its message would otherwise be missed.
    TestSupport::OutputCapture output(stdout);
    QVERIFY(window->show("auto", animals));
    QSignalSpy loaded(window->view, &ArticleView::pageLoaded);
    QTest::qWait(1000);
    QByteArray const printed = output.text();
    QCOMPARE(printed.count("ignored a move of the page without input"), 3);
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(loaded.isEmpty());
    QCOMPARE(window->word(), "auto");
}

// In each row either `ignored` or `opened` is filled, not both: decisionComes waits for the
// printed message if `ignored` is given and for the desktop otherwise.
void tst_ArticleLinks::pageScriptsAreNotFollowedAfterInput_data() {
    QTest::addColumn<QString>("input");   // "key:" or "click:" and a key or an element
    QTest::addColumn<QString>("ignored"); // the move that is dropped, or empty
    QTest::addColumn<QString>("opened");  // what the desktop opens, or empty
    QTest::newRow("a scroll key") << "key:Down"
                                  << "http://127.0.0.1:9/after-key"
                                  << "";
    QTest::newRow("a click on text") << "click:text"
                                     << "http://127.0.0.1:9/after-click"
                                     << "";
    // Here and in the next row the script makes the click itself, once with click() and once with
    // a made-up mouse event. The addresses are those of real links, so the address alone cannot
    // decide the matter.
    QTest::newRow("a key, and the script clicks a link") << "key:End"
                                                         << "http://127.0.0.1:9/real"
                                                         << "";
    QTest::newRow("a key, and the script clicks a word link") << "key:Home"
                                                              << "bword://lured"
                                                              << "";
    QTest::newRow("the user clicks the link") << "click:real"
                                              << ""
                                              << "http://127.0.0.1:9/real";
}

// Only a link the user clicks is followed; a page script that moves the
// page just after a key or a click elsewhere is not.
void tst_ArticleLinks::pageScriptsAreNotFollowedAfterInput() {
    QFETCH(QString, input);
    QFETCH(QString, ignored);
    QFETCH(QString, opened);
    Desktop desktop;
    auto window = windowWith("lure", animals);
    QVERIFY(window);
    QSignalSpy loaded(window->view, &ArticleView::pageLoaded);
    // All after the first colon: click:text gives text, key:Down gives Down.
    QString const what = input.section(':', 1);
    bool decided = false;
    QByteArray printed;
    {
        // The capture ends with this block, before the checks below, because Qt Test reports to
        // the same stdout. The outcome is carried out in `decided` and `printed`.
        TestSupport::OutputCapture output(stdout);
        bool const given =
            input.startsWith("key:") ? TestSupport::xdotool({"key", what}) : window->click(what);
        decided = given && decisionComes(desktop, ignored, output, printed);
    }
    QVERIFY2(decided, printed.constData());
    // This looks at the desktop in both kinds of row, so a move that was reported as ignored and
    // still opened something fails.
    QCOMPARE(desktop.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QVERIFY(loaded.isEmpty());
    QCOMPARE(window->word(), "lure");
}

// The height picks the target in the frame: 20 is on its link, 60 on its text.
void tst_ArticleLinks::framesFollowTheUsersClicksOnly_data() {
    QTest::addColumn<int>("y");           // of the click in the frame
    QTest::addColumn<QString>("key");     // pressed after it, or empty
    QTest::addColumn<QString>("ignored"); // the move that is dropped, or empty
    QTest::addColumn<QString>("opened");  // what the desktop opens, or empty
    QTest::newRow("the frame's link") << 20 << ""
                                      << ""
                                      << "http://127.0.0.1:9/from-frame";
    QTest::newRow("a click on the frame's text, then a key the frame's script takes")
        << 60 << "Down"
        << "http://127.0.0.1:9/frame-after-key"
        << "";
}

// A web site's frame has no script of the view: its links are followed
// when the user clicks them, its own moves are not.
void tst_ArticleLinks::framesFollowTheUsersClicksOnly() {
    QFETCH(int, y);
    QFETCH(QString, key);
    QFETCH(QString, ignored);
    QFETCH(QString, opened);
    Desktop desktop;
    auto window = windowWith("framed", animals);
    QVERIFY(window);
    QString const frame = "document.getElementById('lxexpandframe-site')";
    // The site's page has loaded in the frame.
    QTRY_VERIFY(window->evaluate(frame + ".contentWindow.length === 0").toBool());
    // The corner is measured in the view's own page, which holds the frame element; the site's
    // page is of another origin and is not asked.
    QVariantList const box =
        window
            ->evaluate("(function () { var r = " + frame +
                       ".getBoundingClientRect(); return [r.left, r.top]; })()")
            .toList();
    // A script that fails gives no list of two, and the indexing below would then run past its
    // end.
    QCOMPARE(box.size(), 2);
    // With the frame's corner at 8, 50 and y 60, the point is 28, 110 in the web view, which is
    // then turned into the screen position xdotool needs.
    QPoint const at =
        window->webView()->mapToGlobal(QPoint(box[0].toInt() + 20, box[1].toInt() + y));

    bool decided = false;
    QByteArray printed;
    {
        TestSupport::OutputCapture output(stdout);
        // As a hand does: onto the spot first, then the click.
        bool given =
            TestSupport::xdotool({"mousemove", QString::number(at.x() - 5), QString::number(at.y()),
                                  "sleep", "0.3", "mousemove", QString::number(at.x()),
                                  QString::number(at.y()), "sleep", "0.3", "click", "1"});
        // The key follows the click, which has put the focus into the frame; that way the site's
        // own key listener gets it. A failed click skips the key.
        if (!key.isEmpty())
            given = given && TestSupport::xdotool({"key", key});
        decided = given && decisionComes(desktop, ignored, output, printed);
    }
    QVERIFY2(decided, printed.constData());
    QCOMPARE(desktop.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QCOMPARE(window->word(), "framed");
}

void tst_ArticleLinks::picturesOpenThroughTemporaryFiles() {
    Desktop desktop;
    auto window = windowWith("links", animals);
    QVERIFY(window);
    // The temporary directory is shared, and files of the same pattern may already lie there, so
    // the end is compared with this list and not with an empty one.
    QStringList const before = temporaryFiles("a.png") + temporaryFiles("b.png");

    QVERIFY(window->click("pic-a"));
    QTRY_COMPARE(desktop.opened.size(), 1);
    QString const first = desktop.opened.first().toLocalFile();
    QFileInfo const firstFile(first);
    QCOMPARE(firstFile.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // The resource is pics/a.png, and just its last part appears in the name, after six characters
    // that make the file unique.
    QVERIFY(QRegularExpression("^[A-Za-z0-9]{6}-a\\.png$").match(firstFile.fileName()).hasMatch());
    QFile file(first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().toStdString(), png + " a");
    // Closed before the next click, since some systems do not remove a file that is still open.
    file.close();

    // The next picture replaces the first one's file.
    QVERIFY(window->click("pic-b"));
    QTRY_COMPARE(desktop.opened.size(), 2);
    QString const second = desktop.opened.last().toLocalFile();
    QVERIFY(second.endsWith("-b.png"));
    QVERIFY(!QFile::exists(first));
    QVERIFY(QFile::exists(second));

    // And the view's end removes the last.
    window.reset();
    // There is no waiting here: the file has to be gone by the time the window's destructor
    // returns.
    QVERIFY(!QFile::exists(second));
    QCOMPARE(temporaryFiles("a.png") + temporaryFiles("b.png"), before);
}

// `agree` is the answer a question would get, `asked` whether one must appear, and `suffix` the
// end of the opened file's name, empty if nothing may be opened.
void tst_ArticleLinks::resourcesThatAreNoMedia_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("text, declined") << "text" << false << true << "";
    QTest::newRow("text, agreed") << "text" << true << true << "-notes.txt";
    // The name claims to be a desktop entry but the bytes are those of a picture. It opens without
    // a question, with .png added after the whole name, so the desktop goes by that ending. The
    // answer No shows that it was not consulted.
    QTest::newRow("a picture named as something else")
        << "disguised" << false << false << "-evil.desktop.png";
}

// The desktop opens a file by its name: only pictures, sounds, videos and
// PDF files go there unasked, and under a name that says what they are.
void tst_ArticleLinks::resourcesThatAreNoMedia() {
    QFETCH(QString, id);
    QFETCH(bool, agree);
    QFETCH(bool, asked);
    QFETCH(QString, suffix);
    Desktop desktop;
    auto window = windowWith("links", animals);
    QVERIFY(window);
    MessageBoxes& boxes = window->boxes;
    // The answer is laid down before the click, because the box is answered without a user.
    boxes.answer = agree ? QMessageBox::Yes : QMessageBox::No;
    QVERIFY(window->click(id));
    if (suffix.isEmpty()) {
        QTRY_COMPARE(boxes.texts.size(), 1);
        // An opening in spite of No would follow the box, so the test waits a little after it
        // before looking.
        QTest::qWait(200);
        QVERIFY(desktop.opened.isEmpty());
    } else {
        QTRY_COMPARE(desktop.opened.size(), 1);
        QVERIFY(desktop.opened.first().toLocalFile().endsWith(suffix));
    }
    // Checked in both branches: a picture that opened, but after a question, fails here.
    QCOMPARE(boxes.texts.size(), asked ? 1 : 0);
    if (asked)
        QVERIFY(boxes.texts.first().contains("is not a picture, sound, video or PDF file"));
}

// The last column counts the boxes: the question alone if declined, or the question and then the
// report of the failure if agreed.
void tst_ArticleLinks::resourceNamesShowAsTheyAre_data() {
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("desktopOpens");
    QTest::addColumn<int>("boxes");
    QTest::newRow("the question, declined") << false << true << 1;
    QTest::newRow("the failure after it") << true << false << 2;
}

// A resource's name comes from the dictionary: the question before it is
// opened, and the failure after it, show the name as it is, never as
// markup that hides the end of it.
void tst_ArticleLinks::resourceNamesShowAsTheyAre() {
    QFETCH(bool, agree);
    QFETCH(bool, desktopOpens);
    QFETCH(int, boxes);
    Desktop desktop;
    // A handler without the method: the desktop reports a failure.
    if (!desktopOpens) {
        QDesktopServices::setUrlHandler("file", &desktop, "refuse");
        // The expected warning is announced before it can occur. Qt Test also fails the function
        // if it does not come, which proves that the handler was really tried.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such method"));
    }
    auto window = windowWith("links", animals);
    QVERIFY(window);
    MessageBoxes& shown = window->boxes;
    shown.answer = agree ? QMessageBox::Yes : QMessageBox::No;
    QVERIFY(window->click("marked-up"));
    QTRY_COMPARE(shown.texts.size(), boxes);
    // One flag per box, saying that its text was shown as plain text. The round brackets matter:
    // they ask for `boxes` copies of true, such as true, true for 2, while braces would list two
    // elements.
    QCOMPARE(shown.plain, QList<bool>(boxes, true));
    for (QString const& text : shown.texts)
        QVERIFY2(text.contains(markedUpShown), qPrintable(text));
    QVERIFY(shown.texts.first().contains("is not a picture, sound, video or PDF file"));
    // The boxes are kept in the order they appeared, so the question is the first text and the
    // failure the last.
    if (boxes == 2)
        QVERIFY(shown.texts.last().startsWith("Failed to auto-open resource file"));
    QVERIFY(desktop.opened.isEmpty());
}

// The two rows fail for different reasons, one in the dictionary and one before any dictionary is
// found, but the user gets the same message.
void tst_ArticleLinks::missingResources_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("a name the dictionary lacks") << "missing";
    QTest::newRow("a dictionary that is not loaded") << "unloaded";
}

void tst_ArticleLinks::missingResources() {
    QFETCH(QString, id);
    Desktop desktop;
    auto window = windowWith("links", animals);
    QVERIFY(window);
    MessageBoxes& boxes = window->boxes;
    QVERIFY(window->click(id));
    // The whole list is compared, so the message has to be the single one shown.
    QTRY_COMPARE(boxes.texts, QStringList{"The referenced resource doesn't exist."});
    QVERIFY(desktop.opened.isEmpty());
}

// `unasked` is the number of a dictionary that must not be asked for the sound, with 0 for no such
// check.
void tst_ArticleLinks::soundsOfTheGroup_data() {
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("late");
    QTest::addColumn<QByteArray>("played");
    QTest::addColumn<int>("unasked");
    QTest::newRow("the first dictionary that has it at once")
        << sounds << "at-once" << false << QByteArray("RIFF two a") << 0;
    QTest::newRow("a dictionary that answers later")
        << sounds << "late" << true << QByteArray("RIFF three b") << 0;
    QTest::newRow("the group All")
        << Instances::allGroupId << "all" << false << QByteArray("RIFF four e") << 3;
    // The link names dictionary 2 as its host. Dictionary 3 is in the group and has an a.wav as
    // well, so the bytes played prove that the name was honoured.
    QTest::newRow("a sound of one dictionary")
        << animals << "sound-direct" << false << QByteArray("RIFF two a") << 0;
}

void tst_ArticleLinks::soundsOfTheGroup() {
    QFETCH(unsigned, group);
    QFETCH(QString, id);
    QFETCH(bool, late);
    QFETCH(QByteArray, played);
    QFETCH(int, unasked);
    auto window = windowWith(id == "sound-direct" ? "links" : "sounds", group);
    QVERIFY(window);
    // Calls recorded by earlier rows, or while the page was loading, would spoil the checks for
    // dictionaries that were not asked.
    for (int n = 1; n <= 4; ++n)
        dictionary(n)->resourceCalls.clear();
    // The stub's calls add up over the tests, so the increase is what counts.
    int const callsBefore = player->calls().size();

    QVERIFY(window->click(id));
    if (late) {
        // As long as dictionary 3 holds its answer back, nothing may be played; 300 ms is the time
        // allowed for a mistake to show.
        QTest::qWait(300);
        QCOMPARE(player->calls().size(), callsBefore);
        dictionary(3)->answerHeld();
    }
    QTRY_COMPARE(player->calls().size(), callsBefore + 1);
    // The record includes the file's contents, which the test could not reliably read itself: the
    // file is removed once it has been played.
    TestSupport::StubPlayer::Call const call = player->calls().last();
    QCOMPARE(call.argumentCount, 1);
    QCOMPARE(call.contents, played);
    QVERIFY(QFileInfo(call.argument).fileName().startsWith("lx-"));
    QVERIFY(call.argument.endsWith(".wav"));
    QTRY_VERIFY(!QFile::exists(call.argument));
    if (unasked)
        QVERIFY(dictionary(unasked)->resourceCalls.empty());
    // Dictionary 3 has the sound too, but 2 comes first and answers at once, so the search must
    // end before reaching 3.
    if (id == "at-once")
        QVERIFY(dictionary(3)->resourceCalls.empty());
}

// A playerSetting of - clears the playback program, and an empty one leaves the stub in place.
void tst_ArticleLinks::soundsThatFail_data() {
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("playerSetting");
    QTest::addColumn<QString>("message");
    QTest::newRow("nobody has it") << sounds << "nowhere"
                                   << ""
                                   << "The referenced resource doesn't exist.";
    // An answer that arrives later without data gives a different message from a sound that no
    // dictionary has.
    QTest::newRow("the late answer has nothing") << sounds << "late-nothing"
                                                 << ""
                                                 << "The referenced resource failed to download.";
    QTest::newRow("a group that does not exist") << 77u << "at-once"
                                                 << ""
                                                 << "The referenced resource doesn't exist.";
    QTest::newRow("no player")
        << sounds << "at-once"
        << "-"
        << "Failed to run a player to play sound file: Couldn't run external viewer: ";
}

void tst_ArticleLinks::soundsThatFail() {
    QFETCH(unsigned, group);
    QFETCH(QString, id);
    QFETCH(QString, playerSetting);
    QFETCH(QString, message);
    if (playerSetting == "-")
        engine->cfg.preferences.audioPlaybackProgram.clear();
    auto window = windowWith("sounds", group);
    QVERIFY(window);
    for (int n = 1; n <= 4; ++n)
        dictionary(n)->resourceCalls.clear();
    int const callsBefore = player->calls().size();
    MessageBoxes& boxes = window->boxes;

    QVERIFY(window->click(id));
    // No message may come before the answer does, as the sound might still be found.
    if (id == "late-nothing") {
        QTest::qWait(300);
        QVERIFY(boxes.texts.isEmpty());
        dictionary(3)->answerHeld();
    }
    QTRY_COMPARE(boxes.texts, QStringList{message});
    QCOMPARE(player->calls().size(), callsBefore);
    // An unknown group must not fall back on other dictionaries, so none of the four may have been
    // asked.
    if (group == 77u)
        for (int n = 1; n <= 4; ++n)
            QVERIFY(dictionary(n)->resourceCalls.empty());
    engine->cfg.preferences.audioPlaybackProgram = player->program();
}

void tst_ArticleLinks::closingTheViewEndsItsPlayer() {
    auto window = windowWith("sounds", sounds);
    QVERIFY(window);
    // Holding comes before the click: the stub then keeps running, and the sound file has to stay
    // for as long as it does.
    player->hold();
    int const callsBefore = player->calls().size();
    QVERIFY(window->click("at-once"));
    QTRY_COMPARE(player->calls().size(), callsBefore + 1);
    QString const file = player->calls().last().argument;
    QVERIFY(QFile::exists(file));
    window.reset();
    // The file must be gone as soon as the window is, although the player has not been released
    // and did not finish by itself.
    QVERIFY(!QFile::exists(file));
    // The stub is shared, so it is released for the tests that follow.
    player->release();
}

// The pronunciation is the active article's first sound, else the page's.
void tst_ArticleLinks::pronunciationOfTheActiveArticle() {
    auto window = windowWith("sounds", sounds);
    QVERIFY(window);
    QVERIFY(window->view->hasSound());
    int const callsBefore = player->calls().size();
    // No article has been chosen yet, so the sound is that of dictionary 2, the first in the
    // group.
    window->view->playSound();
    QTRY_COMPARE(player->calls().size(), callsBefore + 1);
    // The exact bytes matter: RIFF two is two.wav, while RIFF two a would be the plain link's
    // a.wav.
    QCOMPARE(player->calls().last().contents, QByteArray("RIFF two"));

    window->view->setCurrentArticle(articleId(3), false);
    window->view->playSound();
    QTRY_COMPARE(player->calls().size(), callsBefore + 2);
    QCOMPARE(player->calls().last().contents, QByteArray("RIFF three"));
}

void tst_ArticleLinks::pageWithoutSounds() {
    auto window = windowWith("links", animals);
    QVERIFY(window);
    // The page does hold a link to a sound, sound-direct, but a plain link does not count as a
    // pronunciation.
    QVERIFY(!window->view->hasSound());
    int const callsBefore = player->calls().size();
    MessageBoxes& boxes = window->boxes;
    // Asking for a sound on such a page is allowed and does nothing: no player starts and no
    // message appears.
    window->view->playSound();
    QTest::qWait(300);
    QCOMPARE(player->calls().size(), callsBefore);
    QVERIFY(boxes.texts.isEmpty());
}

// The class with Q_OBJECT is defined in a source file and not in a header, so its generated moc
// code is included below, where the class is fully known.
LEXMORA_VIEW_TEST_MAIN(tst_ArticleLinks)
#include "tst_articlelinks.moc"
