// Hunspell dictionaries made by the tests: finding and naming them in a
// folder, building the enabled ones, and the spelling, stem and suggestion
// requests, in UTF-8 and in 8-bit encodings.

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <sys/stat.h>

#include <memory>
#include <set>

#include "dictionary/dictionary.h"
#include "sources/hunspell.h"

#include "hunspell_lookups.h"

namespace {

using HunspellLookups::articleOf;
using HunspellLookups::dictionaryOf;
using HunspellLookups::prefixOf;
using HunspellLookups::stemsOf;
using TestSupport::dataOf;
using TestSupport::wordsOf;

// A small English affix file: the suffix S makes plurals, X joins compounds.
QByteArray const englishAffix = "SET UTF-8\n"
                                "TRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ'&\n"
                                "COMPOUNDFLAG X\n"
                                "SFX S Y 1\n"
                                "SFX S 0 s .\n";

// "peartree" carries its stem, with a blank in it, and a further field.
QByteArray const englishWords = "11\n"
                                "house/S\n"
                                "London\n"
                                "londons\n"
                                "londo\n"
                                "peartree st:pear tree po:noun\n"
                                "R&D\n"
                                "cat\n"
                                "car\n"
                                "foot/X\n"
                                "ball/X\n"
                                "tree\n";

// Writes the bytes as they are, which the 8-bit dictionaries rely on. A failed QVERIFY2 marks the
// test as failed but returns from this helper alone, so the caller goes on. The file is closed,
// and so flushed, when the function returns.
void writeFile(QString const& name, QByteArray const& bytes) {
    QFile file(name);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    file.write(bytes);
}

// Writes NAME.aff and NAME.dic into `folder`.
void writeDictionary(QString const& folder, QString const& name, QByteArray const& affix,
                     QByteArray const& words) {
    // Both files share one base name, by which a word list is matched to its affix file.
    writeFile(folder + '/' + name + ".aff", affix);
    writeFile(folder + '/' + name + ".dic", words);
}

// The names of the word lists that findDataFiles finds in `folder`, sorted.
QStringList wordListsIn(QString const& folder) {
    QStringList lists;
    for (HunspellMorpho::DataFiles const& entry : HunspellMorpho::findDataFiles(folder))
        lists << QFileInfo(entry.dicFileName).fileName();
    // The order found depends on the file system, so callers sort their expected names too and
    // compare the two lists.
    lists.sort();
    return lists;
}

} // namespace

// Tests the Hunspell source on dictionaries written into temporary folders: first the listing of
// files, then building, the three kinds of request, encodings, cancelling, and the reading of the
// files. The request tests share `english`; tests that depend on their own files, or on files not
// read yet, build a dictionary of their own.
class TestHunspell : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, before the first test.
    void initTestCase();

    void displayNames_data();
    void displayNames();
    void wordListBesideAffixFile_data();
    void wordListBesideAffixFile();
    void onlyRegularFilesAreDataFiles_data();
    void onlyRegularFilesAreDataFiles();
    void equalDisplayNamesKeepTheFirstListed();
    void emptyOrMissingFolderListsNothing();

    void enabledDictionariesInConfiguredOrder();
    void dictionaryIdAndFilesComeFromThePaths();

    void spellingCheckEchoesCorrectWords_data();
    void spellingCheckEchoesCorrectWords();
    void stemsOtherThanTheWord_data();
    void stemsOtherThanTheWord();
    void suggestionArticle_data();
    void suggestionArticle();
    void analysisLinesArePrinted();

    void eightBitDictionary();
    void wordOutsideTheEncodingGivesNothing();
    void hunspellOnlyEncodingNames();

    void cancelledRequestLeavesTheLibraryAlone_data();
    void cancelledRequestLeavesTheLibraryAlone();

    void filesAreReadOnceWhicheverComesFirst_data();
    void filesAreReadOnceWhicheverComesFirst();
    void dictionaryDroppedWhileItsFilesAreRead();
    void filesReplacedByFifosAfterListingFailTheLookups_data();
    void filesReplacedByFifosAfterListingFailTheLookups();

private:
    // Must outlive `english`, whose files are read when they are first needed and not when it is
    // built. Members are destroyed in reverse order, so the dictionary goes before its folder
    // does.
    QTemporaryDir englishFolder;
    sptr<Dictionary::Class> english;
};

// If a check fails here, Qt Test runs none of the tests, so they can use `english` without testing
// it for null.
void TestHunspell::initTestCase() {
    QVERIFY(englishFolder.isValid());
    writeDictionary(englishFolder.path(), "en_US", englishAffix, englishWords);
    english = dictionaryOf(englishFolder.path(), "en_US");
    QVERIFY(english);
}

