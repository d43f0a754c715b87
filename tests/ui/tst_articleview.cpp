// The article view's pages: what it loads, the active article and its
// memory in the history, moving between articles, the typing hand-off, the
// pasted word, the group's icon and the frames of web sites. Pages come from
// the real page maker and manager through the web engine, on a display of
// the test's own, driven with xdotool and xclip.

#include "dictionary/audiolink.h"
#include "support/outputcapture.h"
#include "viewfixture.h"

#include <QClipboard>
#include <QCursor>
#include <QHostAddress>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using namespace ViewTest;

namespace {

// An article of dictionary n on `word`: a paragraph and some height, so
// that moving between articles scrolls.
std::string article(int n, std::string const& word) {
    // article(2, "cat") gives the id "cat-2" and the text "cat in dictionary 2". Other tests rely
    // on both: one clicks the element by its id, another looks for the text in the page's markup.
    return "<p id=\"" + word + "-" + std::to_string(n) + "\">" + word + " in dictionary " +
           std::to_string(n) + "</p><div style=\"height: 700px\"></div>";
}

// Notes the synthetic mouse moves that the view sends its web view.
class MouseMoves : public QObject {
public:
    // Grows for as long as the filter is installed. The tests expect 1 for a page with site frames
    // and 0 for a page without them.
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // An event from the window system is spontaneous, so the real pointer is not counted, only
        // a move that the program itself sends to the corner (0, 0). The type is tested first
        // because the cast holds for mouse events only.
        if (event->type() == QEvent::MouseMove && !event->spontaneous() &&
            static_cast<QMouseEvent*>(event)->position() == QPointF(0, 0))
            ++count;
        // False passes the event on, so the watched widget behaves as if nobody were counting.
        return false;
    }
};

// A web site on 127.0.0.1 whose pages are blocks of a given height.
class WebSite : public QObject {
public:
    WebSite() {
        // Port 0 lets the system pick a free port, so runs side by side do not collide. url()
        // reads the chosen port back.
        server.listen(QHostAddress::LocalHost, 0);
        // Takes waiting connections until none is left, so several that arrive together are served
        // on one signal.
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    // The height travels in the path: "GET /345 HTTP/1.1" split at the blanks has
                    // "/345" at index 1, and without its slash that is 345. A path that is no
                    // number gives 0, thus a block without height.
                    QByteArray const request = socket->readAll();
                    // "GET /HEIGHT HTTP/1.1"
                    int const height = request.split(' ').value(1).mid(1).toInt();
                    // With no body margin, the document is exactly as high as its block, so a
                    // frame fitted to its content can be compared with the number in its address.
                    QByteArray const body =
                        "<html><body style=\"margin: 0\"><div style=\"height: " +
                        QByteArray::number(height) +
                        "px; background: #cde\">site</div></body></html>";
                    socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the written bytes have gone out, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                });
                // The socket is a child of the server and would otherwise stay until the server
                // goes. It is the sender of this signal, so it is deleted later rather than inside
                // its own call.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // The port is known only once the constructor has started listening, so a page that embeds
    // this address has to be written after the site exists.
    QString url(int height) const {
        return QString("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(height);
    }

private:
    QTcpServer server;
};

// initTestCase makes groups with these ids, and they show up in page addresses: a page of this
// group ends in "group=3".
unsigned const animals = 3; // four dictionaries, with a flag
unsigned const plain = 5;   // two dictionaries, no flag
unsigned const single = 6;  // one dictionary

} // namespace

// Tests that show pages open a window of their own over one shared engine. A change to the
// engine's dictionaries or groups therefore outlasts the test that makes it, and has to be undone
// there if later pages could meet it.
class tst_ArticleView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newViewShowsTheEmptyPage();
    void definitionUrls_data();
    void definitionUrls();
    void groupOfPageUrls_data();
    void groupOfPageUrls();
    void showingAWordLoadsItsPage();
    void scrollTargetBecomesTheActiveArticle();
    void movingBetweenArticles_data();
    void movingBetweenArticles();
    void historyRestoresTheActiveArticle();
    void typing_data();
    void typing();
    void pastedWordIsLookedUp();
    void iconOfTheGroup_data();
    void iconOfTheGroup();
    void failedLoadStillEnds();
    void markupZoomAndPrinting();
    void webSiteFramesAreSizedAndShown();
    void pageWithoutFramesGetsNoMouseMove();
    void pageShownWhileAnotherLoadsKnowsItsState();
    void cleanupTestCase();

