// Web-site sources: the word in the three placeholder forms, the frame that
// is the article, and the word offered as its own headword.

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "sources/website.h"

#include "support/requests.h"

namespace {

// Turns configured web sites into dictionaries and checks them through the dictionary interface
// alone. Most tests follow one path: siteOf builds a single enabled site, articleOf asks it for a
// word and waits, and addressIn cuts the address out of the frame that comes back. The slots
// ending in _data fill the table for the slot of the same name, which Qt Test then runs once per
// row. Each test builds its own dictionaries, so the order of the tests does not matter.
QString const siteId = QStringLiteral("fedcba9876543210fedcba9876543210");

// Null when the factory makes no dictionary. The site is passed as enabled, so a test about
// disabled sites has to call makeDictionaries itself.
sptr<Dictionary::Class> siteOf(QString const& urlTemplate, QString const& id = siteId) {
    auto const dictionaries =
        WebSite::makeDictionaries({Config::WebSite{id, "Test site", urlTemplate, true}});
    return dictionaries.empty() ? nullptr : dictionaries.front();
}

// Spells out the whole article byte for byte, attribute order and spacing included, so a change to
// the markup that WebSite produces has to be repeated here.
QByteArray frameOf(QByteArray const& id, QByteArray const& address) {
    return "<div class=\"website_padding\"></div><iframe id=\"lxexpandframe-" + id + "\" src=\"" +
           address +
           "\" scrolling=\"no\" marginwidth=\"0\" marginheight=\"0\" frameborder=\"0\" "
           "vspace=\"0\" hspace=\"0\" style=\"overflow:visible; width:100%; "
           "display:none;\"></iframe>";
}

// The address in the frame of an article.
QByteArray addressIn(QByteArray const& article) {
    // The 5 is the length of src=" and leads to the first character of the address. The next quote
    // ends it, which works because a quote inside the address arrives encoded as %22.
    qsizetype const start = article.indexOf("src=\"") + 5;
    return article.mid(start, article.indexOf('"', start) - start);
}

} // namespace

class TestWebSite : public QObject {
    Q_OBJECT

private slots:
    void onlyEnabledSitesBecomeDictionaries();
    void placeholdersGetTheEncodedWord_data();
    void placeholdersGetTheEncodedWord();
    void articleIsAHiddenFrame();
    void framesOfTwoSitesHaveTheirOwnIds();
    void theWordIsOfferedAsItsOwnHeadword_data();
    void theWordIsOfferedAsItsOwnHeadword();
};

void TestWebSite::onlyEnabledSitesBecomeDictionaries() {
    QCOMPARE(WebSite::makeDictionaries({}).size(), size_t(0));
    auto const dictionaries = WebSite::makeDictionaries({
        {QString(32, '1'), "One", "http://one.example/%LXWORD%", true},
        {QString(32, '2'), "Two", "http://two.example/%LXWORD%", false},
        {QString(32, '3'), "Трётий", "http://three.example/%LXWORD%", true},
    });
    QCOMPARE(dictionaries.size(), size_t(2));
    // The order of the configuration is kept and the disabled site leaves no gap, so index 1 is
    // the third site.
    QCOMPARE(dictionaries[0]->getName(), std::string("One"));
    QCOMPARE(dictionaries[0]->getId(), std::string(32, '1'));
    QCOMPARE(QString::fromStdString(dictionaries[1]->getName()), "Трётий");
    QCOMPARE(dictionaries[1]->getId(), std::string(32, '3'));
    for (sptr<Dictionary::Class> const& d : dictionaries) {
        QVERIFY(d->getDictionaryFiles().empty());
        QVERIFY(d->getProperties().empty());
        QCOMPARE(d->getArticleCount(), 0u);
        QCOMPARE(d->getWordCount(), 0u);
    }
}