// The part before the first "_" or "-" is taken as a language code. The rest goes into brackets
// unless it repeats the language, and a name with an unknown code is shown as it is.
void TestHunspell::displayNames_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");

    QTest::newRow("language and region") << "en_US"
                                         << "en_US"
                                         << "English (US) Morphology";
    QTest::newRow("other region") << "en_GB"
                                  << "en_GB"
                                  << "English (GB) Morphology";
    // "DE" equals "de" but for case, so the region adds nothing and is left out.
    QTest::newRow("hyphen, region repeats language") << "de-DE"
                                                     << "de-DE"
                                                     << "German Morphology";
    QTest::newRow("language only") << "de"
                                   << "de"
                                   << "German Morphology";
    QTest::newRow("upper-case language") << "RU_ru"
                                         << "RU_ru"
                                         << "Russian Morphology";
    QTest::newRow("no separator") << "xyz"
                                  << "xyz"
                                  << "xyz Morphology";
    QTest::newRow("unknown code") << "qq"
                                  << "qq"
                                  << "qq Morphology";
    // The region repeats the code here too, yet the whole name stays because the code has no
    // language name.
    QTest::newRow("unknown code with region") << "qq_QQ"
                                              << "qq_QQ"
                                              << "qq_QQ Morphology";
    // Only the first separator splits: "de" gives German, and the rest, "DE_frami", keeps its own
    // underscore.
    QTest::newRow("long region") << "de_DE_frami"
                                 << "de_DE_frami"
                                 << "German (DE_frami) Morphology";
}

void TestHunspell::displayNames() {
    QFETCH(QString, fileName);
    QFETCH(QString, id);
    QFETCH(QString, name);

    QTemporaryDir folder;
    writeDictionary(folder.path(), fileName, englishAffix, englishWords);
    std::vector<HunspellMorpho::DataFiles> const found =
        HunspellMorpho::findDataFiles(folder.path());
    // Checked before found[0] is read, since indexing an empty vector is undefined.
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found[0].dictId, id);
    QCOMPARE(found[0].dictName, name);
    QCOMPARE(found[0].affFileName, folder.path() + '/' + fileName + ".aff");
    QCOMPARE(found[0].dicFileName, folder.path() + '/' + fileName + ".dic");
}

void TestHunspell::wordListBesideAffixFile_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected"); // word-list names, in any order

    // The two extensions need not agree in case.
    QTest::newRow("upper-case affix, lower-case list")
        << QStringList{"fr.AFF", "fr.dic"} << QStringList{"fr.dic"};
    // Needs a file system that tells case apart; elsewhere the last two names would be one file.
    QTest::newRow("lower case preferred")
        << QStringList{"fr.AFF", "fr.dic", "fr.DIC"} << QStringList{"fr.dic"};
    QTest::newRow("upper-case list") << QStringList{"fr.aff", "fr.DIC"} << QStringList{"fr.DIC"};
    // An affix file without a word list is passed over and does not disturb the complete pair
    // beside it.
    QTest::newRow("no list") << QStringList{"fr.aff", "de.aff", "de.dic"} << QStringList{"de.dic"};
    QTest::newRow("mixed case is neither") << QStringList{"fr.aff", "fr.Dic"} << QStringList{};
}

void TestHunspell::wordListBesideAffixFile() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    QTemporaryDir folder;
    // Empty files are enough, as the listing does not depend on what is in them.
    for (QString const& file : files)
        writeFile(folder.filePath(file), "");
    // QFETCH made a local copy, so sorting it leaves the table's row as it was.
    expected.sort();
    QCOMPARE(wordListsIn(folder.path()), expected);
}