private:
    // Made in initTestCase and released in cleanupTestCase; it stays null when the run is skipped.
    std::unique_ptr<Engine> engine;
    // Has to keep listening while the tests run, because its addresses are written into the
    // article "frames".
    std::unique_ptr<WebSite> site;
    // Also takes the printed PDF. The directory is removed together with the test object.
    QTemporaryDir screenshots;
};

void tst_ArticleView::initTestCase() {
    // A skip in initTestCase skips the test functions as well, so none of them meets the null
    // engine.
    if (!TestSupport::haveProgram("xdotool"))
        QSKIP("xdotool is not installed");
    engine = std::make_unique<Engine>();
    // Comes before the articles below, which put the site's port into their text.
    site = std::make_unique<WebSite>();
    // The four dictionaries have both words, so a page of "cat" or "dog" has as many articles as
    // its group has dictionaries: four, two or one.
    for (int n = 1; n <= 4; ++n) {
        PageDictionary& dictionary = engine->add(n, "Dictionary " + std::to_string(n));
        dictionary.articles[L"cat"] = article(n, "cat");
        dictionary.articles[L"dog"] = article(n, "dog");
    }
    // The engine hands out the base type; the cast holds because the loop above added this
    // dictionary as a PageDictionary.
    auto& first = static_cast<PageDictionary&>(*engine->dictionary(1));
    // The page logs the key presses that reach it. Pressing Ctrl+A leaves "ctrl+Control,ctrl+a,",
    // since the Control key is a press of its own and already counts as held down during it.
    first.articles[L"typing"] =
        "<p id=\"keys\">keys</p><script>window.keysSeen = '';"
        "document.addEventListener('keydown', function (e) {"
        " window.keysSeen += (e.ctrlKey ? 'ctrl+' : '') + e.key + ','; });</script>";
    // Both frames start hidden and without a height, so a visible frame of the right size has to
    // be the view's work. The two heights differ so that one frame's size cannot pass for the
    // other's.
    first.articles[L"frames"] = "<p>Two sites:</p><iframe id=\"lxexpandframe-a\" src=\"" +
                                site->url(345).toStdString() +
                                "\" scrolling=\"no\" frameborder=\"0\" style=\"overflow:visible; "
                                "width:100%; display:none;\"></iframe><iframe "
                                "id=\"lxexpandframe-b\" src=\"" +
                                site->url(512).toStdString() +
                                "\" scrolling=\"no\" frameborder=\"0\" style=\"overflow:visible; "
                                "width:100%; display:none;\"></iframe><p>end</p>";

    engine->groups.push_back(makeGroup(animals, "Animals", "gb.png", engine->pick({1, 2, 3, 4})));
    engine->groups.push_back(makeGroup(plain, "Plain", "", engine->pick({1, 2})));
    engine->groups.push_back(makeGroup(single, "Single", "de.png", engine->pick({1})));
}

// Does nothing when the run was skipped, as the pointer is then still null.
void tst_ArticleView::cleanupTestCase() {
    engine.reset();
}

void tst_ArticleView::newViewShowsTheEmptyPage() {
    Window window(*engine);
    // The empty page loads after the window is made, so its title is waited for before the rest is
    // checked.
    QTRY_COMPARE(window.view->getTitle(), "(untitled)");
    QVERIFY(!window.view->findChild<QFrame*>("searchFrame")->isVisible());
    QVERIFY(window.view->getArticlesList().isEmpty());
    QVERIFY(window.view->getCurrentArticle().isEmpty());
    QVERIFY(!window.view->hasSound());
    QCOMPARE(ArticleView::getGroup(window.page()->url()), 0u);
}

