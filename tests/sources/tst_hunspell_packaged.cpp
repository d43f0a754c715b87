// Debian's Hunspell dictionaries in /usr/share/hunspell (hunspell-en-us,
// hunspell-de-de, hunspell-ru, all UTF-8), and an ISO 8859-1 copy of the
// German one made with the iconv program. Each test skips when its package
// or program is absent.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <hunspell/hunspell.hxx>

#include <set>

#include "dictionary/dictionary.h"
#include "sources/hunspell.h"

#include "hunspell_lookups.h"

namespace {

using HunspellLookups::articleOf;
using HunspellLookups::dictionaryOf;
using HunspellLookups::prefixOf;
using HunspellLookups::stemsOf;

QString const folder = QStringLiteral("/usr/share/hunspell");

bool installed(QString const& id) {
    return QFile::exists(folder + '/' + id + ".aff") && QFile::exists(folder + '/' + id + ".dic");
}

// Converts `from` (UTF-8) to ISO 8859-1 into `to` with the iconv program.
bool toLatin1(QString const& from, QString const& to) {
    QProcess iconv;
    iconv.setStandardOutputFile(to);
    iconv.start(QStringLiteral("iconv"), {"-f", "UTF-8", "-t", "ISO-8859-1", from});
    return iconv.waitForFinished(60000) && iconv.exitStatus() == QProcess::NormalExit &&
           iconv.exitCode() == 0;
}

} // namespace

class TestHunspellPackaged : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void displayNamesOfTheInstalledDictionaries();
    void englishStemSpellingAndSuggestions();
    void capitalisedNameHasNoArticle();
    void germanAndRussianStems();
    void latin1CopyAnswersAsTheOriginal_data();
    void latin1CopyAnswersAsTheOriginal();

private:
    QTemporaryDir latin1Folder;
    sptr<Dictionary::Class> original; // de_DE
    sptr<Dictionary::Class> latin1;   // its ISO 8859-1 copy
};

// The copy: the affix file's SET line changed, both files converted.
void TestHunspellPackaged::initTestCase() {
    if (!installed("de_DE") || QStandardPaths::findExecutable("iconv").isEmpty())
        return;
    original = dictionaryOf(folder, "de_DE");

    QFile affix(folder + "/de_DE.aff");
    QVERIFY(affix.open(QIODevice::ReadOnly));
    QByteArray text = affix.readAll();
    QVERIFY(text.contains("\nSET UTF-8\n"));
    text.replace("\nSET UTF-8\n", "\nSET ISO8859-1\n");
    QTemporaryDir scratch;
    QFile utf8Affix(scratch.filePath("de_DE.aff"));
    QVERIFY(utf8Affix.open(QIODevice::WriteOnly));
    QCOMPARE(utf8Affix.write(text), text.size());
    utf8Affix.close();

    QString const path = latin1Folder.path();
    QVERIFY(toLatin1(utf8Affix.fileName(), path + "/de_DE.aff"));
    QVERIFY(toLatin1(folder + "/de_DE.dic", path + "/de_DE.dic"));
    QFile words(path + "/de_DE.dic");
    QVERIFY(words.open(QIODevice::ReadOnly));
    QVERIFY(words.readAll().contains("\nStra\xdf"
                                     "e/"));
    latin1 = dictionaryOf(path, "de_DE");
}

void TestHunspellPackaged::displayNamesOfTheInstalledDictionaries() {
    // The display name of each file the packages install; de_BE and de_LU
    // are links to de_DE.
    std::map<QString, QString> const known = {{"en_US", "English (US) Morphology"},
                                              {"de_DE", "German Morphology"},
                                              {"de_BE", "German (BE) Morphology"},
                                              {"de_LU", "German (LU) Morphology"},
                                              {"ru_RU", "Russian Morphology"}};
    std::set<QString> expected;
    for (auto const& [id, name] : known)
        if (installed(id))
            expected.insert(id + " = " + name);
    if (expected.empty())
        QSKIP("hunspell-en-us, hunspell-de-de and hunspell-ru are not installed");

    std::set<QString> found;
    for (HunspellMorpho::DataFiles const& entry : HunspellMorpho::findDataFiles(folder))
        if (known.count(entry.dictId)) {
            found.insert(entry.dictId + " = " + entry.dictName);
            QCOMPARE(entry.affFileName, folder + '/' + entry.dictId + ".aff");
            QCOMPARE(entry.dicFileName, folder + '/' + entry.dictId + ".dic");
        }
    QCOMPARE(found, expected);
}