void TestHunspell::onlyRegularFilesAreDataFiles_data() {
    // Each name is a regular file, "|" a FIFO, "@" a folder, "->" a link to
    // what follows.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected"); // word-list names, in any order

    QTest::newRow("FIFO word list") << QStringList{"en_US.aff", "|en_US.dic"} << QStringList{};
    QTest::newRow("FIFO affix file") << QStringList{"|en_US.aff", "en_US.dic"} << QStringList{};
    QTest::newRow("folder word list") << QStringList{"en_US.aff", "@en_US.dic"} << QStringList{};
    QTest::newRow("folder affix file") << QStringList{"@en_US.aff", "en_US.dic"} << QStringList{};
    // Lower case is normally preferred, but a FIFO does not count as a candidate, so the
    // upper-case file is taken.
    QTest::newRow("FIFO lower case, file upper case")
        << QStringList{"fr.aff", "|fr.dic", "fr.DIC"} << QStringList{"fr.DIC"};
    // What the link leads to decides, not the link itself.
    QTest::newRow("link to a FIFO word list")
        << QStringList{"en_US.aff", "|pipe", "en_US.dic->pipe"} << QStringList{};
    QTest::newRow("link to a FIFO affix file")
        << QStringList{"|pipe", "en_US.aff->pipe", "en_US.dic"} << QStringList{};
    // Both pairs are listed although they lead to the same two files: nothing is merged by target,
    // and the display names differ.
    QTest::newRow("links to files")
        << QStringList{"real.aff", "real.dic", "en_US.aff->real.aff", "en_US.dic->real.dic"}
        << QStringList{"en_US.dic", "real.dic"};
    // One unusable pair must not stop the search for others.
    QTest::newRow("the others stay")
        << QStringList{"en_US.aff", "|en_US.dic", "de.aff", "de.dic"} << QStringList{"de.dic"};
}

// A FIFO would block the thread that reads it for ever.
void TestHunspell::onlyRegularFilesAreDataFiles() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    QTemporaryDir folder;
    // The entries are made in the order given, so a row names a target before the link to it. For
    // "en_US.aff->real.aff", section 0 is the name of the link and section 1 its target.
    for (QString const& file : files) {
        if (file.startsWith('|'))
            QCOMPARE(mkfifo(QFile::encodeName(folder.filePath(file.mid(1))).constData(), 0600), 0);
        else if (file.startsWith('@'))
            QVERIFY(QDir(folder.path()).mkdir(file.mid(1)));
        else if (file.contains("->"))
            QVERIFY(QFile::link(folder.filePath(file.section("->", 1)),
                                folder.filePath(file.section("->", 0, 0))));
        else
            writeFile(folder.filePath(file), "");
    }
    expected.sort();
    // If the listing opened a FIFO to look inside, the test would hang here, as nothing ever
    // writes to it.
    QCOMPARE(wordListsIn(folder.path()), expected);
}

// "en_US" and "en-US" both come out as "English (US) Morphology", and one entry is kept per
// display name, so three dictionaries on disk give two entries.
void TestHunspell::equalDisplayNamesKeepTheFirstListed() {
    QTemporaryDir folder;
    writeDictionary(folder.path(), "en_US", "", "");
    writeDictionary(folder.path(), "en-US", "", "");
    writeDictionary(folder.path(), "en_GB", "", "");

    // The listing follows the file system; whichever of the two came first
    // stays.
    QStringList listed;
    // Repeats the unsorted listing to learn which of the two came first; en_GB is filtered out by
    // the "US" test. This relies on the folder listing in the same order both times while nothing
    // in it changes.
    for (QFileInfo const& info : QDir(folder.path()).entryInfoList(QDir::Files, QDir::Unsorted))
        if (info.suffix() == "aff" && info.fileName().startsWith("en") &&
            info.fileName().contains("US"))
            listed << info.completeBaseName();

    std::vector<HunspellMorpho::DataFiles> const found =
        HunspellMorpho::findDataFiles(folder.path());
    QCOMPARE(found.size(), size_t(2));
    std::set<QString> names;
    // The display names are equal, so the id is what shows which of the two was kept.
    for (HunspellMorpho::DataFiles const& entry : found) {
        names.insert(entry.dictName);
        if (entry.dictName == "English (US) Morphology")
            QCOMPARE(entry.dictId, listed.front());
    }
    QCOMPARE(names, (std::set<QString>{"English (US) Morphology", "English (GB) Morphology"}));
}

// Neither an empty path nor a folder that does not exist is an error; both give an empty list.
void TestHunspell::emptyOrMissingFolderListsNothing() {
    QVERIFY(HunspellMorpho::findDataFiles(QString()).empty());
    QVERIFY(HunspellMorpho::findDataFiles(englishFolder.filePath("missing")).empty());

    // An id is enabled but no folder is set, so there is nothing to build it from.
    Config::Hunspell cfg;
    cfg.enabledDictionaries = {"en_US"};
    QVERIFY(HunspellMorpho::makeDictionaries(cfg).empty());
}