// An empty expected address means that its exact spelling is not compared; such a row checks only
// that word, group and fragment can be read back.
void tst_ArticleView::definitionUrls_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<QString>("scrollTo");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cat") << "cat" << 3u << ""
                         << "lxlookup://localhost?word=cat&group=3";
    QTest::newRow("cat at an article")
        << "cat" << 3u << articleId(2) << "lxlookup://localhost?word=cat&group=3#" + articleId(2);
    // The ids of All and help are the two highest values of a 32-bit unsigned number, so a group
    // read as a signed int would fail these rows.
    QTest::newRow("All") << "cat" << Instances::allGroupId << ""
                         << "lxlookup://localhost?word=cat&group=4294967294";
    QTest::newRow("help") << "Welcome!" << Instances::helpGroupId << ""
                          << "lxlookup://localhost?word=Welcome!&group=4294967295";
    // Mostly words with characters that mean something in an address, such as &, =, #, %, + and /,
    // then letters outside ASCII and a word whose outer blanks must survive.
    for (char const* word :
         {"Pear Tree", "C++", "a&b=c", "50%", "C#", "what?", "a/b", "Straße", "кот", " padded "})
        QTest::newRow(word) << QString(word) << 7u << ""
                            << "";
}

// The URL carries the word exactly, however it is spelt.
void tst_ArticleView::definitionUrls() {
    QFETCH(QString, word);
    QFETCH(unsigned, group);
    QFETCH(QString, scrollTo);
    QFETCH(QString, expected);
    QUrl const url = ArticleView::makeDefinitionUrl(word, group, scrollTo);
    if (!expected.isEmpty())
        QCOMPARE(url.toString(), expected);
    QUrlQuery const query(url);
    // An unescaped "a&b=c" would split into word=a and b=c, giving three items with the group
    // instead of two.
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
    QCOMPARE(query.queryItemValue("word", QUrl::FullyDecoded), word);
    QCOMPARE(ArticleView::getGroup(url), group);
    // Also guards the word: a bare # in "C#" would end the query there and turn the rest into a
    // fragment.
    QCOMPARE(url.fragment(), scrollTo);
}

void tst_ArticleView::groupOfPageUrls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<unsigned>("group");
    QTest::newRow("a page") << "lxlookup://localhost?word=cat&group=3" << 3u;
    QTest::newRow("All") << "lxlookup://localhost/?word=cat&group=4294967294"
                         << Instances::allGroupId;
    // 0 stands for no group, and the rows below get it too: for a group that is no number, for the
    // empty page, and for a foreign scheme even though its query says group=3.
    QTest::newRow("no group") << "lxlookup://localhost?word=cat" << 0u;
    QTest::newRow("a group that is no number") << "lxlookup://localhost?word=cat&group=abc" << 0u;
    QTest::newRow("the empty page") << "lxlookup://localhost?blank=1" << 0u;
    QTest::newRow("another scheme") << "http://localhost?word=cat&group=3" << 0u;
}

void tst_ArticleView::groupOfPageUrls() {
    QFETCH(QString, url);
    QFETCH(unsigned, group);
    QCOMPARE(ArticleView::getGroup(QUrl(url)), group);
}

