// StarDict dictionaries written by another program: Debian's pyglossary
// converts a small tab-separated glossary (with a synonym) into StarDict
// files, plain or dictzip, with one field type or typed fields.

#include "formats/stardict.h"
#include "support/outputcapture.h"
#include "support/requests.h"

#include "text/htmlescape.h"
#include "text/utf8.h"

#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestSupport::articleOf;
using TestSupport::OutputCapture;
using TestSupport::wordsOf;

// The path is fixed, so PATH is not searched; where the file does not exist, the test skips rather
// than fails.
QString const pyglossary = "/usr/bin/pyglossary";

// Each article compared below ends in this run of closing tags, 12 for font and 8 each for b and
// i, whatever its own markup holds. The comparisons are exact, so every expected article has to
// append it whole.
char const suffix[] = "</font></font></font></font></font></font></font></font></font></font>"
                      "</font></font></b></b></b></b></b></b></b></b></i></i></i></i></i></i>"
                      "</i></i>";

} // namespace

// Qt Test runs the private slots and calls a test once for each row added by the slot of the same
// name ending in _data.
class TestStardictPyglossary : public QObject {
    Q_OBJECT

private slots:
    void convertedGlossaryAnswers_data();
    void convertedGlossaryAnswers();
};

void TestStardictPyglossary::convertedGlossaryAnswers_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QByteArray>("appleHtml");
    QTest::addColumn<QByteArray>("pearHtml");

    QByteArray const appleH = "<div class=\"sdct_h\">an <b>apple</b></div>";
    // One field type covers the whole dictionary here, so even the pear's text, which has no
    // markup, is expected in an h block.
    QTest::newRow("dictzip, one field type")
        << "dictzip=True;sametypesequence=h"
        << "out.dict.dz" << appleH << QByteArray("<div class=\"sdct_h\">plain pear</div>");
    // With a type for each field, the pear is expected as preformatted m text while the apple
    // stays h.
    QTest::newRow("plain, typed fields")
        << "dictzip=False"
        << "out.dict" << appleH
        << "<div class=\"sdct_m\">" + QByteArray::fromStdString(Html::preformat("plain pear")) +
               "</div>";
}

void TestStardictPyglossary::convertedGlossaryAnswers() {
    QFETCH(QString, options);
    QFETCH(QString, dataFile);
    QFETCH(QByteArray, appleHtml);
    QFETCH(QByteArray, pearHtml);

    if (!QFile::exists(pyglossary))
        QSKIP("needs the Debian package python3-pyglossary");

    QTemporaryDir dir;
    QFile glossary(dir.filePath("in.txt"));
    QVERIFY(glossary.open(QIODevice::WriteOnly));
    // The bar gives apple the second name pomme, which is what makes the converter write out.syn.
    glossary.write("apple|pomme\tan <b>apple</b>\nPear\tplain pear\n");
    glossary.close();

    // In memory and with a home of its own, so that runs never share a cache.
    QProcess convert;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.path());
    convert.setProcessEnvironment(environment);
    // Merged so that the message of a failed conversion below holds what went to stderr too.
    convert.setProcessChannelMode(QProcess::MergedChannels);
    convert.start(pyglossary, {dir.filePath("in.txt"), dir.filePath("out.ifo"),
                               "--read-format=Tabfile", "--write-format=Stardict",
                               "--write-options=" + options, "--indirect", "--no-progress-bar"});
    // -1 waits without a time limit; the result is false when the program could not be started.
    QVERIFY(convert.waitForFinished(-1));
    QVERIFY2(convert.exitCode() == 0, convert.readAll().constData());
    QVERIFY(QFile::exists(dir.filePath(dataFile)));
    QVERIFY(QFile::exists(dir.filePath("out.syn")));

    TestSupport::RecordingInitializing initializing;
    std::vector<sptr<Dictionary::Class>> dictionaries;
    {
        OutputCapture out(stdout);
        dictionaries = Stardict::makeDictionaries(
            {QFile::encodeName(dir.filePath("out.ifo")).toStdString()},
            QFile::encodeName(dir.path()).toStdString() + '/', initializing);
    }
    QCOMPARE(dictionaries.size(), size_t(1));
    sptr<Dictionary::Class> const dict = dictionaries[0];
    // The third file listed must be the variant this row wrote, out.dict.dz or out.dict.
    QCOMPARE(dict->getDictionaryFiles()[2],
             QFile::encodeName(dir.filePath(dataFile)).toStdString());

    QCOMPARE(articleOf(dict, L"apple"), "<h3>apple</h3>" + appleHtml + suffix);
    QCOMPARE(articleOf(dict, L"pear"), "<h3>Pear</h3>" + pearHtml + suffix);
    // A synonym opens the article under its main headword, not under the word looked up.
    QCOMPARE(articleOf(dict, L"pomme"), "<h3>apple</h3>" + appleHtml + suffix);
    QCOMPARE(wordsOf(dict->findHeadwordsForSynonym(L"pomme")), QStringList{"apple"});
    // Case is ignored, so p finds Pear, and the synonym counts as a match of its own.
    QCOMPARE(wordsOf(dict->prefixMatch(L"p", 40)), (QStringList{"Pear", "pomme"}));
}

QTEST_GUILESS_MAIN(TestStardictPyglossary)
#include "tst_stardict_pyglossary.moc"