void TestHunspell::enabledDictionariesInConfiguredOrder() {
    QTemporaryDir folder;
    // The contents are the same in all three, as only the names matter here.
    writeDictionary(folder.path(), "en_GB", englishAffix, englishWords);
    writeDictionary(folder.path(), "de_DE", englishAffix, englishWords);
    writeDictionary(folder.path(), "xyz", englishAffix, englishWords);

    Config::Hunspell cfg;
    cfg.dictionariesPath = folder.path();
    // Neither alphabetical nor the order of creation, so the result can match only if the
    // configured order is kept. "gone" has no files and is skipped without leaving a gap.
    cfg.enabledDictionaries = {"xyz", "gone", "en_GB", "de_DE"};
    QStringList names;
    for (sptr<Dictionary::Class> const& dictionary : HunspellMorpho::makeDictionaries(cfg))
        names << QString::fromStdString(dictionary->getName());
    QCOMPARE(names,
             (QStringList{"xyz Morphology", "English (GB) Morphology", "German Morphology"}));
}

void TestHunspell::dictionaryIdAndFilesComeFromThePaths() {
    // The dictionary holds its paths as bytes in the file system's encoding, so the expected ones
    // are encoded the same way.
    std::string const affix = QFile::encodeName(englishFolder.filePath("en_US.aff")).toStdString();
    std::string const words = QFile::encodeName(englishFolder.filePath("en_US.dic")).toStdString();
    QCOMPARE(english->getDictionaryFiles(), (std::vector<std::string>{affix, words}));
    QCOMPARE(english->getId(), Dictionary::makeDictionaryId({affix, words}));
    QCOMPARE(english->getName(), std::string("English (US) Morphology"));
    // The counts stay at zero although the word list has eleven entries.
    QCOMPARE(english->getArticleCount(), 0u);
    QCOMPARE(english->getWordCount(), 0u);
    QCOMPARE(english->getLangFrom(), 0u);
    QVERIFY(english->getAlternateWritings(L"house").empty());

    // Moving the folder changes the id.
    QTemporaryDir other;
    // Same file names and same contents, so the folder is the only thing that can make the ids
    // differ.
    writeDictionary(other.path(), "en_US", englishAffix, englishWords);
    QVERIFY(dictionaryOf(other.path(), "en_US")->getId() != english->getId());
}

// Blanks and punctuation are stripped from both ends before the check, and a correct word comes
// back in its stripped form. The rows without a match expect an empty list and no error.
void TestHunspell::spellingCheckEchoesCorrectWords_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("matches");

    QTest::newRow("correct") << "house" << QStringList{"house"};
    // "houses" is not in the word list; it is accepted as "house" with the suffix S.
    QTest::newRow("made by a suffix") << "houses" << QStringList{"houses"};
    QTest::newRow("punctuation around") << "\u00abhouse\u00bb," << QStringList{"house"};
    QTest::newRow("closing bracket and comma") << "house)," << QStringList{"house"};
    QTest::newRow("brackets and comma") << "(house)," << QStringList{"house"};
    QTest::newRow("opening bracket alone") << "(house" << QStringList{"house"};
    QTest::newRow("square and curly brackets") << "{[house]}" << QStringList{"house"};
    QTest::newRow("brackets, quotes and blanks")
        << " \u00ab (house) \u00bb " << QStringList{"house"};
    QTest::newRow("full-width brackets") << "\uff08house\uff09" << QStringList{"house"};
    // Stripping works on the ends alone, so a bracket remains in the middle and the word is not a
    // correct one.
    QTest::newRow("brackets inside stay") << "(house(s))" << QStringList{};
    QTest::newRow("blanks around") << "  tree " << QStringList{"tree"};
    QTest::newRow("misspelt") << "hous" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("punctuation only") << ",.;" << QStringList{};
    // Input with a blank inside gives nothing, even though "tree" by itself is correct.
    QTest::newRow("blank inside") << "pear tree" << QStringList{};
}

void TestHunspell::spellingCheckEchoesCorrectWords() {
    QFETCH(QString, word);
    QFETCH(QStringList, matches);

    sptr<Dictionary::WordSearchRequest> const request =
        english->prefixMatch(word.toStdWString(), 1);
    QCOMPARE(wordsOf(request), matches);
    // A spelling match is marked as speculative, while a stem is not. For rows without matches the
    // loop does nothing.
    for (size_t i = 0; i < request->matchesCount(); ++i)
        QCOMPARE((*request)[i].speculative, 1);
    QVERIFY(request->getErrorString().isEmpty());
}