void tst_ArticleView::showingAWordLoadsItsPage() {
    Window window(*engine);
    QVERIFY(window.focus());
    // Connected before the load starts, so that the titles sent on the way are recorded as well as
    // the last one.
    QSignalSpy titles(window.view, &ArticleView::titleChanged);
    QVERIFY(window.show("cat", animals));

    QUrlQuery const query(window.page()->url());
    QCOMPARE(query.queryItems(QUrl::FullyDecoded),
             (QList<std::pair<QString, QString>>{{"word", "cat"}, {"group", "3"}}));
    // Without a scroll target the address has no fragment, yet the first article still becomes the
    // active one, as checked below.
    QVERIFY(!window.page()->url().hasFragment());
    QCOMPARE(window.view->getTitle(), "cat");
    QVERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).value<ArticleView*>(), window.view);
    QCOMPARE(titles.last().at(1).toString(), "cat");
    // Before the page has given its title, the web engine names it by its
    // address; the view never passes that on as the page's title.
    for (QList<QVariant> const& title : titles)
        QVERIFY2(!title.at(1).toString().contains("://"), qPrintable(title.at(1).toString()));
    // The articles are listed in the order of the group's dictionaries.
    QCOMPARE(window.view->getArticlesList(),
             (QStringList{QString::fromStdString(idOf(1)), QString::fromStdString(idOf(2)),
                          QString::fromStdString(idOf(3)), QString::fromStdString(idOf(4))}));
    QCOMPARE(window.view->getCurrentArticle(), articleId(1));
    // The attribute is set while a widget has a cursor of its own, so its absence shows that the
    // wait cursor has been taken away.
    QVERIFY(!window.webView()->testAttribute(Qt::WA_SetCursor));

    // The page is laid out in the whole view before it is photographed.
    QTRY_VERIFY(window.evaluate("window.innerWidth").toInt() > 700);
    QVERIFY(TestSupport::screenshot(window.widget.winId(), screenshots.filePath("cat.png")));
}

void tst_ArticleView::scrollTargetBecomesTheActiveArticle() {
    Window window(*engine);
    QVERIFY(window.show("cat", animals, articleId(3)));
    QCOMPARE(window.page()->url().fragment(), articleId(3));
    QCOMPARE(window.view->getCurrentArticle(), articleId(3));
    // The view's answer is checked at once, but the page's script may get there a little later, so
    // its variable is polled.
    QTRY_COMPARE(window.evaluate("lxCurrentArticle").toString(), articleId(3));
    QCOMPARE(window.evaluate(QString("document.getElementById('%1').className").arg(articleId(3)))
                 .toString(),
             "lxarticle lxactivearticle");
    // Two articles of more than 700 pixels each lie above the third, so the page cannot show it at
    // the top without scrolling.
    QVERIFY(window.evaluate("window.scrollY").toInt() > 0);

    // Another article of the same page: the page only scrolls there.
    QVERIFY(window.show("cat", animals, articleId(2)));
    QTRY_COMPARE(window.evaluate("lxCurrentArticle").toString(), articleId(2));
    QCOMPARE(window.view->getCurrentArticle(), articleId(2));
    QVERIFY(!window.webView()->testAttribute(Qt::WA_SetCursor));

    // A fragment that names no article of the page changes nothing.
    QVERIFY(window.show("dog", animals, "lxfrom-" + QString(32, 'f')));
    // The first article is active, just as when no target is given.
    QCOMPARE(window.view->getCurrentArticle(), articleId(1));
}

void tst_ArticleView::movingBetweenArticles_data() {
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("down from the last wraps to the first") << animals << 4 << "alt+Down" << 1;
    QTest::newRow("up from the first wraps to the last") << animals << 1 << "alt+Up" << 4;
    QTest::newRow("down from the second") << animals << 2 << "alt+Down" << 3;
    QTest::newRow("up from the third") << animals << 3 << "alt+Up" << 2;
    // With a single article, next and previous both wrap round to that same article.
    QTest::newRow("down with one article") << single << 1 << "alt+Down" << 1;
    QTest::newRow("up with one article") << single << 1 << "alt+Up" << 1;
}

void tst_ArticleView::movingBetweenArticles() {
    QFETCH(unsigned, group);
    QFETCH(int, start);
    QFETCH(QString, key);
    QFETCH(int, expected);
    Window window(*engine);
    QVERIFY(window.focus());
    // A start at 1 is left to the default, so the address has no fragment yet. The hash awaited
    // below can then come only from the key, even where start and expected are both 1.
    QVERIFY(window.show("cat", group, start > 1 ? articleId(start) : QString()));
    QCOMPARE(window.view->getCurrentArticle(), articleId(start));

    QVERIFY(TestSupport::xdotool({"key", key}));
    // The key travels through the display server, so its effect is polled. The address, the page's
    // script and the view must all agree on the article.
    QTRY_COMPARE(window.evaluate("location.hash").toString(), "#" + articleId(expected));
    QTRY_COMPARE(window.evaluate("lxCurrentArticle").toString(), articleId(expected));
    QCOMPARE(window.view->getCurrentArticle(), articleId(expected));
}

