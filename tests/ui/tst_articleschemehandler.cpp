// Article pages in a real web view, through the scheme handler and the
// network manager: the head and the first articles are shown while a slow
// dictionary has not answered yet, pictures come from the dictionaries and
// the compiled-in resources, resources that are missing or fail to load
// are simply not shown, and a page still read when its manager goes ends
// where it got to.

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

#include "engine/article_maker.h"
#include "engine/article_netmgr.h"
#include "engine/fakedictionary.h"
#include "support/desktop.h"
#include "ui/articleschemehandler.h"

using FakeDictionary::Answer;
using Fake = FakeDictionary::Dictionary;

namespace {

FakeDictionary::Reply bytes(QByteArray const& data) {
    FakeDictionary::Reply reply;
    reply.hasArticle = true;
    reply.article = data.toStdString();
    return reply;
}

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

} // namespace

class ArticleSchemeHandlerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageShowsBeforeItsSlowDictionaryAnswers();
    void picturesComeFromDictionariesAndResources();
    void malformedPageAddressFailsTheLoad();
    void requestHeldOpenOutlivesItsManager_data();
    void requestHeldOpenOutlivesItsManager();

private:
    void setUp();
    void tearDown();
    // The page's script value of `expression`, waiting for the answer.
    QVariant evaluate(QString const& expression);
    QString bodyText() {
        return evaluate("document.body ? document.body.innerText : ''").toString();
    }
    QString idOf(int n) const { return QString::fromStdString(FakeDictionary::idOf(n)); }
    // Loads the page of `word` over a fast dictionary with `fastArticle`
    // and a slow one that holds its synonyms back, then its article; returns
    // the slow one once the fast article shows, null when it did not.
    std::shared_ptr<Fake> showWhileSlowHolds(QByteArray const& fastArticle, QString const& word);

    QTemporaryDir home;
    QTemporaryDir shots;
    std::vector<sptr<Dictionary::Class>> dictionaries;
    Instances::Groups groups;
    std::unique_ptr<ArticleMaker> maker;
    std::unique_ptr<ArticleNetworkAccessManager> manager;
    std::unique_ptr<ArticleSchemeHandler> handler;
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<QWebEngineView> view;
};

void ArticleSchemeHandlerTest::initTestCase() {
    qputenv("HOME", QFile::encodeName(home.path()));
}

void ArticleSchemeHandlerTest::init() {
    setUp();
}

void ArticleSchemeHandlerTest::setUp() {
    dictionaries.clear();
    groups.clear();
    maker = std::make_unique<ArticleMaker>(dictionaries, groups, QString());
    manager = std::make_unique<ArticleNetworkAccessManager>(nullptr, dictionaries, *maker);
    handler = std::make_unique<ArticleSchemeHandler>(*manager);
    profile = std::make_unique<QWebEngineProfile>();
    handler->installOn(*profile);
    view = std::make_unique<QWebEngineView>();
    view->setPage(new QWebEnginePage(profile.get(), view.get()));
    view->resize(800, 600);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
}

void ArticleSchemeHandlerTest::cleanup() {
    tearDown();
}

void ArticleSchemeHandlerTest::tearDown() {
    view.reset();
    profile.reset();
    handler.reset();
    manager.reset();
    maker.reset();
}

QVariant ArticleSchemeHandlerTest::evaluate(QString const& expression) {
    QVariant result;
    bool done = false;
    view->page()->runJavaScript(expression, [&](QVariant const& value) {
        result = value;
        done = true;
    });
    QDeadlineTimer const deadline(10000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(10);
    return result;
}

std::shared_ptr<Fake> ArticleSchemeHandlerTest::showWhileSlowHolds(QByteArray const& fastArticle,
                                                                   QString const& word) {
    auto const fast = std::make_shared<Fake>(FakeDictionary::idOf(1), "Fast dictionary");
    auto const slow =
        std::make_shared<Fake>(FakeDictionary::idOf(2), "Slow dictionary", Answer::OnCommand);
    fast->articleReply = bytes(fastArticle);
    slow->articleReply = bytes("<p>The slow article.</p>");
    slow->resources["held.png"] = bytes(png(40, 30));
    dictionaries = {fast, slow};

    view->load(QUrl("lxlookup://localhost?word=" + word + "&group=0"));
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT(!slow->heldRequests.empty(), 20000);
        slow->answerAll();
        QTRY_VERIFY_WITH_TIMEOUT(bodyText().contains("The fast article."), 20000);
    }();
    return QTest::currentTestFailed() ? nullptr : slow;
}