// Expects the stems that differ from the word by more than case, so that a word is not sent back
// to itself.
void TestHunspell::stemsOtherThanTheWord_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("stems");

    QTest::newRow("plural") << "houses" << QStringList{"house"};
    QTest::newRow("capitalised plural") << "Houses" << QStringList{"house"};
    QTest::newRow("stem is the word") << "house" << QStringList{};
    // The stem "house" differs from "House" in its capital alone and is left out. "Houses" above
    // keeps it, because there the ending differs too.
    QTest::newRow("stem is the word but for case") << "House" << QStringList{};
    // The entry reads "st:pear tree po:noun". The stem runs up to the next field and not to the
    // first blank, which would give "pear".
    QTest::newRow("stem with a blank, then a field") << "peartree" << QStringList{"pear tree"};
    // Accepted as foot and ball joined by the compound flag. Its analysis does not begin with a
    // stem field, so no stem is taken from it.
    QTest::newRow("compound: no leading stem field") << "football" << QStringList{};
    QTest::newRow("punctuation around") << "houses)," << QStringList{"house"};
    QTest::newRow("brackets around") << "(houses)," << QStringList{"house"};
    QTest::newRow("misspelt") << "hous" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("blank inside") << "two houses" << QStringList{};
}

void TestHunspell::stemsOtherThanTheWord() {
    QFETCH(QString, word);
    QFETCH(QStringList, stems);

    // Created before the request starts and kept to the end of the test, so the analysis lines
    // printed meanwhile do not mix with the test's own output.
    TestSupport::OutputCapture output(stdout);
    sptr<Dictionary::WordSearchRequest> const request =
        english->findHeadwordsForSynonym(word.toStdWString());
    QCOMPARE(wordsOf(request), stems);
    for (size_t i = 0; i < request->matchesCount(); ++i)
        QCOMPARE((*request)[i].speculative, 0);
}

void TestHunspell::suggestionArticle_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QByteArray>("article"); // null: no article

    // "cax" is one letter away from both words. "car" comes first although "cat" is listed
    // earlier: Hunspell tries letters in the order of the TRY line, which has r before t.
    QTest::newRow("two suggestions")
        << "cax"
        << QByteArray("<div class=\"lxspellsuggestion\">Spelling suggestions: "
                      "<a href=\"bword://car\">car</a>, <a href=\"bword://cat\">cat</a></div>");
    // The ampersand is escaped in the link's address as well as in its text.
    QTest::newRow("escaped for HTML")
        << "R&E"
        << QByteArray("<div class=\"lxspellsuggestion\">Spelling suggestions: "
                      "<a href=\"bword://R&amp;D\">R&amp;D</a></div>");
    QTest::newRow("in brackets")
        << "(cax),"
        << QByteArray("<div class=\"lxspellsuggestion\">Spelling suggestions: "
                      "<a href=\"bword://car\">car</a>, <a href=\"bword://cat\">cat</a></div>");
    QTest::newRow("correct word") << "house" << QByteArray();
    QTest::newRow("correct word in brackets") << "(house)" << QByteArray();
    // "London" differs from the word in case alone, and such a suggestion means no article at all,
    // even though "londons" and "londo" are close as well.
    QTest::newRow("wrong only in case, among other suggestions") << "london" << QByteArray();
    // The blank prevents suggestions, although "housse" alone is misspelt.
    QTest::newRow("blank inside") << "two housse" << QByteArray();
    QTest::newRow("nothing to suggest") << "qqqqqqqqqqqqqqqqqqqq" << QByteArray();
}

void TestHunspell::suggestionArticle() {
    QFETCH(QString, word);
    QFETCH(QByteArray, article);

    sptr<Dictionary::DataRequest> const request = english->getArticle(word.toStdWString(), {});
    TestSupport::waitFor(request);
    // QByteArray treats null and empty as equal, so the comparison below could not tell a missing
    // article from an empty one. The size can: it is negative when there is no data.
    QCOMPARE(request->dataSize() >= 0, !article.isNull());
    QCOMPARE(dataOf(*request), article);
    // Having nothing to suggest is not an error.
    QVERIFY(request->getErrorString().isEmpty());
}

void TestHunspell::analysisLinesArePrinted() {
    TestSupport::OutputCapture output(stdout);
    QCOMPARE(wordsOf(english->findHeadwordsForSynonym(L"houses")), QStringList{"house"});
    // The first line is the analysis as Hunspell gives it, with its leading blank, the stem and
    // the flag of the suffix. The second is the stem taken from it.
    QCOMPARE(output.text(), QByteArray(">>>Sugg:  st:house fl:S\n>>>>>Alt: house\n"));
}

