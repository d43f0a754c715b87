// MediaWiki sources against a fake wiki on 127.0.0.1: the queries they send,
// how they read the answers, the 200 ms rule of cancelled searches, the
// order of articles, link rewriting and failures.

#include <QDomDocument>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "sources/mediawiki.h"

#include "sources/fakemediawiki.h"
#include "support/requests.h"

Q_DECLARE_METATYPE(TestSupport::FakeMediaWiki::Answer)

namespace {

using Answer = TestSupport::FakeMediaWiki::Answer;
using Items = std::vector<std::pair<QString, QString>>;

QString const wikiId = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray xmlText(QString const& text) {
    return text.toHtmlEscaped().toUtf8();
}

// An allpages answer listing `titles`.
QByteArray allPages(QStringList const& titles) {
    QByteArray body = "<?xml version=\"1.0\"?><api><query><allpages>";
    for (QString const& title : titles)
        body += "<p pageid=\"1\" ns=\"0\" title=\"" + xmlText(title) + "\" />";
    return body + "</allpages></query></api>";
}

// A parse answer holding the page `html`.
QByteArray parsed(QString const& html, QByteArray const& revid = "7") {
    return "<?xml version=\"1.0\"?><api><parse title=\"T\" pageid=\"3\" revid=\"" + revid +
           "\"><text xml:space=\"preserve\">" + xmlText(html) + "</text></parse></api>";
}

// One article as the request delivers it.
QByteArray part(QString const& html) {
    return "<div class=\"mwiki\">" + html.toUtf8() + "</div>";
}

// The error text of a malformed answer, from the parser's own message.
QString xmlErrorOf(QByteArray const& body) {
    QDomDocument document;
    QString message;
    int line = 0;
    int column = 0;
    document.setContent(body, false, &message, &line, &column);
    return QStringLiteral("XML parse error: %1 at %2,%3").arg(message).arg(line).arg(column);
}

// Runs the event loop until the request has finished; false after 10 s.
bool finishes(Dictionary::Request& request) {
    if (request.isFinished())
        return true;
    QSignalSpy spy(&request, &Dictionary::Request::finished);
    return spy.wait(10000);
}

QStringList wordsOf(Dictionary::WordSearchRequest& request) {
    QStringList words;
    for (size_t i = 0; i < request.matchesCount(); ++i)
        words << QString::fromStdWString(request[i].word);
    return words;
}

// The data so far, or a null array while there is none.
QByteArray dataOf(Dictionary::DataRequest& request) {
    long const size = request.dataSize();
    if (size < 0)
        return {};
    QByteArray data(size, '\0');
    request.getDataSlice(0, size_t(size), data.data());
    return data;
}

std::vector<std::wstring> wide(QStringList const& words) {
    std::vector<std::wstring> result;
    for (QString const& word : words)
        result.push_back(word.toStdWString());
    return result;
}

} // namespace

class TestMediaWiki : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void onlyEnabledSourcesBecomeDictionaries_data();
    void onlyEnabledSourcesBecomeDictionaries();
    void firstRunGivesTheEnglishWikipedia();

    void searchAsksForFortyPagesFromTheWord_data();
    void searchAsksForFortyPagesFromTheWord();
    void searchOffersEveryTitleOfTheAnswer_data();
    void searchOffersEveryTitleOfTheAnswer();
    void searchReportsFailures_data();
    void searchReportsFailures();
    void unreachableSiteGivesTheNetworkError();
    void cancelledSearchFinishesNoEarlierThan200Ms();
    void searchCancelledLateFinishesAtOnce();
    void answeredSearchIgnoresLaterCancel();
    void destroyingRunningSearchAbortsItsQuery();

    void articleAsksTheParserForEveryWriting_data();
    void articleAsksTheParserForEveryWriting();
    void articlesAppearInQueryOrder_data();
    void articlesAppearInQueryOrder();
    void missingPagesContributeNothing_data();
    void missingPagesContributeNothing();
    void failedQueryKeepsTheOtherArticles_data();
    void failedQueryKeepsTheOtherArticles();
    void articleIsRewrittenSanitisedAndWrapped();
    void cancelledArticleFinishesAtOnce();
    void requestsOutliveTheirDictionary();

    void linksBecomeWordLinks_data();
    void linksBecomeWordLinks();