void tst_ArticleView::historyRestoresTheActiveArticle() {
    Window window(*engine);
    QVERIFY(window.focus());
    QVERIFY(window.show("cat", animals));

    // The page activates an article the user clicks.
    QVERIFY(window.click("cat-2"));
    QTRY_COMPARE(window.view->getCurrentArticle(), articleId(2));
    QVERIFY(window.show("dog", animals));
    QCOMPARE(window.view->getCurrentArticle(), articleId(1));

    // Catches what is printed from here on, so the message looked for below belongs to the way
    // back and not to the earlier loads.
    TestSupport::OutputCapture output(stdout);
    QSignalSpy loaded(window.view, &ArticleView::pageLoaded);
    QVERIFY(TestSupport::xdotool({"key", "alt+Left"}));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(window.word(), "cat");
    // The page was first opened without a target, so article 2 can come only from what was
    // remembered when it was left.
    QCOMPARE(window.view->getCurrentArticle(), articleId(2));
    QTRY_COMPARE(window.evaluate("lxCurrentArticle").toString(), articleId(2));
    QVERIFY(output.text().contains("has user data\n"));

    // Forward again: the page of dog was left at its first article.
    QVERIFY(TestSupport::xdotool({"key", "alt+Right"}));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(window.word(), "dog");
    QCOMPARE(window.view->getCurrentArticle(), articleId(1));
}

// An empty "typed" means that no typingEvent may come; "seenByPage" is what the page's key log
// must hold. Letters and Return go to the view and are kept from the page, the other keys here
// stay with the page.
void tst_ArticleView::typing_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("seenByPage");
    QTest::newRow("a letter") << "a"
                              << "a"
                              << "";
    // Shift is a press of its own and still reaches the page; only the letter is taken away from
    // it.
    QTest::newRow("a capital") << "shift+b"
                               << "B"
                               << "Shift,";
    QTest::newRow("Return") << "Return"
                            << "\r"
                            << "";
    QTest::newRow("Ctrl+A") << "ctrl+a"
                            << ""
                            << "ctrl+Control,ctrl+a,";
    QTest::newRow("Space") << "space"
                           << ""
                           << " ,";
    QTest::newRow("Tab") << "Tab"
                         << ""
                         << "Tab,";
    QTest::newRow("Backspace") << "BackSpace"
                               << ""
                               << "Backspace,";
    QTest::newRow("an arrow") << "Down"
                              << ""
                              << "ArrowDown,";
}

void tst_ArticleView::typing() {
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, seenByPage);
    Window window(*engine);
    QVERIFY(window.show("typing", single));
    QVERIFY(window.focus());
    QSignalSpy typing(window.view, &ArticleView::typingEvent);

    QVERIFY(TestSupport::xdotool({"key", key}));
    // A key that reaches the page is seen there; wait for a marker behind it.
    QVERIFY(TestSupport::xdotool({"key", "ctrl+m"}));
    // Keys arrive in order, so once the marker is logged the tested key has been dealt with.
    // Without it, a row that expects an empty log would pass before its key had arrived.
    QTRY_VERIFY(window.evaluate("window.keysSeen").toString().endsWith("ctrl+m,"));
    QString seen = window.evaluate("window.keysSeen").toString();
    // Removes the marker's own 20 characters. For Ctrl+A the log
    // "ctrl+Control,ctrl+a,ctrl+Control,ctrl+m," becomes "ctrl+Control,ctrl+a,".
    seen.chop(QString("ctrl+Control,ctrl+m,").size());
    QCOMPARE(seen, seenByPage);
    // The marker has been pressed by now too, so a count of 0 also shows that Ctrl+M is not taken
    // for typing.
    QCOMPARE(typing.size(), typed.isEmpty() ? 0 : 1);
    if (!typed.isEmpty())
        QCOMPARE(typing.first().at(0).toString(), typed);
}