void TestHunspell::eightBitDictionary() {
    QTemporaryDir folder;
    // The bytes are ISO 8859-1, as the SET line says. "Stra\xdf" ends its literal early because a
    // hex escape takes in every hex digit that follows, and the "e" of "Straße" is one.
    // "H\xe4user" needs no such break, since "u" is not a hex digit.
    writeDictionary(folder.path(), "de_DE",
                    "SET ISO8859-1\n"
                    "TRY esijanrtolcdugmphbyfvkwqxz\xe4\xfc\xf6\xdf\n"
                    "SFX N Y 1\n"
                    "SFX N 0 n .\n",
                    "3\n"
                    "Stra\xdf"
                    "e/N\n"
                    "H\xe4user/N\n"
                    "Haus\n");
    sptr<Dictionary::Class> const german = dictionaryOf(folder.path(), "de_DE");
    QVERIFY(german);

    QCOMPARE(prefixOf(german, "Straße"), QStringList{"Straße"});
    // The spelling with "ss" is not in the list and must not pass for the one with "ß".
    QCOMPARE(prefixOf(german, "Strasse"), QStringList{});
    // The suffix N adds "n", so "Häusern" leads back to "Häuser". The word goes to the library in
    // 8 bits and the stem comes back as Unicode.
    QCOMPARE(stemsOf(german, "Häusern"), QStringList{"Häuser"});
    QByteArray const article = articleOf(german, "Strase");
    // Looks for the one link and not for the whole article, so further suggestions do no harm.
    QVERIFY2(article.contains("<a href=\"bword://Straße\">Straße</a>"), article.constData());
}

void TestHunspell::wordOutsideTheEncodingGivesNothing() {
    QTemporaryDir folder;
    // ISO 8859-1 has no Cyrillic letters, so the word used below cannot be converted for this
    // dictionary.
    writeDictionary(folder.path(), "de", "SET ISO8859-1\n", "1\nHaus\n");
    sptr<Dictionary::Class> const german = dictionaryOf(folder.path(), "de");
    QVERIFY(german);

    // Each request prints the one line and finishes without a result or an
    // error text.
    std::wstring const word = L"дом";
    TestSupport::OutputCapture output(stdout);
    // The three requests are started together and may print in any order, which is why the lines
    // expected from them are the same.
    std::vector<sptr<Dictionary::Request>> const requests = {german->prefixMatch(word, 40),
                                                             german->findHeadwordsForSynonym(word),
                                                             german->getArticle(word, {})};
    for (sptr<Dictionary::Request> const& request : requests) {
        TestSupport::waitFor(request);
        QVERIFY(request->getErrorString().isEmpty());
    }
    // Only the start of a line is compared; what follows the colon is left open.
    QByteArray const line = "Hunspell: charset convertion error, no processing's done: ";
    QList<QByteArray> const printed = output.text().split('\n');
    // Splitting three lines that each end in a line break gives four parts, the last one empty.
    QCOMPARE(printed.size(), 4); // three lines and the empty rest
    for (int i = 0; i < 3; ++i)
        QVERIFY2(printed[i].startsWith(line), printed[i].constData());
    // The list holds the base type, so each cast relies on the position: 0 and 1 are word
    // searches, 2 is the article.
    QCOMPARE(std::static_pointer_cast<Dictionary::WordSearchRequest>(requests[0])->matchesCount(),
             size_t(0));
    QCOMPARE(std::static_pointer_cast<Dictionary::WordSearchRequest>(requests[1])->matchesCount(),
             size_t(0));
    // -1 means no data. The L suffix is needed because QCOMPARE wants the same type on both sides.
    QCOMPARE(std::static_pointer_cast<Dictionary::DataRequest>(requests[2])->dataSize(), -1L);
}

// Hunspell knows "microsoft-cp1251" and "TIS620-2533", which the system's
// iconv calls CP1251 and TIS-620.
void TestHunspell::hunspellOnlyEncodingNames() {
    QTemporaryDir folder;
    // The word list holds the word looked up below as bytes of the encoding that SET names. If
    // that name were not understood, the lookup could not find it.
    writeDictionary(folder.path(), "ru", "SET microsoft-cp1251\n", "1\n\xe4\xee\xec\n");
    writeDictionary(folder.path(), "th", "SET TIS620-2533\n", "1\n\xca\xc7\xd1\xca\xb4\xd5\n");

    // The dictionary is a temporary that lives to the end of this statement, which is long enough
    // because prefixOf returns the finished words.
    QCOMPARE(prefixOf(dictionaryOf(folder.path(), "ru"), QString::fromUtf8("дом")),
             QStringList{QString::fromUtf8("дом")});
    QCOMPARE(prefixOf(dictionaryOf(folder.path(), "th"), QString::fromUtf8("สวัสดี")),
             QStringList{QString::fromUtf8("สวัสดี")});
}