private:
    sptr<Dictionary::Class> wikiAt(QString const& url);

    QTemporaryDir home;
    QNetworkAccessManager netMgr;
    std::unique_ptr<TestSupport::FakeMediaWiki> wiki;
    sptr<Dictionary::Class> dictionary;
};

void TestMediaWiki::initTestCase() {
    // A first run writes its configuration into HOME and must never reach
    // the keychain of whoever runs the tests.
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lexmora-test-bus");
    netMgr.setProxy(QNetworkProxy::NoProxy);
}

void TestMediaWiki::init() {
    wiki = std::make_unique<TestSupport::FakeMediaWiki>();
    dictionary = wikiAt(wiki->url());
}

void TestMediaWiki::cleanup() {
    dictionary.reset();
    wiki.reset();
}

sptr<Dictionary::Class> TestMediaWiki::wikiAt(QString const& url) {
    TestSupport::RecordingInitializing initializing;
    auto const dictionaries = MediaWiki::makeDictionaries(
        initializing, {Config::MediaWiki{wikiId, "Test wiki", url, true}}, netMgr);
    return dictionaries.empty() ? nullptr : dictionaries.front();
}

void TestMediaWiki::onlyEnabledSourcesBecomeDictionaries_data() {
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QStringList>("made");

    QTest::newRow("none configured") << QList<bool>{} << QStringList{};
    QTest::newRow("all disabled") << QList<bool>{false, false} << QStringList{};
    QTest::newRow("some enabled, in order")
        << QList<bool>{true, false, true} << QStringList{"0", "2"};
}

// Source i is named "Wiki i" and has the id of 32 digits i.
void TestMediaWiki::onlyEnabledSourcesBecomeDictionaries() {
    QFETCH(QList<bool>, enabled);
    QFETCH(QStringList, made);

    std::vector<Config::MediaWiki> wikis;
    for (int i = 0; i < enabled.size(); ++i)
        wikis.push_back(Config::MediaWiki{QString(32, QChar('0' + i)), "Wiki " + QString::number(i),
                                          "http://127.0.0.1:1/w", enabled[i]});
    TestSupport::RecordingInitializing initializing;
    auto const dictionaries = MediaWiki::makeDictionaries(initializing, wikis, netMgr);

    QCOMPARE(dictionaries.size(), size_t(made.size()));
    for (size_t i = 0; i < dictionaries.size(); ++i) {
        Dictionary::Class& d = *dictionaries[i];
        QCOMPARE(QString::fromStdString(d.getName()), "Wiki " + made[qsizetype(i)]);
        QCOMPARE(QString::fromStdString(d.getId()), made[qsizetype(i)].repeated(32));
        QVERIFY(d.getDictionaryFiles().empty());
        QVERIFY(d.getProperties().empty());
        QCOMPARE(d.getArticleCount(), 0u);
        QCOMPARE(d.getWordCount(), 0u);
        QCOMPARE(d.getLangFrom(), 0u);
        QCOMPARE(d.getLangTo(), 0u);
    }
    QVERIFY(initializing.names.empty());
}

void TestMediaWiki::firstRunGivesTheEnglishWikipedia() {
    Config::Class const config = Config::load();
    TestSupport::RecordingInitializing initializing;
    auto const dictionaries = MediaWiki::makeDictionaries(initializing, config.mediawikis, netMgr);
    QCOMPARE(dictionaries.size(), size_t(1));
    QCOMPARE(dictionaries[0]->getName(), std::string("English Wikipedia"));
    QCOMPARE(dictionaries[0]->getId(), std::string("ae6f89aac7151829681b85f035d54e48"));
}

void TestMediaWiki::searchAsksForFortyPagesFromTheWord_data() {
    QTest::addColumn<QString>("word");

    QTest::newRow("plain") << "apple";
    QTest::newRow("plus signs") << "C++";
    QTest::newRow("percent and hex digits") << "100%25";
    QTest::newRow("query delimiters") << "a&b=c;d";
    QTest::newRow("hash") << "C#";
    QTest::newRow("blank") << "big apple";
    QTest::newRow("non-ASCII") << "Straße ёж";
}