void tst_ArticleView::pastedWordIsLookedUp() {
    if (!TestSupport::haveProgram("xclip"))
        QSKIP("xclip is not installed");
    Window window(*engine);
    // Starts at the second article, because keeping the first could not be told from the default.
    QVERIFY(window.show("cat", plain, articleId(2)));
    QVERIFY(window.focus());

    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard"});
    xclip.write("  dog.  ");
    // xclip reads its input to the end before it takes the clipboard, so the channel has to be
    // closed.
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(5000));
    // Another process owns the clipboard now, and word of that comes through the event loop.
    // Pasting earlier could still find the old text.
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), "  dog.  ");

    QSignalSpy loaded(window.view, &ArticleView::pageLoaded);
    QVERIFY(TestSupport::xdotool({"key", "ctrl+v"}));
    QVERIFY(loaded.wait(10000));
    // The pasted "  dog.  " loses its outer blanks and the full stop. The group and the active
    // article of the page before are kept.
    QCOMPARE(window.word(), "dog");
    QCOMPARE(window.group(), plain);
    QCOMPARE(window.page()->url().fragment(), articleId(2));
    QCOMPARE(window.view->getCurrentArticle(), articleId(2));
}

void tst_ArticleView::iconOfTheGroup_data() {
    QTest::addColumn<unsigned>("group");
    QTest::addColumn<QString>("flag");
    QTest::newRow("a group with a flag") << animals << ":/flags/gb.png";
    QTest::newRow("a group without") << plain << "";
    QTest::newRow("a group that does not exist") << 77u << "";
}

void tst_ArticleView::iconOfTheGroup() {
    QFETCH(unsigned, group);
    QFETCH(QString, flag);
    Window window(*engine);
    QSignalSpy icons(window.view, &ArticleView::iconChanged);
    QVERIFY(window.show("cat", group));
    QVERIFY(!icons.isEmpty());
    // Only the last signal counts, since a load may send more than one icon.
    QCOMPARE(icons.last().at(0).value<ArticleView*>(), window.view);
    QIcon const icon = icons.last().at(1).value<QIcon>();
    // Icons cannot be compared with each other, so the flag is compared as the 16 by 16 image that
    // it draws.
    if (flag.isEmpty())
        QVERIFY(icon.isNull());
    else
        QCOMPARE(icon.pixmap(16, 16).toImage(), QIcon(flag).pixmap(16, 16).toImage());
}

// A page that the manager does not answer (an empty word) still ends the
// load: the wait cursor goes and pageLoaded comes.
void tst_ArticleView::failedLoadStillEnds() {
    Window window(*engine);
    QVERIFY(window.show("", animals));
    QVERIFY(!window.webView()->testAttribute(Qt::WA_SetCursor));
    QVERIFY(window.view->getArticlesList().isEmpty());
    QVERIFY(window.view->getCurrentArticle().isEmpty());
}

