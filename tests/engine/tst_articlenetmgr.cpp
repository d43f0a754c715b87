// The program's own URL schemes through the network manager alone, without
// a web view: which addresses it answers, the empty page, pages that stream
// while they grow, resources with and without data or failing, compiled-in
// resources, and everything else left to the network.

#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/article_maker.h"
#include "engine/article_netmgr.h"
#include "fakedictionary.h"
#include "support/outputcapture.h"
#include "support/requests.h"

using FakeDictionary::Answer;
using Fake = FakeDictionary::Dictionary;

namespace {

// The id of the dictionary that fake(1) makes. Used as the host of a bres or lxau address, it
// leads the manager to that dictionary.
QString const id1 = QString::fromStdString(FakeDictionary::idOf(1));

// The id depends on n alone, so two calls with the same n give two dictionaries that share an id.
// With Answer::OnCommand the requests stay open until the test calls answerAll(), which lets it
// look at the states in between.
sptr<Fake> fake(int n, Answer answer = Answer::AtOnce) {
    return std::make_shared<Fake>(FakeDictionary::idOf(n), "dictionary " + std::to_string(n),
                                  answer);
}

// Serves for resources as well as articles: the tests put the same kind of reply into a
// dictionary's resources and its articleReply.
FakeDictionary::Reply article(std::string const& text) {
    FakeDictionary::Reply reply;
    reply.hasArticle = true;
    reply.article = text;
    return reply;
}

// Everything the reply delivers up to its end.
QByteArray readToEnd(QNetworkReply* reply) {
    // A reply that has already finished won't signal again, so waiting for it would only run into
    // the timeout. The wait also runs the event loop, which delivers queued signals and network
    // traffic.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(10000))
            return "(unfinished)";
    }
    // Only what is still unread comes back; bytes the test took earlier are not repeated.
    return reply->readAll();
}

// A file that can't be opened gives an empty array, just like an empty file, so a caller has to
// check for emptiness before it trusts a comparison.
QByteArray resource(QString const& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh, empty set of dictionaries with a maker and a manager built over it, and
// then adds its own fakes. The manager must therefore see changes made to the list after its
// construction. Some tests call getResource() to look at the bare request, the others go through
// get() or post() and watch the reply that a caller would receive.
class ArticleNetMgrTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void answeredAddresses_data();
    void answeredAddresses();
    void diagnosticLinesNameTheAddress();
    void blankPageIsTheEmptyPage();
    void firstLoadedDictionaryAnswers();
    void finishedResourceSignalsAfterTheCurrentEvent();
    void resourceWithoutDataIsNotFound();
    void failingResourceIsNotFound();
    void pageStreamsWhileItGrows();
    void destroyingTheReplyCancelsItsRequest();
    void compiledInResources_data();
    void compiledInResources();
    void otherAddressesGoToTheNetwork();
    void onlyGetIsAnswered();

private:
    // Lives as long as the test object and is deleted with it.
    QTemporaryDir home;
    // The list, the groups and the maker are declared before the manager because members are
    // destroyed in reverse order: whatever was handed to the manager outlives it.
    std::vector<sptr<Dictionary::Class>> dictionaries;
    Instances::Groups groups;
    std::unique_ptr<ArticleMaker> maker;
    std::unique_ptr<ArticleNetworkAccessManager> manager;
};

void ArticleNetMgrTest::initTestCase() {
    // Runs once, before the first init(), so code that looks up HOME finds a temporary directory
    // instead of the user's own.
    qputenv("HOME", QFile::encodeName(home.path()));
}

// Qt Test calls this before each test function and again before each data row, so no fake carries
// over from one row to the next.
void ArticleNetMgrTest::init() {
    dictionaries.clear();
    groups.clear();
    // The maker comes first because the manager is constructed with a reference to it.
    maker = std::make_unique<ArticleMaker>(dictionaries, groups, QString());
    manager = std::make_unique<ArticleNetworkAccessManager>(nullptr, dictionaries, *maker);
}