void TestMediaWiki::searchAsksForFortyPagesFromTheWord() {
    QFETCH(QString, word);

    sptr<Dictionary::WordSearchRequest> const request =
        dictionary->prefixMatch(word.toStdWString(), 5);
    QVERIFY(!request->isFinished());
    QVERIFY(finishes(*request));
    QCOMPARE(wiki->queries.size(), size_t(1));
    TestSupport::FakeMediaWiki::Query const& query = wiki->queries[0];
    QCOMPARE(query.path, "/w/api.php");
    Items const expected = {{"action", "query"},
                            {"list", "allpages"},
                            {"aplimit", "40"},
                            {"format", "xml"},
                            {"apfrom", word}};
    QCOMPARE(query.items, expected);
}

void TestMediaWiki::searchOffersEveryTitleOfTheAnswer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("words");

    QStringList const titles = {"Apple", "Apple pie", "Apricot", "Apple", "Zebra"};
    QTest::newRow("titles in answer order, repeats and all") << allPages(titles) << titles;
    QTest::newRow("no pages") << allPages({}) << QStringList{};
    QTest::newRow("no allpages element")
        << QByteArray("<?xml version=\"1.0\"?><api><query/></api>") << QStringList{};
    QTest::newRow("API error message")
        << QByteArray("<api><error code=\"badvalue\" info=\"Unrecognised value\"/></api>")
        << QStringList{};
    QTest::newRow("pages below allpages at any depth, without title")
        << QByteArray("<api><query><allpages><p title=\"One\"/><x><p title=\"Two\"/></x><p/>"
                      "</allpages></query><p title=\"Outside\"/></api>")
        << QStringList{"One", "Two", ""};
    QTest::newRow("non-ASCII titles") << allPages({"Ёж", "日本"}) << QStringList{"Ёж", "日本"};
}

void TestMediaWiki::searchOffersEveryTitleOfTheAnswer() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, words);

    wiki->answer("query", "Ap", Answer{body});
    sptr<Dictionary::WordSearchRequest> const request = dictionary->prefixMatch(L"Ap", 100);
    QVERIFY(finishes(*request));
    QCOMPARE(wordsOf(*request), words);
    for (size_t i = 0; i < request->matchesCount(); ++i)
        QCOMPARE((*request)[i].speculative, 0);
    QCOMPARE(request->getErrorString(), QString());
}

void TestMediaWiki::searchReportsFailures_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");

    QByteArray const malformed = "<api><query><allpages><p title=\"x\"></allpages>";
    QTest::newRow("malformed XML") << malformed << 200 << xmlErrorOf(malformed);
    QTest::newRow("not XML at all")
        << QByteArray("Fatal error") << 200 << xmlErrorOf("Fatal error");
    QTest::newRow("server error") << allPages({"x"}) << 500
                                  << "server replied: Internal Server Error";
}

void TestMediaWiki::searchReportsFailures() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);

    wiki->answer("query", "x", Answer{body, 0, status});
    sptr<Dictionary::WordSearchRequest> const request = dictionary->prefixMatch(L"x", 10);
    QVERIFY(finishes(*request));
    QCOMPARE(request->matchesCount(), size_t(0));
    QVERIFY2(request->getErrorString().endsWith(error), qPrintable(request->getErrorString()));
}

void TestMediaWiki::unreachableSiteGivesTheNetworkError() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    QString const url = QStringLiteral("http://127.0.0.1:%1/w").arg(closed.serverPort());
    closed.close();
    sptr<Dictionary::Class> const unreachable = wikiAt(url);

    sptr<Dictionary::WordSearchRequest> const search = unreachable->prefixMatch(L"x", 10);
    sptr<Dictionary::DataRequest> const article = unreachable->getArticle(L"x", {L"y"});
    QVERIFY(finishes(*search));
    QVERIFY(finishes(*article));
    QCOMPARE(search->matchesCount(), size_t(0));
    QCOMPARE(search->getErrorString(), "Connection refused");
    QCOMPARE(article->dataSize(), -1L);
    QCOMPARE(article->getErrorString(), "Connection refused");
}

