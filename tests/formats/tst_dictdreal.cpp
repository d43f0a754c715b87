// Real dictd databases from Debian's dict-* packages, indexed once per run
// into a temporary folder and checked against their files read here on their
// own: the text index parsed by this test and the data inflated whole with
// zlib's gzip reader.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <zlib.h>

#include "dictionary/dictionary.h"
#include "formats/dictdfiles.h"

#include "support/requests.h"
#include "text/folding.h"
#include "text/htmlescape.h"
#include "text/utf8.h"

namespace {

using TestSupport::dataOf;

// The trailing slash matters: file names are appended to this string directly.
QString const dictdFolder = QStringLiteral("/usr/share/dictd/");

// Debian package of each database.
std::map<QString, QString> const packages = {{"jargon", "dict-jargon"},
                                             {"wn", "dict-wn"},
                                             {"gcide", "dict-gcide"},
                                             {"freedict-eng-deu", "dict-freedict-eng-deu"}};

// Records the name of each dictionary that makeDictionaries reports it is indexing. A list that
// stays empty therefore shows that existing indexes were used.
class NameCollector : public Dictionary::Initializing {
public:
    void indexingDictionary(std::string const& name) override {
        names << QString::fromStdString(name);
    }
    QStringList names;
};

// One line of the text index. The offset and size count bytes in the uncompressed data, so they
// can be applied only to what inflateFile returns.
struct IndexLine {
    QByteArray headword;
    quint64 offset;
    quint64 size;
};

// Reads the digits as one number in base 64, most significant digit first, not as base64-encoded
// bytes. For example "BA" gives 1 * 64 + 0 = 64, and an empty field gives 0.
quint64 base64Number(QByteArray const& digits) {
    static QByteArray const alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    quint64 value = 0;
    for (char digit : digits)
        value = value * 64 + quint64(alphabet.indexOf(digit));
    return value;
}

// Every line of a text index that has exactly two tabs.
std::vector<IndexLine> readTextIndex(QString const& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<IndexLine> lines;
    // A final newline leaves an empty last piece, which has one field and is dropped by the count
    // below.
    for (QByteArray const& line : file.readAll().split('\n')) {
        QList<QByteArray> const fields = line.split('\t');
        if (fields.size() == 3)
            lines.push_back({fields[0], base64Number(fields[1]), base64Number(fields[2])});
    }
    return lines;
}

// The whole uncompressed content of a gzip (or dictzip) file.
QByteArray inflateFile(QString const& name) {
    gzFile file = gzopen(QFile::encodeName(name).constData(), "rb");
    if (!file)
        return {};
    QByteArray content;
    char buffer[65536];
    int n;
    // gzread returns 0 at the end and a negative value on an error. Both end the loop, so after an
    // error the content read so far is returned.
    while ((n = gzread(file, buffer, sizeof buffer)) > 0)
        content.append(buffer, n);
    gzclose(file);
    return content;
}

// Builds the HTML expected for one line. The tests compare it byte for byte with the dictionary's
// answer, so the wrapper and the preformatting must follow any change in the dictionary's own
// output.
QByteArray articleHtml(QByteArray const& data, IndexLine const& line) {
    QByteArray const bytes = data.mid(qsizetype(line.offset), qsizetype(line.size));
    return "<div class=\"dictd_article\">" +
           QByteArray::fromStdString(Html::preformat(bytes.toStdString())) + "</div>";
}

std::wstring caseFolded(QByteArray const& utf8) {
    return Folding::applySimpleCaseOnly(Utf8::decode(utf8.toStdString()));
}

} // namespace

// Loads the databases once in initTestCase and shares them between the tests through the members.
// Qt Test runs initTestCase before the other slots, and runs each slot once per row of its
// matching _data slot.
class DictdRealTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void indexesEveryLine_data();
    void indexesEveryLine();
    void reusesItsIndexes();
    void takesLanguagesFromName_data();
    void takesLanguagesFromName();
    void answersEveryJargonHeadword();
    void answersSampledHeadwords_data();
    void answersSampledHeadwords();

