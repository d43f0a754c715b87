// The engine over Debian's small StarDict and dictd dictionaries
// (stardict-czech, dict-jargon), indexed once into a temporary folder: the
// word finder's ranks and the page of a word both know, and the close words
// of a word neither knows. Skips without the packages.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/article_maker.h"
#include "engine/wordfinder.h"
#include "formats/dictdfiles.h"
#include "formats/stardict.h"
#include "support/requests.h"

namespace {

char const czechIfo[] = "/usr/share/stardict/dic/czech-cizi.ifo";
char const jargonIndex[] = "/usr/share/dictd/jargon.index";

QStringList words(WordFinder const& finder) {
    QStringList result;
    // The results are pairs of a word and its speculative flag; just the word is kept, in ranked
    // order.
    for (auto const& result_ : finder.getRankedResults())
        result << result_.first;
    return result;
}

QByteArray pageOf(sptr<Dictionary::DataRequest> const& page) {
    // A page that is finished already sends no further signal, and waiting for one would last the
    // full 20 seconds. If time runs out the result is empty, and the checks for expected text then
    // fail.
    if (!page->isFinished()) {
        QSignalSpy finished(page.get(), &Dictionary::Request::finished);
        if (!finished.wait(20000))
            return {};
    }
    return TestSupport::dataOf(*page);
}

} // namespace

class RealDictionariesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void prefixSearchRanksAcrossDictionaries();
    void stemmedSearchFindsTheStem();
    void pageHoldsBothArticlesInGroupOrder();
    void unknownWordOffersCloseWords();

private:
    // Declared before `dictionaries` on purpose: members are destroyed in reverse order, so the
    // dictionaries go first and the folder with their index files after them.
    QTemporaryDir indexDir;
    QTemporaryDir home;
    std::vector<sptr<Dictionary::Class>> dictionaries;
    // Empty until unknownWordOffersCloseWords() adds a group; the page test before it runs without
    // groups.
    Instances::Groups groups;
};

void RealDictionariesTest::initTestCase() {
    // A skip inside initTestCase() skips the whole class, so the tests below can count on both
    // dictionaries.
    if (!QFile::exists(czechIfo))
        QSKIP("stardict-czech is not installed");
    if (!QFile::exists(jargonIndex))
        QSKIP("dict-jargon is not installed");
    qputenv("HOME", QFile::encodeName(home.path()));

    TestSupport::RecordingInitializing initializing;
    std::string const folder = indexDir.path().toStdString() + "/";
    // StarDict comes first, so dictionaries[0] is the Czech one and dictionaries[1] the jargon
    // file. The page test relies on these positions for its ids and for the order of the articles.
    for (auto const& made : {Stardict::makeDictionaries({czechIfo}, folder, initializing),
                             DictdFiles::makeDictionaries({jargonIndex}, folder, initializing)})
        dictionaries.insert(dictionaries.end(), made.begin(), made.end());
    QCOMPARE(dictionaries.size(), size_t(2));
}

void RealDictionariesTest::prefixSearchRanksAcrossDictionaries() {
    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    finder.prefixMatch("hacke", dictionaries);
    // The search may end inside prefixMatch(). Its signal has then been counted, and waiting for
    // another would time out, so the count is looked at first.
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QStringList const found = words(finder);
    // Both know "hacker"; it is shown once, before its longer relatives.
    QCOMPARE(found.value(0), QString("hacker"));
    QCOMPARE(found.count("hacker"), 1);
    QVERIFY(found.contains("hacker ethic"));

    finder.prefixMatch("hacker", dictionaries);
    // The spy goes on counting over both searches, so the end of the second one is a count of 2.
    QVERIFY(finished.count() == 2 || finished.wait(20000));
    // The exact word, then headwords holding it as a word, then extensions.
    QStringList const exact = words(finder);
    QCOMPARE(exact.value(0), QString("hacker"));
    qsizetype const holding = exact.indexOf("hacker ethic");
    // indexOf() gives -1 for a missing word, so this checks both that the phrase was found and
    // that it is not the first result.
    QVERIFY(holding > 0);
    // A result without a space is taken for a mere extension of "hacker". It must come after
    // "hacker ethic", which holds the query as a whole word. Position 0, the exact match, is left
    // out.
    for (qsizetype i = 1; i < exact.size(); ++i)
        if (!exact[i].contains(' '))
            QVERIFY2(i > holding, qPrintable(exact[i]));
    QCOMPARE(finder.getSearchError(), QString());
}

void RealDictionariesTest::stemmedSearchFindsTheStem() {
    WordFinder finder;
    QSignalSpy finished(&finder, &WordFinder::finished);
    // The query is a plural; its stem "hacker" has to be among the results, of which a stemmed
    // search publishes at most 15.
    finder.stemmedMatch("hackers", dictionaries);
    QVERIFY(finished.count() == 1 || finished.wait(20000));
    QStringList const found = words(finder);
    QVERIFY(found.contains("hacker"));
    QVERIFY(found.size() <= 15);
}

void RealDictionariesTest::pageHoldsBothArticlesInGroupOrder() {
    // There are no groups and the group id is 0, and the page still holds the articles of both
    // dictionaries, in the order of the list given to the maker.
    ArticleMaker const maker(dictionaries, groups, QString());
    QByteArray const page = pageOf(maker.makeDefinitionFor("hacker", 0));
    QByteArray const czech = "lxfrom-" + QByteArray::fromStdString(dictionaries[0]->getId());
    QByteArray const jargon = "lxfrom-" + QByteArray::fromStdString(dictionaries[1]->getId());

    QVERIFY(page.startsWith(QByteArray::fromStdString(maker.makeHtmlHeader("hacker", QString()))));
    // The first article bears the extra class of the active one; the second, checked below, must
    // not have it.
    QVERIFY(page.contains("<span class=\"lxarticle lxactivearticle\" id=\"" + czech + "\""));
    QVERIFY(page.contains("</span><span class=\"lxarticleseparator\"></span>"));
    QVERIFY(page.contains("<span class=\"lxarticle\" id=\"" + jargon + "\""));
    QVERIFY(page.indexOf(czech) < page.indexOf(jargon));
    QVERIFY(page.contains("</span>Slovník cizích slov</div>"));
    QVERIFY(page.contains("</span>jargon</div>"));
    QVERIFY(!page.contains("<div class=\"lxnotfound\">"));
    QVERIFY(page.endsWith("</span></body></html>"));
}

void RealDictionariesTest::unknownWordOffersCloseWords() {
    // The message for an unknown word names the group, so a group with a name is needed here. Its
    // id 1 is the one passed to makeDefinitionFor().
    groups.emplace_back("Both");
    groups.back().id = 1;
    groups.back().dictionaries = dictionaries;
    ArticleMaker const maker(dictionaries, groups, QString());
    QByteArray const page = pageOf(maker.makeDefinitionFor("hackerz", 1));
    QVERIFY(page.contains("No translation for <b>hackerz</b> was found in group <b>Both</b>."));
    QVERIFY(page.contains("<span class=\"lxstemmedsuggestion_body\">"));
    // A suggestion is a link that looks up the word it shows: "hackerz" has no article, but its
    // close word "hacker" has.
    QVERIFY(page.contains("<a href=\"bword://hacker\">hacker</a>"));
    QVERIFY(page.endsWith("</span></div></body></html>"));
}

QTEST_GUILESS_MAIN(RealDictionariesTest)
#include "tst_realdictionaries.moc"