void TestMediaWiki::cancelledSearchFinishesNoEarlierThan200Ms() {
    // The answer comes after the cancel and before the 200 ms are over.
    wiki->answer("query", "x", Answer{allPages({"x"}), 100});
    QElapsedTimer clock;
    clock.start();
    sptr<Dictionary::WordSearchRequest> const request = dictionary->prefixMatch(L"x", 10);
    QTest::qWait(50);
    request->cancel();
    QVERIFY(!request->isFinished());
    QVERIFY(finishes(*request));
    QVERIFY2(clock.elapsed() >= 200, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(request->matchesCount(), size_t(0));
    QCOMPARE(request->getErrorString(), QString());
}

void TestMediaWiki::searchCancelledLateFinishesAtOnce() {
    wiki->answer("query", "x", Answer{allPages({"x"}), 2000});
    sptr<Dictionary::WordSearchRequest> const request = dictionary->prefixMatch(L"x", 10);
    QSignalSpy finished(request.get(), &Dictionary::Request::finished);
    QTest::qWait(300);
    QVERIFY(!request->isFinished());
    request->cancel();
    QVERIFY(request->isFinished());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(request->matchesCount(), size_t(0));
}

void TestMediaWiki::answeredSearchIgnoresLaterCancel() {
    wiki->answer("query", "x", Answer{allPages({"x", "y"})});
    sptr<Dictionary::WordSearchRequest> const request = dictionary->prefixMatch(L"x", 10);
    QSignalSpy finished(request.get(), &Dictionary::Request::finished);
    QVERIFY(finishes(*request));
    request->cancel();
    QTest::qWait(250);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(wordsOf(*request), QStringList({"x", "y"}));
}

void TestMediaWiki::destroyingRunningSearchAbortsItsQuery() {
    wiki->answer("query", "x", Answer{allPages({"x"}), 5000});
    sptr<Dictionary::WordSearchRequest> request = dictionary->prefixMatch(L"x", 10);
    QTRY_COMPARE(wiki->queries.size(), size_t(1));
    request.reset();
    QTRY_COMPARE(wiki->abandoned, 1);
}

void TestMediaWiki::articleAsksTheParserForEveryWriting_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("alts");

    QTest::newRow("word alone") << "C++" << QStringList{};
    QTest::newRow("two alternate writings") << "big apple" << QStringList{"Big Apple", "Straße"};
    QTest::newRow("percent and delimiters") << "100%25" << QStringList{"a&b=c"};
}

void TestMediaWiki::articleAsksTheParserForEveryWriting() {
    QFETCH(QString, word);
    QFETCH(QStringList, alts);

    sptr<Dictionary::DataRequest> const request =
        dictionary->getArticle(word.toStdWString(), wide(alts));
    QVERIFY(finishes(*request));
    QStringList pages;
    for (TestSupport::FakeMediaWiki::Query const& query : wiki->queries) {
        QCOMPARE(query.path, "/w/api.php");
        Items const expected = {{"action", "parse"},
                                {"prop", "text|revid"},
                                {"format", "xml"},
                                {"redirects", ""},
                                {"page", query.value("page")}};
        QCOMPARE(query.items, expected);
        pages << query.value("page");
    }
    // The queries run side by side and may reach the site in any order.
    QStringList writings = QStringList{word} + alts;
    pages.sort();
    writings.sort();
    QCOMPARE(pages, writings);
}

void TestMediaWiki::articlesAppearInQueryOrder_data() {
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<QList<QByteArray>>("updates");

    QByteArray const w = part("<p>word</p>");
    QByteArray const a = part("<p>first alternate</p>");
    QByteArray const b = part("<p>second alternate</p>");
    QTest::newRow("answers in query order")
        << QList<int>{0, 300, 600} << QList<QByteArray>{w, w + a};
    QTest::newRow("a later answer waits for the first")
        << QList<int>{300, 0, 600} << QList<QByteArray>{w + a};
    QTest::newRow("answers in reverse order") << QList<int>{600, 300, 0} << QList<QByteArray>{};
}

void TestMediaWiki::articlesAppearInQueryOrder() {
    QFETCH(QList<int>, delays);
    QFETCH(QList<QByteArray>, updates);

    QStringList const writings = {"word", "first alternate", "second alternate"};
    for (int i = 0; i < writings.size(); ++i)
        wiki->answer("parse", writings[i], Answer{parsed("<p>" + writings[i] + "</p>"), delays[i]});
    sptr<Dictionary::DataRequest> const request =
        dictionary->getArticle(L"word", wide(writings.mid(1)));
    QList<QByteArray> seen;
    connect(request.get(), &Dictionary::Request::updated, this, [&] { seen << dataOf(*request); });
    QVERIFY(finishes(*request));
    QCOMPARE(seen, updates);
    QCOMPARE(dataOf(*request), part("<p>word</p>") + part("<p>first alternate</p>") +
                                   part("<p>second alternate</p>"));
    QCOMPARE(request->getErrorString(), QString());
}