private:
    void addDatabaseRows();
    // Both files of the database are in /usr/share/dictd.
    static bool installed(QString const& name);
    // The dictionary loaded from /usr/share/dictd; null when it did not load.
    sptr<Dictionary::Class> dictionary(QString const& name);

    // Holds the generated indexes, and is deleted with its contents when destroyed. It is declared
    // before the loaded dictionaries, so their pointers are released first.
    QTemporaryDir indices;
    // Kept after loading so that reusesItsIndexes can pass exactly the same list again.
    std::vector<std::string> fileNames;
    // Keyed by the name the dictionary reports, which must equal the key in packages for the tests
    // to find it.
    std::map<QString, sptr<Dictionary::Class>> loaded;
};

void DictdRealTest::initTestCase() {
    // A failure here ends the setup, and Qt Test then runs none of the test slots.
    QVERIFY(indices.isValid());
    for (auto const& [name, package] : packages) {
        for (QString const suffix : {".index", ".dict.dz"}) {
            // Files of packages that are not installed are left out, so the list may be empty; the
            // tests then skip instead of failing.
            if (QFile::exists(dictdFolder + name + suffix))
                fileNames.push_back(QFile::encodeName(dictdFolder + name + suffix).toStdString());
        }
    }
    NameCollector initializing;
    for (sptr<Dictionary::Class> const& dictionary : DictdFiles::makeDictionaries(
             fileNames, QFile::encodeName(indices.path() + "/").toStdString(), initializing))
        loaded[QString::fromStdString(dictionary->getName())] = dictionary;
}

bool DictdRealTest::installed(QString const& name) {
    return QFile::exists(dictdFolder + name + ".index") &&
           QFile::exists(dictdFolder + name + ".dict.dz");
}

// Uses find because operator[] would insert a null entry for an unknown name and so change the
// size that reusesItsIndexes compares.
sptr<Dictionary::Class> DictdRealTest::dictionary(QString const& name) {
    auto const found = loaded.find(name);
    return found == loaded.end() ? nullptr : found->second;
}

// Adds a row even for a database that is not installed, so that it shows up as skipped in the
// results.
void DictdRealTest::addDatabaseRows() {
    QTest::addColumn<QString>("name");
    for (auto const& [name, package] : packages)
        QTest::newRow(qPrintable(name)) << name;
}

void DictdRealTest::indexesEveryLine_data() {
    addDatabaseRows();
}

void DictdRealTest::indexesEveryLine() {
    QFETCH(QString, name);
    if (!installed(name))
        QSKIP(qPrintable("needs the Debian package " + packages.at(name)));
    sptr<Dictionary::Class> const loadedDictionary = dictionary(name);
    QVERIFY2(loadedDictionary, "the database did not load");

    std::vector<IndexLine> const lines = readTextIndex(dictdFolder + name + ".index");
    QVERIFY(!lines.empty());
    // Both counts equal the number of lines, so a headword that occurs on several lines is counted
    // each time.
    QCOMPARE(loadedDictionary->getArticleCount(), uint32_t(lines.size()));
    QCOMPARE(loadedDictionary->getWordCount(), uint32_t(lines.size()));
    QCOMPARE(QString::fromStdString(loadedDictionary->getDictionaryFiles()[1]),
             dictdFolder + name + ".dict.dz");
}

// Depends on initTestCase having filled the index folder. A second load from the same files must
// give as many dictionaries without reporting any of them as being indexed.
void DictdRealTest::reusesItsIndexes() {
    if (loaded.empty())
        QSKIP("needs one of the Debian packages dict-jargon, dict-wn, dict-gcide, "
              "dict-freedict-eng-deu");
    NameCollector initializing;
    auto const again = DictdFiles::makeDictionaries(
        fileNames, QFile::encodeName(indices.path() + "/").toStdString(), initializing);
    QCOMPARE(again.size(), loaded.size());
    QCOMPARE(initializing.names, QStringList());
}

void DictdRealTest::takesLanguagesFromName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("from");
    QTest::addColumn<uint>("to");

    // The first letter of a code is in the low byte: 0x6E65 holds 0x65 'e', then 0x6E 'n'. The
    // rows below expect 0 for names without a language pair.
    QTest::newRow("freedict-eng-deu") << "freedict-eng-deu" << 0x6E65u << 0x6564u; // en, de
    QTest::newRow("jargon") << "jargon" << 0u << 0u;
    QTest::newRow("wn") << "wn" << 0u << 0u;
}