// The number picks which of the three requests the test makes.
void TestHunspell::cancelledRequestLeavesTheLibraryAlone_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("spelling") << 0;
    QTest::newRow("stems") << 1;
    QTest::newRow("suggestions") << 2;
}

// A request cancelled while its job still waits in the pool's queue
// finishes without asking the library: here, without its result.
void TestHunspell::cancelledRequestLeavesTheLibraryAlone() {
    QFETCH(int, kind);

    // Every thread of the pool waits at the gate. The blockers share the
    // semaphores, so that a blocker still waking up after the test has
    // ended never touches a freed one.
    struct Blockade {
        // `busy` counts the blockers that have got hold of a thread; `gate` keeps them there until
        // the test lets them go.
        QSemaphore busy, gate;
    };
    auto const blockade = std::make_shared<Blockade>();
    QThreadPool& pool = *QThreadPool::globalInstance();
    int const threads = pool.maxThreadCount();
    // One blocker for each thread the pool may use. The lambda copies the shared pointer, so the
    // semaphores live as long as the last blocker.
    for (int i = 0; i < threads; ++i)
        pool.start([blockade] {
            blockade->busy.release();
            blockade->gate.acquire();
        });
    // Returns once all the blockers are running. From then on no thread is free, and the job of
    // the request made below has to queue.
    blockade->busy.acquire(threads);

    // These words would each give a result if the request were not cancelled, so an empty result
    // shows that the library was not asked.
    sptr<Dictionary::Request> request;
    if (kind == 0)
        request = english->prefixMatch(L"house", 1);
    else if (kind == 1)
        request = english->findHeadwordsForSynonym(L"houses");
    else
        request = english->getArticle(L"cax", {});
    // Shows that the job has not run yet; otherwise the cancelling below would test nothing.
    QVERIFY(!request->isFinished());
    request->cancel();
    // Opened after the cancel, so that the job finds itself cancelled when it gets a thread.
    // Opening the gate first would leave the outcome to chance.
    blockade->gate.release(threads);
    TestSupport::waitFor(request);

    // The type of the request tells which kind of emptiness to expect: no matches for a word
    // search, size -1 for an article.
    if (auto const search = std::dynamic_pointer_cast<Dictionary::WordSearchRequest>(request))
        QCOMPARE(search->matchesCount(), size_t(0));
    else
        QCOMPARE(std::dynamic_pointer_cast<Dictionary::DataRequest>(request)->dataSize(), -1L);
}

// A word list long enough that reading it takes the pool a while.
QByteArray longWordList() {
    // The first line of a .dic file gives the number of entries: "house" and the 20000 generated
    // words make 20001.
    QByteArray words = "20001\nhouse/S\n";
    for (int i = 0; i < 20000; ++i)
        words += "word" + QByteArray::number(i) + "/S\n";
    return words;
}

// Combines who starts the reading with how many lookups arrive. With 32, lookups can meet the
// reading while it is still going on.
void TestHunspell::filesAreReadOnceWhicheverComesFirst_data() {
    QTest::addColumn<bool>("deferredInitFirst");
    QTest::addColumn<int>("lookups");
    QTest::newRow("a lookup, no deferred initialisation") << false << 1;
    QTest::newRow("deferred initialisation, then a lookup") << true << 1;
    QTest::newRow("lookups from the whole pool at once") << false << 32;
    QTest::newRow("deferred initialisation, lookups at once") << true << 32;
}