// The contentType column is what getResource() leaves in its type argument, even when it gives no
// request: a refused lxlookup address still reports text/html. An empty resourceName means that
// the dictionary must not be asked at all.
void ArticleNetMgrTest::answeredAddresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("resourceName"); // what dictionary 1 is asked for

    QTest::newRow("empty page") << "lxlookup://localhost?blank=1" << true << "text/html"
                                << "";
    QTest::newRow("page of a word")
        << "lxlookup://localhost?word=cat&group=1" << true << "text/html"
        << "";
    // The group has to be a number that is not negative: "abc" and -1 are refused here, while
    // other tests use group 0 and get a page.
    QTest::newRow("group not a number")
        << "lxlookup://localhost?word=cat&group=abc" << false << "text/html"
        << "";
    QTest::newRow("negative group")
        << "lxlookup://localhost?word=cat&group=-1" << false << "text/html"
        << "";
    QTest::newRow("no group") << "lxlookup://localhost?word=cat" << false << "text/html"
                              << "";
    QTest::newRow("empty word") << "lxlookup://localhost?word=&group=1" << false << "text/html"
                                << "";
    // The path loses its leading slash on the way to the dictionary: "/pic.png" is asked for as
    // "pic.png". Slashes further inside stay, as the next row shows.
    QTest::newRow("resource") << "bres://" + id1 + "/pic.png" << true << ""
                              << "pic.png";
    QTest::newRow("sound in a folder") << "lxau://" + id1 + "/dir/sound.wav" << true << ""
                                       << "dir/sound.wav";
    // %20 becomes a space and the two bytes %C3%A4 become one letter, ä. The comparison is made in
    // UTF-8, since toStdString() gives that encoding.
    QTest::newRow("name decoded to UTF-8") << "bres://" + id1 + "/a%20b%C3%A4.png" << true << ""
                                           << "a bä.png";
    // The host "search" is no dictionary's id, so no request is made and dictionary 1 stays
    // unasked although it is loaded.
    QTest::newRow("sound searched by the view") << "lxau://search/sound.wav" << false << ""
                                                << "";
    QTest::newRow("resource without a path") << "bres://" + id1 << false << ""
                                             << "";
    // Only dictionary 1 is loaded in this test, so the id of number 9 matches nothing.
    QTest::newRow("dictionary not loaded")
        << "bres://" + QString::fromStdString(FakeDictionary::idOf(9)) + "/pic.png" << false << ""
        << "";
    QTest::newRow("another scheme") << "http://127.0.0.1/pic.png" << false << ""
                                    << "";
}

void ArticleNetMgrTest::answeredAddresses() {
    QFETCH(QString, url);
    QFETCH(bool, answered);
    QFETCH(QString, contentType);
    QFETCH(QString, resourceName);

    sptr<Fake> const dictionary = fake(1);
    // Added after init() has built the manager, which still has to find it.
    dictionaries.push_back(dictionary);
    QString type;
    sptr<Dictionary::DataRequest> const answer = manager->getResource(QUrl(url), type);
    // A null pointer is how getResource() says that the address is not its own to answer.
    QCOMPARE(bool(answer), answered);
    QCOMPARE(type, contentType);
    if (resourceName.isEmpty())
        QVERIFY(dictionary->resourceCalls.empty());
    else
        QCOMPARE(dictionary->resourceCalls, std::vector<std::string>{resourceName.toStdString()});
}

void ArticleNetMgrTest::diagnosticLinesNameTheAddress() {
    TestSupport::OutputCapture output(stdout);
    QString type;
    manager->getResource(QUrl("lxlookup://localhost?blank=1"), type);
    // The comparison is exact, so an additional line on stdout would fail the test as well.
    QCOMPARE(output.text(), QByteArray("getResource: lxlookup://localhost?blank=1\n"
                                       "scheme: lxlookup\nhost: localhost\n"));
}

void ArticleNetMgrTest::blankPageIsTheEmptyPage() {
    std::unique_ptr<QNetworkReply> const reply(
        manager->get(QNetworkRequest(QUrl("lxlookup://localhost?blank=1"))));
    // The content type has to be known as soon as get() returns, before the event loop has run.
    QCOMPARE(reply->header(QNetworkRequest::ContentTypeHeader).toString(), QString("text/html"));
    QByteArray const page = readToEnd(reply.get());
    QCOMPARE(page, TestSupport::dataOf(*maker->makeEmptyPage()));
    // Checked apart from the comparison above, which would also hold if both pages were wrong in
    // the same way.
    QVERIFY(page.contains("<title>(untitled)</title>"));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
}

void ArticleNetMgrTest::firstLoadedDictionaryAnswers() {
    sptr<Fake> const first = fake(1);
    // Has the same id as the first one, so only the order in the list can decide between them.
    sptr<Fake> const second = fake(1);
    first->resources["x"] = article("first");
    second->resources["x"] = article("second");
    dictionaries = {first, second};
    std::unique_ptr<QNetworkReply> const reply(
        manager->get(QNetworkRequest(QUrl("bres://" + id1 + "/x"))));
    QCOMPARE(readToEnd(reply.get()), QByteArray("first"));
    QVERIFY(second->resourceCalls.empty());
}