void TestMediaWiki::missingPagesContributeNothing_data() {
    QTest::addColumn<QByteArray>("wordAnswer");
    QTest::addColumn<QByteArray>("altAnswer");
    QTest::addColumn<QByteArray>("article");

    QByteArray const missing = parsed("<p>gone</p>", "0");
    QByteArray const alt = parsed("<p>alt</p>");
    QTest::newRow("revid 0") << missing << alt << part("<p>alt</p>");
    QTest::newRow("no parse element")
        << QByteArray("<api><error code=\"missingtitle\"/></api>") << alt << part("<p>alt</p>");
    QTest::newRow("parse without text")
        << QByteArray("<api><parse revid=\"5\"/></api>") << alt << part("<p>alt</p>");
    QTest::newRow("no revid counts as a page")
        << QByteArray("<api><parse><text>&lt;p&gt;here&lt;/p&gt;</text></parse></api>") << missing
        << part("<p>here</p>");
    QTest::newRow("no page for any writing") << missing << missing << QByteArray();
}

void TestMediaWiki::missingPagesContributeNothing() {
    QFETCH(QByteArray, wordAnswer);
    QFETCH(QByteArray, altAnswer);
    QFETCH(QByteArray, article);

    wiki->answer("parse", "word", Answer{wordAnswer});
    wiki->answer("parse", "alt", Answer{altAnswer});
    sptr<Dictionary::DataRequest> const request = dictionary->getArticle(L"word", {L"alt"});
    QVERIFY(finishes(*request));
    QCOMPARE(dataOf(*request), article);
    QCOMPARE(request->dataSize(), article.isNull() ? -1L : long(article.size()));
    QCOMPARE(request->getErrorString(), QString());
}

void TestMediaWiki::failedQueryKeepsTheOtherArticles_data() {
    QTest::addColumn<Answer>("failing");
    QTest::addColumn<QString>("error");

    QByteArray const malformed = "<api><parse revid=\"1\"><text>x</parse></api>";
    QTest::newRow("server error") << Answer{parsed("<p>x</p>"), 0, 500}
                                  << "server replied: Internal Server Error";
    QTest::newRow("malformed XML") << Answer{malformed} << xmlErrorOf(malformed);
}

void TestMediaWiki::failedQueryKeepsTheOtherArticles() {
    QFETCH(Answer, failing);
    QFETCH(QString, error);

    wiki->answer("parse", "word", failing);
    wiki->answer("parse", "alt", Answer{parsed("<p>alt</p>"), 100});
    sptr<Dictionary::DataRequest> const request = dictionary->getArticle(L"word", {L"alt"});
    QVERIFY(finishes(*request));
    QCOMPARE(dataOf(*request), part("<p>alt</p>"));
    QVERIFY2(request->getErrorString().endsWith(error), qPrintable(request->getErrorString()));
}

void TestMediaWiki::articleIsRewrittenSanitisedAndWrapped() {
    QString const page =
        "<p>See <a href=\"/wiki/New_York_City\" title=\"New York City\">NYC</a>, "
        "<a href=\"/w/index.php?title=Big_Apple&amp;action=edit\">edit</a>"
        "<script>alert(1)</script><img src=\"//upload.example/a.png\" onerror=\"x()\"> "
        "<a href=\"/wiki/File:Apple_tree.jpg\">picture</a></p>";
    wiki->answer("parse", "apple", Answer{parsed(page)});
    sptr<Dictionary::DataRequest> const request = dictionary->getArticle(L"apple", {});
    QVERIFY(finishes(*request));
    QString const host = QUrl(wiki->url()).toString(QUrl::RemovePath);
    QCOMPARE(dataOf(*request),
             part("<p>See <a href=\"New York City\" title=\"New York City\">NYC</a>, "
                  "<a href=\"" +
                  host +
                  "/w/index.php?title=Big_Apple&amp;action=edit\">edit</a>"
                  "<img src=\"http://upload.example/a.png\"> <a>picture</a></p>"));
}