void DictdRealTest::takesLanguagesFromName() {
    QFETCH(QString, name);
    QFETCH(uint, from);
    QFETCH(uint, to);
    if (!installed(name))
        QSKIP(qPrintable("needs the Debian package " + packages.at(name)));
    sptr<Dictionary::Class> const loadedDictionary = dictionary(name);
    QVERIFY2(loadedDictionary, "the database did not load");
    QCOMPARE(uint(loadedDictionary->getLangFrom()), from);
    QCOMPARE(uint(loadedDictionary->getLangTo()), to);
}

void DictdRealTest::answersEveryJargonHeadword() {
    if (!installed("jargon"))
        QSKIP("needs the Debian package dict-jargon");
    sptr<Dictionary::Class> const jargon = dictionary("jargon");
    QVERIFY2(jargon, "the database did not load");

    std::vector<IndexLine> const lines = readTextIndex(dictdFolder + "jargon.index");
    QByteArray const data = inflateFile(dictdFolder + "jargon.dict.dz");
    QVERIFY(!data.isEmpty());

    // A lookup answers with the articles of every line whose headword is the
    // same apart from letter case, in the order of the text index.
    std::map<std::wstring, QByteArray> expected;
    for (IndexLine const& line : lines) {
        // QByteArray::mid shortens a range that runs past the end without complaint, so the range
        // is checked before the article is cut out.
        QVERIFY(line.offset + line.size <= quint64(data.size()));
        // The first use of a key starts from an empty array. Lines "Foo" and "foo" share one key,
        // so their articles are joined in index order.
        expected[caseFolded(line.headword)] += articleHtml(data, line);
    }

    for (IndexLine const& line : lines) {
        sptr<Dictionary::DataRequest> const request =
            jargon->getArticle(Utf8::decode(line.headword.toStdString()), {});
        // The request must be finished as soon as getArticle returns, since its data is read
        // straight away without waiting.
        QVERIFY(request->isFinished());
        QCOMPARE(request->getErrorString(), QString());
        QCOMPARE(dataOf(*request), expected[caseFolded(line.headword)]);
    }
}

void DictdRealTest::answersSampledHeadwords_data() {
    addDatabaseRows();
}

void DictdRealTest::answersSampledHeadwords() {
    QFETCH(QString, name);
    if (!installed(name))
        QSKIP(qPrintable("needs the Debian package " + packages.at(name)));
    sptr<Dictionary::Class> const loadedDictionary = dictionary(name);
    QVERIFY2(loadedDictionary, "the database did not load");

    std::vector<IndexLine> const lines = readTextIndex(dictdFolder + name + ".index");
    QByteArray const data = inflateFile(dictdFolder + name + ".dict.dz");
    QVERIFY(!data.isEmpty());

    // About three hundred lines spread over the whole index, and its last.
    std::vector<size_t> sample;
    // With 1500 lines the step is 5, giving 300 samples. With 200 lines the division gives 0, and
    // the minimum of 1 keeps the loop moving.
    for (size_t i = 0; i < lines.size(); i += std::max<size_t>(1, lines.size() / 300))
        sample.push_back(i);
    // The last line may already be in the sample; it is then just looked up twice.
    sample.push_back(lines.size() - 1);

    for (size_t const i : sample) {
        IndexLine const& line = lines[i];
        QString const headword = QString::fromUtf8(line.headword);
        // Exact lookup compares whole trimmed headwords; one without letters
        // or digits has no key to be found by.
        if (headword.trimmed() != headword || Folding::apply(headword.toStdWString()).empty())
            continue;
        sptr<Dictionary::DataRequest> const request =
            loadedDictionary->getArticle(headword.toStdWString(), {});
        QVERIFY(request->isFinished());
        QCOMPARE(request->getErrorString(), QString());
        // Checks only that this line's article is included, because the answer may also hold
        // articles of other lines that match the headword. The headword is printed on failure.
        QVERIFY2(dataOf(*request).contains(articleHtml(data, line)), line.headword.constData());
    }
}

QTEST_GUILESS_MAIN(DictdRealTest)
#include "tst_dictdreal.moc"