void ArticleNetMgrTest::finishedResourceSignalsAfterTheCurrentEvent() {
    sptr<Fake> const dictionary = fake(1);
    dictionary->resources["pic.png"] = article("PNG bytes");
    dictionaries.push_back(dictionary);

    std::unique_ptr<QNetworkReply> const reply(
        manager->get(QNetworkRequest(QUrl("bres://" + id1 + "/pic.png"))));
    // The dictionary has answered by now, yet a caller can connect to the reply only after get()
    // returns. Signals sent any earlier would be lost, so they have to wait for the event loop.
    QSignalSpy readyRead(reply.get(), &QIODevice::readyRead);
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Nothing is sent while the reply is being made.
    QCOMPARE(readyRead.count(), 0);
    QCOMPARE(finished.count(), 0);
    QVERIFY(finished.wait(5000));
    QVERIFY(readyRead.count() >= 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), QByteArray("PNG bytes"));
}

void ArticleNetMgrTest::resourceWithoutDataIsNotFound() {
    // The request stays open, so the error can be observed at the moment the dictionary answers.
    dictionaries.push_back(fake(1, Answer::OnCommand));
    std::unique_ptr<QNetworkReply> const reply(
        manager->get(QNetworkRequest(QUrl("bres://" + id1 + "/missing.png"))));
    QStringList order;
    connect(reply.get(), &QNetworkReply::errorOccurred, this,
            [&](QNetworkReply::NetworkError code) { order << QString("error %1").arg(code); });
    connect(reply.get(), &QNetworkReply::finished, this, [&] { order << "finished"; });
    // Delivers whatever is queued. The reply must stay silent as long as its request is
    // unfinished.
    QCoreApplication::processEvents();
    QVERIFY(order.isEmpty());

    // The list holds the base type, hence the cast. No event loop runs between this call and the
    // comparison, so both signals must come from within answerAll(), the error before the finish.
    std::static_pointer_cast<Fake>(dictionaries[0])->answerAll();
    QCOMPARE(order, (QStringList{QString("error %1").arg(QNetworkReply::ContentNotFoundError),
                                 "finished"}));
    QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError);
    QCOMPARE(reply->read(16), QByteArray());
}

void ArticleNetMgrTest::failingResourceIsNotFound() {
    sptr<Fake> const dictionary = fake(1);
    dictionary->resourceFailure = "Can't decode the archive";
    dictionaries.push_back(dictionary);

    QString type;
    // Captures until the end of the test, so the message of the second request below is kept off
    // stderr too.
    TestSupport::OutputCapture errors(stderr);
    sptr<Dictionary::DataRequest> const answer =
        manager->getResource(QUrl("lxau://" + id1 + "/word.wav"), type);
    QVERIFY(errors.text().contains("Can't decode the archive"));
    QVERIFY(answer);
    // A failure in the dictionary still yields a request, already finished, whose size of -1
    // stands for no data. The reply made from such a request then reports it as not found.
    QVERIFY(answer->isFinished());
    QCOMPARE(answer->dataSize(), -1L);

    std::unique_ptr<QNetworkReply> const reply(
        manager->get(QNetworkRequest(QUrl("lxau://" + id1 + "/word.wav"))));
    QCOMPARE(readToEnd(reply.get()), QByteArray());
    QCOMPARE(reply->error(), QNetworkReply::ContentNotFoundError);
}