void TestWebSite::placeholdersGetTheEncodedWord_data() {
    QTest::addColumn<QString>("urlTemplate");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("address");

    QString const utf8 = "http://e.example/search?q=%LXWORD%";
    QTest::newRow("blank") << utf8 << "big apple"
                           << QByteArray("http://e.example/search?q=big%20apple");
    QTest::newRow("non-ASCII in UTF-8")
        << utf8 << "Straße" << QByteArray("http://e.example/search?q=Stra%C3%9Fe");
    // Each of these characters has a meaning of its own in an address. A bare & would end the
    // value of q, and a bare % would start an escape, so they become %26 and %25.
    QTest::newRow("reserved characters")
        << utf8 << "a&b/c?d#e+f%g"
        << QByteArray("http://e.example/search?q=a%26b%2Fc%3Fd%23e%2Bf%25g");
    QTest::newRow("unreserved characters stay")
        << utf8 << "a-b.c_d~e" << QByteArray("http://e.example/search?q=a-b.c_d~e");
    QTest::newRow("Cyrillic in Windows-1251")
        << "http://e.example/%LX1251%"
        << "привет" << QByteArray("http://e.example/%EF%F0%E8%E2%E5%F2");
    // Ё is the single byte A8 in this encoding. The other two characters have no byte there, so
    // each becomes a question mark, which is itself encoded as %3F.
    QTest::newRow("characters Windows-1251 lacks")
        << "http://e.example/%LX1251%"
        << "Ёé日" << QByteArray("http://e.example/%A8%3F%3F");
    QTest::newRow("Latin-1") << "http://e.example/?w=%LXISO1%"
                             << "Straße" << QByteArray("http://e.example/?w=Stra%DFe");
    QTest::newRow("characters Latin-1 lacks") << "http://e.example/?w=%LXISO1%"
                                              << "ж日" << QByteArray("http://e.example/?w=%3F%3F");
    // The same word takes three forms in one address: ё is D1 91 in UTF-8, B8 in Windows-1251 and
    // a question mark in Latin-1. The first placeholder comes back at the end to show that a
    // repeated one is replaced too.
    QTest::newRow("every placeholder, each one each time")
        << "http://e.example/%LXWORD%/x?a=%LX1251%&b=%LXISO1%&c=%LXWORD%"
        << "ёж" << QByteArray("http://e.example/%D1%91%D0%B6/x?a=%B8%E6&b=%3F%3F&c=%D1%91%D0%B6");
    QTest::newRow("no placeholder") << "http://e.example/fixed"
                                    << "anything" << QByteArray("http://e.example/fixed");
    // An inserted word must not be searched for placeholders again. Its percent signs become %25,
    // so %LXISO1% stays as text instead of being replaced by the word in Latin-1.
    QTest::newRow("a word that spells a placeholder")
        << "http://e.example/%LXWORD%"
        << "é%LXISO1%" << QByteArray("http://e.example/%C3%A9%25LXISO1%25");
    // A raw quote from the template would close the src attribute and let the rest become markup
    // of the page.
    QTest::newRow("quotes and brackets of the template are encoded")
        << "http://e.example/?q=%LXWORD%&x=\"><script>"
        << "w" << QByteArray("http://e.example/?q=w&x=%22%3E%3Cscript%3E");
}

void TestWebSite::placeholdersGetTheEncodedWord() {
    QFETCH(QString, urlTemplate);
    QFETCH(QString, word);
    QFETCH(QByteArray, address);

    QCOMPARE(addressIn(TestSupport::articleOf(siteOf(urlTemplate), word.toStdWString())), address);
}

void TestWebSite::articleIsAHiddenFrame() {
    sptr<Dictionary::Class> const site = siteOf("https://e.example/w?q=%LXWORD%");
    sptr<Dictionary::DataRequest> const request = site->getArticle(L"apple", {L"Apple", L"APPLE"});
    // Nothing waits for the request here: the article has to be complete as soon as getArticle
    // returns.
    QVERIFY(request->isFinished());
    QCOMPARE(request->getErrorString(), QString());
    QCOMPARE(TestSupport::dataOf(*request),
             frameOf(siteId.toLatin1(), "https://e.example/w?q=apple"));
}

void TestWebSite::framesOfTwoSitesHaveTheirOwnIds() {
    QByteArray const first = TestSupport::articleOf(siteOf("http://a.example/%LXWORD%"), L"x");
    // Both sites share one template, so only the dictionary id can tell their frames apart.
    QByteArray const second =
        TestSupport::articleOf(siteOf("http://a.example/%LXWORD%", QString(32, 'b')), L"x");
    QVERIFY(first.contains("id=\"lxexpandframe-" + siteId.toLatin1() + "\""));
    QVERIFY(second.contains("id=\"lxexpandframe-" + QByteArray(32, 'b') + "\""));
}

void TestWebSite::theWordIsOfferedAsItsOwnHeadword_data() {
    QTest::addColumn<QString>("word");

    QTest::newRow("plain") << "apple";
    QTest::newRow("empty") << "";
    QTest::newRow("blanks around, neither trimmed nor tested") << "  big apple ";
    QTest::newRow("non-ASCII") << "Straße";
}

void TestWebSite::theWordIsOfferedAsItsOwnHeadword() {
    QFETCH(QString, word);

    sptr<Dictionary::WordSearchRequest> const request =
        siteOf("http://e.example/%LXWORD%")->prefixMatch(word.toStdWString(), 0);
    QVERIFY(request->isFinished());
    // There is exactly one match whatever the word, even an empty one, and it comes back with its
    // blanks untouched.
    QCOMPARE(request->matchesCount(), size_t(1));
    QCOMPARE(QString::fromStdWString((*request)[0].word), word);
    QCOMPARE((*request)[0].speculative, 1);
}

QTEST_GUILESS_MAIN(TestWebSite)
#include "tst_website.moc"