void TestMediaWiki::cancelledArticleFinishesAtOnce() {
    wiki->answer("parse", "word", Answer{parsed("<p>late</p>"), 200});
    sptr<Dictionary::DataRequest> request = dictionary->getArticle(L"word", {});
    QSignalSpy finished(request.get(), &Dictionary::Request::finished);
    request->cancel();
    QVERIFY(request->isFinished());
    QCOMPARE(finished.count(), 1);
    QTRY_COMPARE(wiki->queries.size(), size_t(1));
    QTest::qWait(400);
    QCOMPARE(request->dataSize(), -1L);
    QCOMPARE(finished.count(), 1);
    request.reset();
    QTest::qWait(10);
}

void TestMediaWiki::requestsOutliveTheirDictionary() {
    wiki->answer("query", "x", Answer{allPages({"x"}), 100});
    wiki->answer("parse", "x", Answer{parsed("<b>x</b>"), 100});
    sptr<Dictionary::WordSearchRequest> const search = dictionary->prefixMatch(L"x", 10);
    sptr<Dictionary::DataRequest> const article = dictionary->getArticle(L"x", {});
    dictionary.reset();
    QVERIFY(finishes(*search));
    QVERIFY(finishes(*article));
    QCOMPARE(wordsOf(*search), QStringList{"x"});
    QCOMPARE(dataOf(*article), part("<b>x</b>"));
}

void TestMediaWiki::linksBecomeWordLinks_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("rewritten");

    QTest::newRow("site path to a page") << "<a href=\"/wiki/New_York_City\">"
                                         << "<a href=\"New York City\">";
    QTest::newRow("link into the site's script")
        << "<a href=\"/w/index.php?title=Foo_bar&amp;action=edit\">"
        << "<a href=\"http://wiki.example:8080/w/index.php?title=Foo_bar&amp;action=edit\">";
    QTest::newRow("script at the site's root")
        << "<a href=\"/index.php?title=A\">"
        << "<a href=\"http://wiki.example:8080/index.php?title=A\">";
    QTest::newRow("namespaced page keeps underscores after the colon")
        << "<a href=\"/wiki/Help:Some_topic\">"
        << "<a href=\"Help:Some_topic\">";
    QTest::newRow("only underscores before the hash") << "<a href=\"/wiki/Some_page#Some_section\">"
                                                      << "<a href=\"Some page#Some_section\">";
    QTest::newRow("every folder of word characters and dots goes")
        << "<a href=\"/a.b/c_d/Last_one\">"
        << "<a href=\"Last one\">";
    QTest::newRow("non-ASCII folders and pages") << "<a href=\"/вики/Ёж_колючий\">"
                                                 << "<a href=\"Ёж колючий\">";
    QTest::newRow("other white space before href") << "<a\thref=\"/wiki/A_b\">"
                                                   << "<a href=\"A b\">";
    QTest::newRow("relative page names lose underscores")
        << "<a href=\"Foo_bar_baz\">x</a> <a href=\"Two_words\">"
        << "<a href=\"Foo bar baz\">x</a> <a href=\"Two words\">";
    QTest::newRow("absolute links keep theirs") << "<a href=\"http://other.example/A_b\">"
                                                << "<a href=\"http://other.example/A_b\">";
    QTest::newRow("links written otherwise stay")
        << "<a class=\"x\" href=\"/wiki/A_b\"><img src=\"/w/A_b.png\">"
        << "<a class=\"x\" href=\"/wiki/A_b\"><img src=\"/w/A_b.png\">";
    QTest::newRow("underscores in the text stay") << "<a href=\"/wiki/A_b\">A_b</a> c_d"
                                                  << "<a href=\"A b\">A_b</a> c_d";
}

void TestMediaWiki::linksBecomeWordLinks() {
    QFETCH(QString, html);
    QFETCH(QString, rewritten);

    QCOMPARE(MediaWiki::rewriteLinks(html, "http://user:secret@wiki.example:8080/w"), rewritten);
}

QTEST_GUILESS_MAIN(TestMediaWiki)
#include "tst_mediawiki.moc"