void ArticleSchemeHandlerTest::pageShowsBeforeItsSlowDictionaryAnswers() {
    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    auto const slow = showWhileSlowHolds("<p>The fast article.</p>", "streaming");
    QVERIFY(slow);
    QVERIFY(bodyText().contains("From Fast dictionary"));
    QVERIFY(!bodyText().contains("Slow dictionary"));
    QCOMPARE(view->title(), QString("streaming"));
    QCOMPARE(evaluate("lxCurrentArticle").toString(), "lxfrom-" + idOf(1));
    QCOMPARE(loaded.count(), 0);
    QVERIFY(TestSupport::screenshot(view->winId(), shots.filePath("streaming-first.png")));

    slow->answerAll();
    QTRY_VERIFY_WITH_TIMEOUT(bodyText().contains("The slow article."), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(evaluate("lxArticleContents").toString(), idOf(1) + " " + idOf(2) + " ");
    QVERIFY(TestSupport::screenshot(view->winId(), shots.filePath("streaming-whole.png")));
}

void ArticleSchemeHandlerTest::picturesComeFromDictionariesAndResources() {
    auto const pictures = std::make_shared<Fake>(FakeDictionary::idOf(1), "Pictures");
    pictures->resources["green square.png"] = bytes(png(40, 30));
    pictures->resourceFailure.clear();
    auto const broken = std::make_shared<Fake>(FakeDictionary::idOf(2), "Broken archive");
    broken->resourceFailure = "Can't read the archive";
    pictures->articleReply =
        bytes("<p>Pictures:</p><img id=\"own\" src=\"bres://" + idOf(1).toLatin1() +
              "/green%20square.png\"><img id=\"missing\" src=\"bres://" + idOf(1).toLatin1() +
              "/none.png\"><img id=\"failing\" src=\"lxau://" + idOf(2).toLatin1() +
              "/any.png\"><img id=\"flag\" src=\"qrcx://localhost/flags/ru.png\">");
    dictionaries = {pictures, broken};
    groups.emplace_back("Russian");
    groups.back().id = 3;
    groups.back().icon = "ru.png";
    groups.back().dictionaries = dictionaries;

    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    view->load(QUrl("lxlookup://localhost?word=pictures&group=3"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
    QVERIFY(loaded.first().first().toBool());
    auto width = [this](char const* id) {
        return evaluate(QString("document.getElementById('%1').naturalWidth").arg(id)).toInt();
    };
    QCOMPARE(width("own"), 40);
    QVERIFY(width("flag") > 0);
    QCOMPARE(width("missing"), 0);
    QCOMPARE(width("failing"), 0);
    QCOMPARE(broken->resourceCalls, std::vector<std::string>{"any.png"});
    QVERIFY(TestSupport::screenshot(view->winId(), shots.filePath("pictures.png")));
}

void ArticleSchemeHandlerTest::malformedPageAddressFailsTheLoad() {
    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    view->load(QUrl("lxlookup://localhost?word=&group=1"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
    QCOMPARE(loaded.first().first().toBool(), false);
}

void ArticleSchemeHandlerTest::requestHeldOpenOutlivesItsManager_data() {
    QTest::addColumn<bool>("viewFirst");
    QTest::addColumn<bool>("withPicture");
    // As a main window goes: its views and their profile, then the manager.
    QTest::newRow("page, view first") << true << false;
    QTest::newRow("page and picture, view first") << true << true;
    // The manager while the view still shows the page.
    QTest::newRow("page, manager first") << false << false;
    QTest::newRow("page and picture, manager first") << false << true;
}

// The engine reads a page on a thread of its own for as long as its request
// lives, which may be after the manager and its replies are gone: each round
// leaves a page (and a picture) held open by a slow dictionary, destroys the
// manager with everything else, runs on and makes them anew.
void ArticleSchemeHandlerTest::requestHeldOpenOutlivesItsManager() {
    QFETCH(bool, viewFirst);
    QFETCH(bool, withPicture);
    int const rounds = 4;
    for (int round = 0; round < rounds; ++round) {
        QByteArray article = "<p>The fast article.</p>";
        if (withPicture)
            article += "<img id=\"held\" src=\"bres://" + idOf(2).toLatin1() + "/held.png\">";
        QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
        auto const slow = showWhileSlowHolds(article, "held");
        QVERIFY(slow);
        if (withPicture)
            QTRY_VERIFY_WITH_TIMEOUT(!slow->resourceCalls.empty(), 20000);
        QVERIFY(!slow->heldRequests.empty());
        QCOMPARE(loaded.count(), 0);

        if (!viewFirst) {
            handler.reset();
            manager.reset();
            // The page ends with what it had; the held picture is not shown.
            QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
            QVERIFY(bodyText().contains("The fast article."));
            QVERIFY(!bodyText().contains("The slow article."));
            if (withPicture)
                QCOMPARE(evaluate("document.getElementById('held').naturalWidth").toInt(), 0);
        }
        tearDown();
        QTest::qWait(100);
        setUp();
    }

    // The engine still serves the pages of the new manager.
    auto const fast = std::make_shared<Fake>(FakeDictionary::idOf(1), "Fast dictionary");
    fast->articleReply = bytes("<p>The last article.</p>");
    dictionaries = {fast};
    QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
    view->load(QUrl("lxlookup://localhost?word=last&group=0"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
    QVERIFY(loaded.first().first().toBool());
    QVERIFY(bodyText().contains("The last article."));
}

int main(int argc, char** argv) {
    ArticleSchemeHandler::registerSchemes();
    QApplication app(argc, argv);
    ArticleSchemeHandlerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_articleschemehandler.moc"