void ArticleNetMgrTest::pageStreamsWhileItGrows() {
    sptr<Fake> const fast = fake(1);
    // Has to be released twice: the first answerAll() answers its synonym search, the second its
    // article.
    sptr<Fake> const slow = fake(2, Answer::OnCommand);
    fast->articleReply = article("<p>fast</p>");
    slow->articleReply = article("<p>slow</p>");
    dictionaries = {fast, slow};
    std::unique_ptr<QNetworkReply> const reply(
        manager->get(QNetworkRequest(QUrl("lxlookup://localhost?word=w&group=0"))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QSignalSpy readyRead(reply.get(), &QIODevice::readyRead);

    // The slow dictionary's synonym search holds the page at its head.
    QVERIFY(readyRead.wait(5000));
    QByteArray page = reply->readAll();
    // So far only the header has come. Even the fast dictionary's article waits for the synonym
    // searches to end.
    QCOMPARE(page, QByteArray::fromStdString(maker->makeHtmlHeader("w", QString())));
    slow->answerAll();
    // The count includes the signal waited for above, so at least one more came during
    // answerAll().
    QVERIFY(readyRead.count() >= 2);
    page += reply->readAll();
    QVERIFY(page.endsWith("<p>fast</p>"));
    // More is to come: reading gives nothing, not the end.
    char byte;
    // QIODevice tells the two cases apart: 0 means nothing at the moment, -1 means the end. A
    // reader that got -1 here would cut the page short.
    QCOMPARE(reply->read(&byte, 1), qint64(0));
    QCOMPARE(finished.count(), 0);

    slow->answerAll();
    QCOMPARE(finished.count(), 1);
    page += reply->readAll();
    // The closing tags follow the last article, so they show that the page is complete.
    QVERIFY(page.endsWith("<p>slow</p></span></body></html>"));
    QCOMPARE(reply->read(&byte, 1), qint64(-1));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
}

void ArticleNetMgrTest::destroyingTheReplyCancelsItsRequest() {
    // Must not answer by itself: a request that is already finished would leave nothing to cancel.
    sptr<Fake> const slow = fake(1, Answer::OnCommand);
    dictionaries.push_back(slow);
    QString type;
    // This pointer keeps the request alive after the reply is gone, so its state can still be
    // read.
    sptr<Dictionary::DataRequest> const page =
        manager->getResource(QUrl("lxlookup://localhost?word=w&group=0"), type);
    // Created and deleted at once, with no event loop in between, so the cancelling has to happen
    // in the destructor itself.
    delete new ArticleResourceReply(nullptr, QNetworkRequest(), page, type);
    // A page finishes when it is cancelled.
    QVERIFY(page->isFinished());

    sptr<Dictionary::DataRequest> const sound =
        manager->getResource(QUrl("lxau://" + id1 + "/a.wav"), type);
    delete new ArticleResourceReply(nullptr, QNetworkRequest(), sound, type);
    // The cast holds only because the manager hands on the dictionary's own request object, not a
    // wrapper around it.
    QVERIFY(static_cast<FakeDictionary::Data&>(*sound).cancelled);
}

void ArticleNetMgrTest::compiledInResources_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("resource"); // empty: not found

    // The path of the address is the path inside the compiled-in resources: /flags/ru.png is read
    // from :/flags/ru.png.
    QTest::newRow("flag") << "qrcx://localhost/flags/ru.png"
                          << ":/flags/ru.png";
    QTest::newRow("style sheet") << "qrcx://localhost/article-style.css"
                                 << ":/article-style.css";
    QTest::newRow("missing") << "qrcx://localhost/flags/none.png"
                             << "";
}

void ArticleNetMgrTest::compiledInResources() {
    QFETCH(QString, url);
    QFETCH(QString, resource);
    std::unique_ptr<QNetworkReply> const reply(manager->get(QNetworkRequest(QUrl(url))));
    QByteArray const bytes = readToEnd(reply.get());
    if (resource.isEmpty()) {
        // Any error will do; the test does not depend on which one is reported.
        QVERIFY(reply->error() != QNetworkReply::NoError);
        return;
    }
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    // Without this check, two empty arrays would pass the comparison below.
    QVERIFY(!bytes.isEmpty());
    // The leading :: reaches the helper function, which the local variable of the same name hides.
    QCOMPARE(bytes, ::resource(resource));
}

void ArticleNetMgrTest::otherAddressesGoToTheNetwork() {
    QTcpServer server;
    // Port 0 lets the system pick a free port; serverPort() tells which one when the address is
    // built.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connect(&server, &QTcpServer::newConnection, this, [&server] {
        QTcpSocket* const socket = server.nextPendingConnection();
        // The socket is also the context object, so the connection ends together with it.
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            // Sent once the blank line that ends the request's header has been seen. The stated
            // length of 5 matches "hello".
            socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
                          "\r\nhello");
            socket->disconnectFromHost();
        });
    });
    QUrl const url(QString("http://127.0.0.1:%1/page").arg(server.serverPort()));
    std::unique_ptr<QNetworkReply> const reply(manager->get(QNetworkRequest(url)));
    // A null cast shows that the reply is not of the program's own class.
    QVERIFY(!qobject_cast<ArticleResourceReply*>(reply.get()));
    QCOMPARE(readToEnd(reply.get()), QByteArray("hello"));
}

void ArticleNetMgrTest::onlyGetIsAnswered() {
    // The same address is answered when fetched with get(), so only the method can make the
    // difference here.
    std::unique_ptr<QNetworkReply> const reply(
        manager->post(QNetworkRequest(QUrl("lxlookup://localhost?blank=1")), QByteArray("x")));
    QVERIFY(!qobject_cast<ArticleResourceReply*>(reply.get()));
    // Called for its wait alone: the error is settled only when the reply has finished.
    readToEnd(reply.get());
    QVERIFY(reply->error() != QNetworkReply::NoError);
}

// Starts a QCoreApplication, so these tests need no display and must not create widgets.
QTEST_GUILESS_MAIN(ArticleNetMgrTest)
#include "tst_articlenetmgr.moc"
