// DSL files read by another program: Debian's pyglossary reads every copy of
// the sample dictionary with its own DSL reader, and must find the same
// header values and the same headword lines, article by article, as the
// scanner.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include "formats/dsl_details.h"

namespace {

// The interpreter is named by its full path, so the search path plays no part and one existence
// check can decide whether the test runs.
QString const python = QStringLiteral("/usr/bin/python3");
QString const script = QStringLiteral(LEXMORA_TEST_DATA "/../formats/read_dsl_pyglossary.py");
QString const fixtures = QStringLiteral(LEXMORA_TEST_DATA "/dsl/");

struct Reading {
    QString name;
    QString indexLanguage;
    QString contentsLanguage;
    QList<QStringList> entries; // the headword lines of each article with a body
};

// What the scanner reads: header values and, for every article that has a
// body line, its headword lines.
Reading readWithScanner(QString const& path) {
    Dsl::Details::DslScanner scanner(QFile::encodeName(path).toStdString());
    Reading reading{QString::fromStdWString(scanner.getHeaderName()),
                    QString::fromStdWString(scanner.getIndexLanguage()),
                    QString::fromStdWString(scanner.getContentsLanguage()),
                    {}};
    QStringList headwords;
    bool hasBody = false;
    // Closes the article being gathered. Headwords are stored only once a body was seen, so a
    // heading with no body is dropped, and both variables are reset either way.
    auto endArticle = [&] {
        if (!headwords.isEmpty() && hasBody)
            reading.entries << headwords;
        headwords.clear();
        hasBody = false;
    };

    std::wstring line;
    uint32_t offset;
    while (scanner.readNextLine(line, offset)) {
        // An empty line neither ends an article nor counts as body; skipping it here also keeps
        // line[0] below valid.
        if (line.empty())
            continue;
        // Leading whitespace marks a body line, but one with nothing else on it does not give the
        // article a body.
        if (isDslWs(line[0])) {
            if (!QString::fromStdWString(line).trimmed().isEmpty())
                hasBody = true;
            continue;
        }
        // Headword lines in a row share one article; only a headword after a body starts the next.
        // The lines "a", "b", "  x", "c", "  y" thus give {a, b} and {c}.
        if (hasBody)
            endArticle();
        headwords << QString::fromStdWString(line).trimmed();
    }
    // No headword follows the last article, so it has to be closed here.
    endArticle();
    return reading;
}

// What pyglossary reads; its exit code in `exitCode`.
Reading readWithPyglossary(QString const& path, QString const& encoding, int& exitCode) {
    QProcess process;
    process.start(python, {script, path, encoding});
    process.waitForFinished(60000);
    // A crash becomes -1, which is neither success nor the code that skips the test, so it fails.
    exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Output that is not a JSON object gives an empty one, and the reading then has empty names
    // and no entries.
    QJsonObject const json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    Reading reading{json["name"].toString(),
                    json["indexLanguage"].toString(),
                    json["contentsLanguage"].toString(),
                    {}};
    for (QJsonValue const entry : json["entries"].toArray()) {
        QStringList headwords;
        for (QJsonValue const word : entry.toArray())
            headwords << word.toString().trimmed();
        reading.entries << headwords;
    }
    return reading;
}

} // namespace

class TestDslPyglossary : public QObject {
    Q_OBJECT

private slots:
    void bothReadersFindTheSameHeadwords_data();
    void bothReadersFindTheSameHeadwords();
};

void TestDslPyglossary::bothReadersFindTheSameHeadwords_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("encoding"); // as pyglossary names it
    QTest::addColumn<bool>("crlf");

    // Python's "utf-8-sig" drops a leading byte order mark, which would otherwise stay in the
    // text.
    QTest::newRow("UTF-8") << "sample-utf8.dsl"
                           << "utf-8-sig" << false;
    // "utf-16" takes the byte order from the file's mark, so both byte orders use the same name.
    QTest::newRow("UTF-16LE") << "sample-utf16le.dsl"
                              << "utf-16" << false;
    QTest::newRow("UTF-16BE") << "sample-utf16be.dsl"
                              << "utf-16" << false;
    QTest::newRow("WINDOWS-1250") << "sample-1250.dsl"
                                  << "cp1250" << false;
    QTest::newRow("WINDOWS-1251") << "sample-1251.dsl"
                                  << "cp1251" << false;
    QTest::newRow("WINDOWS-1252") << "sample-1252.dsl"
                                  << "cp1252" << false;
    // For the compressed copies the encoding is that of the text inside.
    QTest::newRow("dictzip") << "sample-dictzip.dsl.dz"
                             << "utf-16" << false;
    QTest::newRow("plain gzip") << "sample-gzip.dsl.dz"
                                << "utf-16" << false;
    QTest::newRow("CR LF line ends") << "sample-utf8.dsl"
                                     << "utf-8-sig" << true;
}

void TestDslPyglossary::bothReadersFindTheSameHeadwords() {
    QFETCH(QString, file);
    QFETCH(QString, encoding);
    QFETCH(bool, crlf);

    if (!QFile::exists(python))
        QSKIP("needs /usr/bin/python3");

    // Has to outlive both readers, since path may point into it and the directory is deleted with
    // this object.
    QTemporaryDir dir;
    QString path = fixtures + file;
    // The replacement works on bytes, so it suits UTF-8 but would misalign UTF-16 text. Leaving
    // the block closes the copy, which flushes it before either reader opens it.
    if (crlf) {
        QFile source(path);
        QVERIFY(source.open(QIODevice::ReadOnly));
        path = dir.filePath(file);
        QFile copy(path);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(source.readAll().replace("\n", "\r\n"));
    }

    int exitCode = 0;
    Reading const theirs = readWithPyglossary(path, encoding, exitCode);
    // Checked before the comparison with 0, or a missing package would fail the test instead of
    // skipping it.
    if (exitCode == 2)
        QSKIP("needs the Debian package python3-pyglossary");
    QCOMPARE(exitCode, 0);

    Reading const ours = readWithScanner(path);
    QCOMPARE(ours.name, theirs.name);
    QCOMPARE(ours.indexLanguage, theirs.indexLanguage);
    QCOMPARE(ours.contentsLanguage, theirs.contentsLanguage);
    QCOMPARE(ours.entries, theirs.entries);
    // Two readers that both found nothing would agree, so the number of articles is fixed too.
    QCOMPARE(ours.entries.size(), 5);
}

QTEST_APPLESS_MAIN(TestDslPyglossary)
#include "tst_dsl_pyglossary.moc"