// The files are read by the deferred initialisation on the pool or by the
// first lookup, whichever runs first; lookups that come meanwhile wait for
// them and answer as ever.
void TestHunspell::filesAreReadOnceWhicheverComesFirst() {
    QFETCH(bool, deferredInitFirst);
    QFETCH(int, lookups);

    QTemporaryDir folder;
    // A new dictionary for each row, because the files of the shared one may have been read by an
    // earlier test.
    writeDictionary(folder.path(), "en_US", englishAffix, longWordList());
    sptr<Dictionary::Class> const dictionary = dictionaryOf(folder.path(), "en_US");
    QVERIFY(dictionary);
    if (deferredInitFirst) {
        dictionary->deferredInit();
        dictionary->deferredInit(); // a second call starts nothing more
    }

    // All lookups are started before the first is waited for, so that they overlap. Declared after
    // the dictionary, the requests are also destroyed before it.
    std::vector<sptr<Dictionary::WordSearchRequest>> requests;
    // Odd numbers ask for a plural of the first entry, even ones for a plural from further down
    // the list, so an answer given from a half-read list would show.
    for (int i = 0; i < lookups; ++i)
        requests.push_back(dictionary->prefixMatch(i % 2 ? L"houses" : L"word123s", 1));
    for (int i = 0; i < lookups; ++i)
        QCOMPARE(wordsOf(requests[size_t(i)]), QStringList{i % 2 ? "houses" : "word123s"});
    // A suggestion request made afterwards works on the same loaded files.
    QCOMPARE(articleOf(dictionary, "hous"),
             QByteArray("<div class=\"lxspellsuggestion\">Spelling suggestions: "
                        "<a href=\"bword://house\">house</a></div>"));
}

// The last reference to a dictionary goes while the pool still reads its
// files: the dictionary waits for that before it goes (the sanitizer builds
// see any touch of a freed one).
void TestHunspell::dictionaryDroppedWhileItsFilesAreRead() {
    QTemporaryDir folder;
    writeDictionary(folder.path(), "en_US", englishAffix, longWordList());
    // Whether the reference goes before, during or after the reading is a matter of timing;
    // several rounds give more chances to hit the middle.
    for (int i = 0; i < 4; ++i) {
        sptr<Dictionary::Class> dictionary = dictionaryOf(folder.path(), "en_US");
        QVERIFY(dictionary);
        // Starts the reading on the pool and comes back, so the reset below can overtake it.
        dictionary->deferredInit();
        dictionary.reset();
    }
    // Lets the pool finish before the folder is removed and the next test begins.
    QThreadPool::globalInstance()->waitForDone();
}

void TestHunspell::filesReplacedByFifosAfterListingFailTheLookups_data() {
    QTest::addColumn<QString>("replaced");
    QTest::addColumn<bool>("deferredInitFirst");
    QTest::newRow("word list, read by a lookup") << "en_US.dic" << false;
    QTest::newRow("word list, read ahead") << "en_US.dic" << true;
    QTest::newRow("affix file, read by a lookup") << "en_US.aff" << false;
}

// A data file replaced by a FIFO between the listing and the reading makes
// every lookup of that dictionary fail with the reason, never wait for ever;
// dropping the dictionary waits for nothing.
void TestHunspell::filesReplacedByFifosAfterListingFailTheLookups() {
    QFETCH(QString, replaced);
    QFETCH(bool, deferredInitFirst);

    QTemporaryDir folder;
    writeDictionary(folder.path(), "en_US", englishAffix, englishWords);
    // Built while both files are still regular; had the FIFO been there already, the listing would
    // have left the dictionary out.
    sptr<Dictionary::Class> dictionary = dictionaryOf(folder.path(), "en_US");
    QVERIFY(dictionary);
    QString const path = folder.filePath(replaced);
    // The old file has to go first, since mkfifo fails on a name that exists.
    QVERIFY(QFile::remove(path));
    QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Here the reading ahead meets the FIFO first, with no request to report to. The reason must
    // be kept for the lookups that follow.
    if (deferredInitFirst)
        dictionary->deferredInit();

    // The message names the file that was replaced, so a failure on the affix file can be told
    // from one on the word list.
    QString const error =
        "Can't load the Hunspell dictionary: Not a regular file: " + QDir::toNativeSeparators(path);
    // The second round checks that the failure lasts: later lookups get the same reason, not an
    // empty result without one.
    for (int i = 0; i < 2; ++i) {
        sptr<Dictionary::WordSearchRequest> const prefix = dictionary->prefixMatch(L"house", 1);
        QCOMPARE(wordsOf(prefix), QStringList{});
        QCOMPARE(prefix->getErrorString(), error);
        // "hous" would bring a suggestion if the files could be read, so the missing article comes
        // from the failure.
        sptr<Dictionary::DataRequest> const article = dictionary->getArticle(L"hous", {});
        TestSupport::waitFor(article);
        QCOMPARE(article->dataSize(), -1L);
        QCOMPARE(article->getErrorString(), error);
    }
    // Dropping the dictionary waits for a reading under way. A thread stuck on the FIFO would make
    // the test hang here or in the wait that follows.
    dictionary.reset();
    QThreadPool::globalInstance()->waitForDone();
}

QTEST_MAIN(TestHunspell)
#include "tst_hunspell.moc"