void tst_ArticleView::markupZoomAndPrinting() {
    Window window(*engine);
    QVERIFY(window.show("cat", plain));

    QString markup;
    // The markup comes through a callback, so the test waits until the string is filled.
    window.view->toHtml([&](QString const& html) { markup = html; });
    QTRY_VERIFY(!markup.isEmpty());
    QVERIFY(markup.contains("cat in dictionary 2"));
    QVERIFY(markup.contains(articleId(1)));

    window.view->setZoomFactor(1.5);
    QCOMPARE(window.webView()->zoomFactor(), 1.5);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(screenshots.filePath("cat.pdf"));
    // Printing goes on after print() returns and still needs the printer, so the signal is awaited
    // while the printer is in scope.
    QSignalSpy printed(window.view, &ArticleView::printFinished);
    window.view->print(&printer);
    QVERIFY(printed.wait(10000));
    QCOMPARE(printed.first().at(0).toBool(), true);
    QFile pdf(screenshots.filePath("cat.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes, so this tells a real document from an empty or
    // foreign file.
    QVERIFY(pdf.read(5) == "%PDF-");
}

void tst_ArticleView::webSiteFramesAreSizedAndShown() {
    Window window(*engine);
    MouseMoves moves;
    // The web view passes its input to its focus proxy, so the moves are seen there. The filter is
    // in place before the page loads, and goes by itself when the counter is destroyed.
    window.webView()->focusProxy()->installEventFilter(&moves);
    QVERIFY(window.show("frames", single));
    for (auto const& [id, height] : {std::pair{"lxexpandframe-a", 345}, {"lxexpandframe-b", 512}}) {
        QString const frame = QString("document.getElementById('%1')").arg(id);
        QTRY_COMPARE(window.evaluate(frame + ".style.display").toString(), "block");
        // A hidden frame has an offset height of 0, so this can hold only once the frame is shown
        // and has taken the height of its site.
        QTRY_COMPARE(window.evaluate(frame + ".offsetHeight").toInt(), height);
    }
    // One move for the page, not one for each of its two frames.
    QCOMPARE(moves.count, 1);
    QVERIFY(TestSupport::screenshot(window.widget.winId(), screenshots.filePath("frames.png")));
}

void tst_ArticleView::pageWithoutFramesGetsNoMouseMove() {
    Window window(*engine);
    MouseMoves moves;
    window.webView()->focusProxy()->installEventFilter(&moves);
    QVERIFY(window.show("cat", animals));
    // Nothing signals that a move did not come, so a late one is given some time to show up.
    QTest::qWait(200);
    QCOMPARE(moves.count, 0);
}

void tst_ArticleView::pageShownWhileAnotherLoadsKnowsItsState() {
    auto& first = static_cast<PageDictionary&>(*engine->dictionary(1));
    auto& second = static_cast<PageDictionary&>(*engine->dictionary(2));
    // The audio link is what hasSound() reports. The pages of "dog" and "pictured" have none, so
    // sound proves that the state is that of this page.
    first.articles[L"spoken"] =
        "<p>spoken</p>" + addAudioLink("\"lxau://" + idOf(1) + "/spoken.wav\"", idOf(1));
    second.articles[L"pictured"] = "<p>pictured</p><img src=\"bres://" + idOf(2) + "/held.png\">";
    // The bytes need not form a picture: only the moment at which they arrive matters.
    second.resources["held.png"] = "not really a picture";
    first.heldArticles = {L"spoken"};
    second.held = {"held.png"};
    // The first page's picture comes while the next page waits for its
    // article. The web engine then reports the end of one of the two loads
    // only, and now and then the first page's: a few rounds meet that.
    for (int round = 0; round < 12; ++round) {
        Window window(*engine);
        QVERIFY(window.show("dog", single));
        window.view->showDefinition("pictured", plain);
        // Once the picture is being held, the page of "pictured" has been read but cannot finish
        // loading, and that is when the next page is asked for.
        QTRY_VERIFY(second.holding());
        window.view->showDefinition("spoken", plain);
        second.answerHeld();
        // The picture has been released already; the new page's article is let go only after its
        // request has come in, so the two loads overlap.
        QTRY_VERIFY(first.holding());
        first.answerHeld();
        QTRY_VERIFY2(window.view->hasSound(), qPrintable(QString("round %1").arg(round)));
        QCOMPARE(window.word(), QString("spoken"));
        // The group has two dictionaries, but only the first knows "spoken". State left over from
        // "pictured" would name the second one instead.
        QCOMPARE(window.view->getArticlesList(), QStringList{QString::fromStdString(idOf(1))});
        QCOMPARE(window.view->getCurrentArticle(), "lxfrom-" + QString::fromStdString(idOf(1)));
    }
    // The dictionaries belong to the shared engine, so nothing is left on hold for pages shown
    // after this test.
    first.heldArticles.clear();
    second.held.clear();
}

LEXMORA_VIEW_TEST_MAIN(tst_ArticleView)
#include "tst_articleview.moc"