void TestHunspellPackaged::englishStemSpellingAndSuggestions() {
    if (!installed("en_US"))
        QSKIP("hunspell-en-us is not installed");
    sptr<Dictionary::Class> const english = dictionaryOf(folder, "en_US");
    QVERIFY(english);
    QCOMPARE(QString::fromStdString(english->getName()), QString("English (US) Morphology"));

    QCOMPARE(stemsOf(english, "houses"), QStringList{"house"});
    QCOMPARE(prefixOf(english, "houses"), QStringList{"houses"});
    QCOMPARE(prefixOf(english, "housse"), QStringList{});
    QVERIFY(articleOf(english, "houses").isNull());

    QByteArray const article = articleOf(english, "teh");
    QVERIFY2(article.startsWith("<div class=\"lxspellsuggestion\">Spelling suggestions: "
                                "<a href=\"bword://the\">the</a>, <a href=\"bword://"),
             article.constData());
    QVERIFY(article.endsWith("</a></div>"));
    QVERIFY(article.count("<a href=") > 2);
}

// "london" is misspelt, and the library suggests "London" (among others):
// the word is right but for its case, so there is no article.
void TestHunspellPackaged::capitalisedNameHasNoArticle() {
    if (!installed("en_US"))
        QSKIP("hunspell-en-us is not installed");
    Hunspell library(QFile::encodeName(folder + "/en_US.aff").constData(),
                     QFile::encodeName(folder + "/en_US.dic").constData());
    QVERIFY(!library.spell(std::string("london")));
    std::vector<std::string> const suggestions = library.suggest(std::string("london"));
    QVERIFY(suggestions.size() > 1);
    QCOMPARE(suggestions.front(), std::string("London"));

    sptr<Dictionary::Class> const english = dictionaryOf(folder, "en_US");
    QVERIFY(articleOf(english, "london").isNull());
    QCOMPARE(prefixOf(english, "London"), QStringList{"London"});
}

void TestHunspellPackaged::germanAndRussianStems() {
    if (installed("de_DE")) {
        sptr<Dictionary::Class> const german = dictionaryOf(folder, "de_DE");
        // Häuser analyses as häuser (the word but for case), haus and Haus:
        // equal stems apart from case are all kept.
        QCOMPARE(stemsOf(german, "Häuser"), (QStringList{"haus", "Haus"}));
        QCOMPARE(prefixOf(german, "Straße"), QStringList{"Straße"});
    }
    if (installed("ru_RU")) {
        sptr<Dictionary::Class> const russian = dictionaryOf(folder, "ru_RU");
        QCOMPARE(stemsOf(russian, "дома"), QStringList{"дом"});
        QCOMPARE(prefixOf(russian, "дома"), QStringList{"дома"});
        QVERIFY(articleOf(russian, "домо").contains("<a href=\"bword://дом\">дом</a>"));
    }
    if (!installed("de_DE") && !installed("ru_RU"))
        QSKIP("hunspell-de-de and hunspell-ru are not installed");
}

void TestHunspellPackaged::latin1CopyAnswersAsTheOriginal_data() {
    QTest::addColumn<QString>("word");

    for (char const* word : {"Häuser", "Straße", "Strase", "Müller", "Mueller", "Fußball", "Grüße",
                             "Gruesse", "schön", "Haus"})
        QTest::newRow(word) << QString::fromUtf8(word);
}

void TestHunspellPackaged::latin1CopyAnswersAsTheOriginal() {
    QFETCH(QString, word);
    if (!installed("de_DE"))
        QSKIP("hunspell-de-de is not installed");
    if (QStandardPaths::findExecutable("iconv").isEmpty())
        QSKIP("the iconv program is not installed");
    if (!latin1)
        QFAIL("the ISO 8859-1 copy of de_DE could not be made");

    QCOMPARE(prefixOf(latin1, word), prefixOf(original, word));
    QCOMPARE(stemsOf(latin1, word), stemsOf(original, word));
    QCOMPARE(articleOf(latin1, word), articleOf(original, word));
}

QTEST_MAIN(TestHunspellPackaged)
#include "tst_hunspell_packaged.moc"
