// DSL dictionaries at run time: articles with their headings and tildes,
// resources looked for in their three places, the names and links that are
// refused, TIFF pictures, the icon, deferred initialisation, and data files
// that went missing or cannot be read at random.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <string>
#include <thread>
#include <vector>

#include "formats/dsl.h"

#include "dsl_fixture.h"
#include "support/requests.h"

using DslFixture::Folder;
using DslFixture::Loaded;
using DslFixture::mini;
using TestSupport::dataOf;
using TestSupport::waitFor;

namespace {

// LEXMORA_TEST_DATA has to expand to a string literal, because the compiler joins it with "/dsl/"
// before QStringLiteral sees it. The trailing slash lets the tests append a file name with a plain
// +.
QString const fixtures = QStringLiteral(LEXMORA_TEST_DATA "/dsl/");

// The headings of the articles of a page, one per article.
QStringList headingsOf(QByteArray const& html) {
    // Finds every occurrence of the exact opening markup and cuts out what lies between it and the
    // next closing pair, in page order. Entities are not decoded, so a heading holding an
    // ampersand or an angle bracket would have to be expected in its HTML form. A page without the
    // markup, or null data, gives an empty list.
    QStringList headings;
    QByteArray const open = "<div class=\"dsl_headwords\"><p>";
    for (qsizetype at = html.indexOf(open); at >= 0; at = html.indexOf(open, at + 1)) {
        qsizetype const start = at + open.size();
        headings << QString::fromUtf8(html.mid(start, html.indexOf("</p></div>", start) - start));
    }
    return headings;
}

// The outcome of a finished request, copied out so that a test can look at it after the request is
// gone.
struct Answer {
    QByteArray data; // null without data
    QString error;
};

Answer answerOf(sptr<Dictionary::DataRequest> const& request) {
    // Waiting comes first: the data and the error text are read from a request that has finished,
    // not from one still being filled.
    waitFor(request);
    return {dataOf(*request), request->getErrorString()};
}

Answer articleOf(sptr<Dictionary::Class> const& dictionary, QString const& word,
                 QStringList const& alts = {}) {
    std::vector<std::wstring> alternates;
    for (QString const& alt : alts)
        alternates.push_back(alt.toStdWString());
    // Reading an article prints to standard output, so the capture spans the whole request,
    // including the wait, and the text is thrown away to keep the test log readable.
    TestSupport::OutputCapture quiet(stdout);
    Answer answer = answerOf(dictionary->getArticle(word.toStdWString(), alternates));
    quiet.text();
    return answer;
}

Answer resourceOf(sptr<Dictionary::Class> const& dictionary, QString const& name) {
    TestSupport::OutputCapture quiet(stdout);
    Answer answer = answerOf(dictionary->getResource(name.toStdString()));
    quiet.text();
    return answer;
}

// Whether the request finishes within `milliseconds`.
bool finishesWithin(sptr<Dictionary::DataRequest> const& request, int milliseconds) {
    // The semaphore is shared with the slot by value, so it stays alive for a slot that is still
    // running in another thread when this function returns. The connection is made before
    // isFinished() is asked; the other way round, a request ending between the two steps would be
    // missed and the full time waited out. The connection is direct because this thread blocks in
    // tryAcquire() and runs no event loop that could deliver a queued call.
    auto const done = std::make_shared<QSemaphore>();
    QMetaObject::Connection const connection = QObject::connect(
        request.get(), &Dictionary::Request::finished, request.get(), [done] { done->release(); },
        Qt::DirectConnection);
    bool const finished = request->isFinished() || done->tryAcquire(1, milliseconds);
    QObject::disconnect(connection);
    return finished;
}

// Needs Qt's TIFF plugin, which the calling test checks for before it gets here. The array is
// declared ahead of the buffer because the buffer writes into it through a pointer.
QByteArray tiffOf(QImage const& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "TIFF");
    return bytes;
}

} // namespace

// Qt Test runs the private slots one by one and feeds a test from the slot of the same name ending
// in _data, once per row. Each test fills a Folder of its own, so none depends on files left by
// another. What they do share is the process: its standard streams and the global thread pool.
class TestDsl : public QObject {
    Q_OBJECT

private slots:
    void articleIsHeadedByTheMatchingLine_data();
    void articleIsHeadedByTheMatchingLine();
    void articleHtmlIsWrappedAndTildesExpanded();
    void sameArticleThroughSameLineComesOnce();
    void eachArticleIsReadOnce_data();
    void eachArticleIsReadOnce();
    void zeroCharactersEndHeadwords_data();
    void zeroCharactersEndHeadwords();
    void codePointsPastUnicodeAreReplaced();
    void resourcesAreLookedForInOrder_data();
    void resourcesAreLookedForInOrder();
    void archiveEntriesAreServedByTheirType_data();
    void archiveEntriesAreServedByTheirType();
    void resourcesOfADictionaryShareOneBudget();
    void tiffPicturesAreConverted();
    void iconComesFromTheBitmapBesideTheDataFile_data();
    void iconComesFromTheBitmapBesideTheDataFile();
    void missingDataFileFailsEveryRequest();
    void gzipDataFileCannotBeReadAtRandom();
    void deferredInitialisationRunsOnThePool();
    void destructionWaitsForAQueuedInitialisation();
};

void TestDsl::articleIsHeadedByTheMatchingLine_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("alts");
    QTest::addColumn<QStringList>("headings");

    // The headings column holds the line that matched, not the word that was typed: "APPLE" is
    // headed "apple", and "pears" is headed by its own line.
    QTest::newRow("first line") << "apple" << QStringList{} << QStringList{"apple"};
    QTest::newRow("case does not matter") << "APPLE" << QStringList{} << QStringList{"apple"};
    QTest::newRow("second line") << "pears" << QStringList{} << QStringList{"pears"};
    QTest::newRow("a tilde line") << "colorful" << QStringList{} << QStringList{"colorful"};
    // The lookup matches a spelling with the optional letter, while the heading shows the line
    // with its parentheses. In the next row the unsorted "to " plays no part in the lookup but is
    // shown again in the heading.
    QTest::newRow("optional part kept") << "colour" << QStringList{} << QStringList{"colo(u)r"};
    QTest::newRow("unsorted part shown") << "go" << QStringList{} << QStringList{"to go"};
    QTest::newRow("escapes") << "[sic]" << QStringList{} << QStringList{"[sic]"};
    QTest::newRow("found through an alternative writing only")
        << "pomme" << QStringList{"apple"} << QStringList{"apple"};
    QTest::newRow("word and alternative writing")
        << "apple" << QStringList{"go"} << QStringList{"apple", "to go"};
    // An empty list of headings also stands for null data, which the test checks separately.
    QTest::newRow("nothing") << "banana" << QStringList{} << QStringList{};
}

void TestDsl::articleIsHeadedByTheMatchingLine() {
    QFETCH(QString, word);
    QFETCH(QStringList, alts);
    QFETCH(QStringList, headings);

    Folder folder;
    QVERIFY(QFile::copy(fixtures + "sample-utf16le.dsl", folder.path("s.dsl")));
    Loaded const loaded = folder.load({"s.dsl"});
    Answer const answer = articleOf(loaded.dictionaries.at(0), word, alts);
    QCOMPARE(answer.error, QString());
    QCOMPARE(headingsOf(answer.data), headings);
    // A word that is not found gives null data and no error, so a caller can tell "no article"
    // from "failed". The comparison ties the two together in both directions.
    QCOMPARE(answer.data.isNull(), headings.isEmpty());
}

void TestDsl::articleHtmlIsWrappedAndTildesExpanded() {
    Folder folder;
    // The part in braces is left out of the indexed word and the parentheses mark an optional
    // letter, so this line can be looked up as "ct". The backslash before the second tilde keeps
    // it a plain character, which the expected page shows as "~" beside the expanded "the ct".
    folder.writeDsl("d.dsl", mini("{the }c(a)t\n  [b]~[/b] and \\~\n  second\n\nnext\n  x\n"));
    Loaded const loaded = folder.load({"d.dsl"});
    Answer const answer = articleOf(loaded.dictionaries.at(0), "ct");
    QCOMPARE(answer.error, QString());
    // The tilde stands for the first spelling with its unsorted part shown;
    // the body keeps its leading blanks and the empty line before the next
    // article.
    QCOMPARE(answer.data, QByteArray("<span class=\"dsl_article\"><div class=\"dsl_headwords\">"
                                     "<p>the c(a)t</p></div><div class=\"dsl_definition\">"
                                     "<p>  <b class=\"dsl_b\">the ct</b> and ~\n</p><p>  second\n"
                                     "</p><p>\n</p><p></p></div></span>"));
}

void TestDsl::sameArticleThroughSameLineComesOnce() {
    Folder folder;
    QVERIFY(QFile::copy(fixtures + "sample-utf8.dsl", folder.path("s.dsl")));
    Loaded const loaded = folder.load({"s.dsl"});
    // Three lookups lead to one article here: "pear" twice and "pears" once. The heading comes
    // from the word itself, not from the alternative that is listed first.
    QCOMPARE(headingsOf(articleOf(loaded.dictionaries.at(0), "pear", {"pears", "pear"}).data),
             QStringList{"pear"});
    // Both spellings come from the single line "colo(u)r", so finding it twice must not repeat the
    // article.
    QCOMPARE(headingsOf(articleOf(loaded.dictionaries.at(0), "colour", {"color"}).data),
             QStringList{"colo(u)r"});
}

void TestDsl::eachArticleIsReadOnce_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("alts");
    QTest::addColumn<QStringList>("headings");

    QTest::newRow("through alternative writings")
        << "pear\npears\n  body\n"
        << "pear" << QStringList{"pears", "pear"} << QStringList{"pear"};
    QTest::newRow("through an alternative writing only")
        << "pear\npears\n  body\n"
        << "poire" << QStringList{"pears", "pear"} << QStringList{"pear"};
    // The same lookups as in the first row, but the two lines now head separate articles. Both
    // must appear, which shows that duplicates are told apart by article and not by word.
    QTest::newRow("two articles") << "pear\n  one\npears\n  two\n"
                                  << "pear" << QStringList{"pears", "pear"}
                                  << QStringList{"pear", "pears"};
    // The line is far longer than the limit and is cut to maxHeadwordLineLength characters. The
    // "y" takes one of them, hence the limit less one for the parentheses. None of these is ever
    // closed, and the article must still be found under "y" and read a single time.
    QTest::newRow("a line of unmatched parentheses")
        << "y" + QString("(").repeated(5000) + "\n  body\n"
        << "y" << QStringList{}
        << QStringList{"y" + QString("(").repeated(int(Dsl::Details::maxHeadwordLineLength) - 1)};
}

void TestDsl::eachArticleIsReadOnce() {
    QFETCH(QString, body);
    QFETCH(QString, word);
    QFETCH(QStringList, alts);
    QFETCH(QStringList, headings);

    Folder folder;
    folder.writeDsl("d.dsl", mini(body));
    Loaded const loaded = folder.load({"d.dsl"});
    std::vector<std::wstring> alternates;
    for (QString const& alt : alts)
        alternates.push_back(alt.toStdWString());

    // This does by hand what articleOf() does, because the printed text is needed here and that
    // helper throws it away.
    Answer answer;
    QByteArray printed;
    {
        // Standard output is kept for counting and standard error is dropped. The block ends both
        // captures before the comparisons begin.
        TestSupport::OutputCapture out(stdout);
        TestSupport::OutputCapture quiet(stderr);
        answer = answerOf(loaded.dictionaries.at(0)->getArticle(word.toStdWString(), alternates));
        printed = out.text();
        quiet.text();
    }
    QCOMPARE(answer.error, QString());
    QCOMPARE(headingsOf(answer.data), headings);
    // Each read of an article prints its offset.
    QCOMPARE(printed.count("offset = "), headings.size());
}

void TestDsl::zeroCharactersEndHeadwords_data() {
    QTest::addColumn<QString>("encoding");

    QTest::newRow("UTF-8") << "UTF-8";
    QTest::newRow("UTF-16LE") << "UTF-16LE";
    QTest::newRow("8-bit") << "WINDOWS-1251";
}

void TestDsl::zeroCharactersEndHeadwords() {
    QFETCH(QString, encoding);

    // The index keeps its words zero-terminated: a zero character in a
    // headword once damaged the chains of every word near it.
    QChar const zero(0);
    // Two of the four headwords hold a zero character: one bare, after "ba", and one behind a
    // backslash, after "che". The escaped one must end the headword just like the bare one. The
    // zero is added as a QChar because a C string literal would end at it.
    QString const text =
        mini(QString("apple\n  a\nba") + zero + "na\n  b\nche\\" + zero + "rry\n  c\nzebra\n  z\n");
    // The same text is stored in three ways. For UTF-16LE the in-memory code units are written as
    // they are behind the byte order mark FF FE, two bytes per unit, which is right on a
    // little-endian machine. In the 8-bit case the articles are plain ASCII, so toLatin1() gives
    // one byte per character and keeps the zeros.
    QByteArray bytes;
    if (encoding == "UTF-8")
        bytes = DslFixture::utf8Dsl(text);
    else if (encoding == "UTF-16LE")
        bytes = QByteArray("\xFF\xFE") +
                QByteArray(reinterpret_cast<char const*>(text.utf16()), text.size() * 2);
    else
        bytes = text.toLatin1();

    Folder folder;
    QString const file = folder.write("d.dsl", bytes);
    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    sptr<Dictionary::Class> const& dictionary = loaded.dictionaries[0];

    // An empty prefix matches every word, and the limit of 100 is well above the four expected.
    // The list is sorted because the order of the matches is not what is being tested.
    QStringList words = TestSupport::wordsOf(dictionary->prefixMatch(L"", 100));
    words.sort();
    QCOMPARE(words, QStringList({"apple", "ba", "che", "zebra"}));
    // Looking up each word as well shows that the neighbours "apple" and "zebra" are still
    // reachable, and that the two cut headwords are also headed by their cut form.
    for (QString const word : {"apple", "ba", "che", "zebra"}) {
        Answer const answer = articleOf(dictionary, word);
        QCOMPARE(answer.error, QString());
        QCOMPARE(headingsOf(answer.data), QStringList{word});
    }
    QVERIFY(QFile::exists(folder.indexFileOf({"d.dsl"})));
    // The first bad headword is reported in full and later ones are only counted, so two of them
    // give one warning and "1 more". arg() fills in both places marked %1 with the same path.
    QCOMPARE(loaded.err,
             QString("Warning: a headword in %1 holds a zero character; it is indexed up to it.\n"
                     "... and 1 more such warnings about %1\n")
                 .arg(file)
                 .toUtf8());
}

void TestDsl::codePointsPastUnicodeAreReplaced() {
    // glibc's iconv decodes a five-byte form of UTF-8 to U+200000, which
    // UTF-8 cannot hold: every lookup once failed to decode the index.
    Folder folder;
    // The bytes F8 88 80 80 80 carry the bits 001000 at position 18, which is 8 * 2^18 = 0x200000.
    // The body holds a six-byte form with all its payload bits set, 0x7FFFFFFF. The literal is
    // broken off before "c" on purpose: a hex escape takes as many hex digits as follow, so
    // "\x80c" would be read as one number.
    QString const file = folder.write(
        "d.dsl", DslFixture::utf8Dsl(mini("apple\n  a\nb")) + "\xF8\x88\x80\x80\x80" +
                     QByteArray("c\n  [b]b\xFD\xBF\xBF\xBF\xBF\xBF[/b]\ncherry\n  c\n"));
    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    sptr<Dictionary::Class> const& dictionary = loaded.dictionaries[0];

    // The whole five-byte sequence becomes a single U+FFFD, so the headword is three characters
    // long: "b", the replacement and "c".
    QString const replaced = "b" + QString(QChar(0xFFFD)) + "c";
    QStringList words = TestSupport::wordsOf(dictionary->prefixMatch(L"", 100));
    words.sort();
    QCOMPARE(words, QStringList({"apple", replaced, "cherry"}));
    for (QString const& word : {QString("apple"), replaced, QString("cherry")}) {
        Answer const answer = articleOf(dictionary, word);
        QCOMPARE(answer.error, QString());
        QCOMPARE(headingsOf(answer.data), QStringList{word});
    }
    // EF BF BD is U+FFFD in UTF-8. The headword was checked above; this covers the sequence inside
    // the body.
    QVERIFY(articleOf(dictionary, replaced).data.contains("b\xEF\xBF\xBD</b>"));
    QVERIFY(QFile::exists(folder.indexFileOf({"d.dsl"})));
    // One line of warning for the whole file, although both a headword and a body needed a
    // replacement.
    QCOMPARE(loaded.err.count('\n'), 1);
    QVERIFY2(loaded.err.contains("U+FFFD"), loaded.err.constData());
}

void TestDsl::resourcesAreLookedForInOrder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data"); // null: no data

    // "both.png" exists in two places with different contents, so the bytes that come back tell
    // which place was asked first. "twice.png" does the same for the files folder and the archive.
    QTest::newRow("beside the data file before the files folder")
        << "both.png" << QByteArray("beside");
    QTest::newRow("in the files folder") << "folder.png" << QByteArray("folder");
    QTest::newRow("in a subfolder") << "sub/deep.png" << QByteArray("deep");
    QTest::newRow("files folder before the archive") << "twice.png" << QByteArray("folder twice");
    QTest::newRow("in the archive") << "zipped.wav" << QByteArray("zip");
    // The entry is stored as "Zipped.wav", so neither this row nor the one before it spells the
    // name as the archive does.
    QTest::newRow("in the archive in another case") << "ZIPPED.WAV" << QByteArray("zip");
    QTest::newRow("archive folder entry") << "dir/" << QByteArray();
    // Archive entries are names, not paths: this one is the archive's own.
    QTest::newRow("archive entry named like a way out") << "../odd.txt" << QByteArray("odd");
    QTest::newRow("nowhere") << "absent.png" << QByteArray();
    QTest::newRow("a folder") << "sub" << QByteArray();
    // This file does exist one level up, so null data here means that the name was refused, not
    // that nothing was found.
    QTest::newRow("out of the folder") << "../secret.txt" << QByteArray();
    // The name leads back to a file that is served when asked for plainly, yet it is refused for
    // its ".." segment. Two rows further down, an absolute name is refused too, while "a..b.png"
    // passes because its dots are not a segment of their own.
    QTest::newRow("out of the folder and back") << "../data/both.png" << QByteArray();
    QTest::newRow("dot-dot inside the name") << "sub/../both.png" << QByteArray();
    QTest::newRow("absolute name") << "/etc/passwd" << QByteArray();
    QTest::newRow("link out of the folder") << "link.txt" << QByteArray();
    QTest::newRow("dots that are no segment") << "a..b.png" << QByteArray("dots");
    QTest::newRow("empty name") << "" << QByteArray();
}

void TestDsl::resourcesAreLookedForInOrder() {
    QFETCH(QString, name);
    QFETCH(QByteArray, data);

    Folder folder;
    folder.write("secret.txt", "secret");
    folder.write("data/d.dsl", DslFixture::utf8Dsl(mini("word\n  body\n")));
    folder.write("data/both.png", "beside");
    folder.write("data/a..b.png", "dots");
    folder.write("data/d.dsl.files/both.png", "folder both");
    folder.write("data/d.dsl.files/folder.png", "folder");
    folder.write("data/d.dsl.files/sub/deep.png", "deep");
    folder.write("data/d.dsl.files/twice.png", "folder twice");
    // The link itself lies in the files folder but its target is outside, so looking at the name
    // alone would let it through.
    QVERIFY(QFile::link(folder.path("secret.txt"), folder.path("data/d.dsl.files/link.txt")));
    // "../odd.txt" is written to the archive and nowhere on disk, so data for that name can have
    // come from the archive alone.
    QVERIFY(DslFixture::writeZip(
        folder.path("data/d.dsl.files.zip"),
        {{"Zipped.wav", "zip"}, {"twice.png", "zip twice"}, {"dir/", ""}, {"../odd.txt", "odd"}}));

    Loaded const loaded = folder.load({"data/d.dsl"});
    Answer const answer = resourceOf(loaded.dictionaries.at(0), name);
    // A name that is refused or not found is no error: the request ends with an empty error text
    // and null data.
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.data, data);
    // QByteArray compares null and empty as equal, so the comparison above would accept an empty
    // resource where none is expected. This one tells them apart.
    QCOMPARE(answer.data.isNull(), data.isNull());
}

void TestDsl::archiveEntriesAreServedByTheirType_data() {
    // Says how the archive is made: "libzip" has the test write one, and another value names a
    // file that is copied from the fixtures.
    QTest::addColumn<QString>("archive"); // "libzip", or a fixture's file name
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data"); // null: neither served nor linked

    // Python's zipfile gives the files it is handed as bytes the bare mode
    // 0600, without a file type; libzip writes regular files.
    QTest::newRow("Python: bare permissions") << "python-zipfile.zip"
                                              << "plain.wav" << QByteArray("RIFF plain");
    QTest::newRow("Python: a regular file, another case")
        << "python-zipfile.zip"
        << "picture.PNG" << QByteArray("PNG regular");
    QTest::newRow("Python: a folder") << "python-zipfile.zip"
                                      << "dir/" << QByteArray();
    // An entry that is neither a file nor without a type is not served, even though its name looks
    // like that of a sound. The FIFO below is the same case.
    QTest::newRow("Python: a symbolic link") << "python-zipfile.zip"
                                             << "link.wav" << QByteArray();
    QTest::newRow("Python: a FIFO") << "python-zipfile.zip"
                                    << "fifo.wav" << QByteArray();
    QTest::newRow("libzip: a file") << "libzip"
                                    << "plain.wav" << QByteArray("RIFF plain");
    QTest::newRow("libzip: a folder") << "libzip"
                                      << "dir/" << QByteArray();
}

void TestDsl::archiveEntriesAreServedByTheirType() {
    QFETCH(QString, archive);
    QFETCH(QString, name);
    QFETCH(QByteArray, data);

    Folder folder;
    // The article refers to the entry as a sound, so that one dictionary can show both how the
    // entry is served and how it is linked.
    folder.writeDsl("d.dsl", mini("word\n  [s]" + name + "[/s]\n"));
    if (archive == "libzip")
        QVERIFY(DslFixture::writeZip(folder.path("d.dsl.files.zip"),
                                     {{"plain.wav", "RIFF plain"}, {"dir/", ""}}));
    else
        QVERIFY(QFile::copy(fixtures + archive, folder.path("d.dsl.files.zip")));
    Loaded const loaded = folder.load({"d.dsl"});

    Answer const answer = resourceOf(loaded.dictionaries.at(0), name);
    QCOMPARE(answer.error, QString());
    QCOMPARE(answer.data, data);
    QCOMPARE(answer.data.isNull(), data.isNull());

    // A sound is linked to the dictionary exactly when the dictionary serves
    // it; else every dictionary of the group is asked.
    if (!name.endsWith(".wav"))
        return;
    QByteArray const page = articleOf(loaded.dictionaries.at(0), "word").data;
    // The host part of the link tells who is asked: the dictionary's own id if it serves the
    // entry, or "search" for the symbolic link and the FIFO, which it does not serve.
    QByteArray const host =
        data.isNull() ? QByteArray("search") : QByteArray::fromStdString(loaded.dsl().getId());
    QVERIFY2(page.contains("lxau://" + host + "/" + name.toUtf8()), page.constData());
}

void TestDsl::resourcesOfADictionaryShareOneBudget() {
    // Two pictures that together hold more than one resource may: the
    // second is read only once the first has been let go.
    qsizetype const size = qsizetype(Dictionary::maxResourceSize / 2 + (1 << 20));
    Folder folder;
    folder.writeDsl("d.dsl", mini("word\n  body\n"));
    QVERIFY(DslFixture::writeZip(
        folder.path("d.dsl.files.zip"),
        {{"a.png", QByteArray(size, 'a')}, {"b.png", QByteArray(size, 'b')}}, true));
    Loaded const loaded = folder.load({"d.dsl"});
    sptr<Dictionary::Class> const& dictionary = loaded.dictionaries.at(0);

    // Not const, unlike the second request, because resetting this pointer is what gives its share
    // of the budget back.
    sptr<Dictionary::DataRequest> first = dictionary->getResource("a.png");
    waitFor(first);
    QCOMPARE(first->dataSize(), long(size));

    sptr<Dictionary::DataRequest> const second = dictionary->getResource("b.png");
    // The wait of half a second has to run out. A request that finished here would mean that the
    // second picture was read while the first was still held.
    QVERIFY(!finishesWithin(second, 500));
    // Another that waits is cancelled when it is let go.
    dictionary->getResource("b.png").reset();

    // With the first request gone, the second must finish without being asked again. Its last
    // byte, 'b', shows that it holds its own picture.
    first.reset();
    waitFor(second);
    QCOMPARE(second->dataSize(), long(size));
    QCOMPARE(second->getFullData().back(), 'b');
}

void TestDsl::tiffPicturesAreConverted() {
    if (!QImageWriter::supportedImageFormats().contains("tiff"))
        QSKIP("needs the Debian package qt6-image-formats-plugins");

    // Small and of a single colour, so that one pixel from the far corner, (2, 1), is enough to
    // show that size and colour outlived the conversion.
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    Folder folder;
    folder.writeDsl("d.dsl", mini("word\n  body\n"));
    folder.write("pic.tif", tiffOf(picture));
    folder.write("broken.tiff", "not a picture");
    Loaded const loaded = folder.load({"d.dsl"});

    QByteArray const bmp = resourceOf(loaded.dictionaries.at(0), "pic.tif").data;
    // "BM" is the signature at the start of a BMP file: the name still ends in .tif, but the data
    // has been converted.
    QVERIFY(bmp.startsWith("BM"));
    QImage const decoded = QImage::fromData(bmp, "BMP");
    QCOMPARE(decoded.size(), picture.size());
    QCOMPARE(decoded.pixelColor(2, 1), QColor(10, 200, 30));

    // Data that cannot be decoded as a picture is passed on unchanged instead of being dropped or
    // reported as an error.
    QCOMPARE(resourceOf(loaded.dictionaries.at(0), "broken.tiff").data,
             QByteArray("not a picture"));
}

void TestDsl::iconComesFromTheBitmapBesideTheDataFile_data() {
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("bitmap");
    QTest::addColumn<bool>("own");

    // The bitmap is looked for under the data file's name without ".dsl" or ".dsl.dz", in capitals
    // or not. Where "own" is false, the built-in icon is expected instead, both for a missing
    // bitmap and for one that cannot be decoded.
    QTest::newRow("beside a .dsl") << "Dict.dsl"
                                   << "Dict.bmp" << true;
    QTest::newRow("beside a .dsl.dz") << "Dict.dsl.dz"
                                      << "Dict.bmp" << true;
    QTest::newRow("capitals") << "Dict.DSL.DZ"
                              << "Dict.bmp" << true;
    QTest::newRow("no bitmap") << "Dict.dsl"
                               << "" << false;
    QTest::newRow("not a picture") << "Dict.dsl"
                                   << "Dict.bmp" << false;
}

void TestDsl::iconComesFromTheBitmapBesideTheDataFile() {
    QFETCH(QString, dataFile);
    QFETCH(QString, bitmap);
    QFETCH(bool, own);

    Folder folder;
    folder.writeDsl(dataFile, mini("word\n  body\n"));
    if (!bitmap.isEmpty()) {
        // Four pixels wide, two high: the grey ones become transparent.
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(QColor(192, 192, 192));
        image.setPixelColor(1, 0, Qt::red);
        if (own)
            QVERIFY(image.save(folder.path(bitmap), "BMP"));
        else
            folder.write(bitmap, "BM broken");
    }
    Loaded const loaded = folder.load({dataFile});
    QIcon const icon = loaded.dictionaries.at(0)->getIcon();
    QVERIFY(!icon.isNull());
    QImage const builtIn = QIcon(":/icons/icon32_dsl.png").pixmap(32, 32).toImage();
    // The comparison is made for every row: equal to the built-in icon without a usable bitmap,
    // different from it with one.
    QCOMPARE(icon.pixmap(32, 32).toImage() == builtIn, !own);
    if (!own)
        return;

    // The picture of 4 by 2 is padded to a square of 4 by 4, so its rows move down by one. The red
    // pixel set at (1, 0) is therefore expected at (1, 1), while (0, 1) and (3, 2) come from grey
    // pixels at (0, 0) and (3, 1).
    QImage const square = icon.pixmap(4, 4).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(square.size(), QSize(4, 4));
    // Centred: one transparent row above and below the picture.
    QCOMPARE(qAlpha(square.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(square.pixel(1, 3)), 0);
    QCOMPARE(square.pixelColor(1, 1), QColor(Qt::red));
    QCOMPARE(qAlpha(square.pixel(0, 1)), 0);
    QCOMPARE(qAlpha(square.pixel(3, 2)), 0);
}

void TestDsl::missingDataFileFailsEveryRequest() {
    Folder folder;
    QString const dataFile = folder.writeDsl("d.dsl", mini("word\n  body\n"));
    folder.write("pic.png", "png");
    Loaded const loaded = folder.load({"d.dsl"});
    // Removed after loading and before the first request, so the dictionary object exists but
    // cannot open its data file.
    QVERIFY(QFile::remove(dataFile));

    sptr<Dictionary::Class> const& dictionary = loaded.dictionaries.at(0);
    // The name and the counts are known from loading and still answer without the data file.
    QCOMPARE(dictionary->getName(), std::string("Mini"));
    QCOMPARE(dictionary->getArticleCount(), 1u);
    QCOMPARE(dictionary->getWordCount(), 1u);

    QString const error = "Can't read file " + dataFile;
    sptr<Dictionary::WordSearchRequest> const search = dictionary->prefixMatch(L"w", 10);
    waitFor(search);
    QCOMPARE(search->getErrorString(), error);
    QCOMPARE(search->matchesCount(), size_t(0));
    Answer const article = articleOf(dictionary, "word");
    QCOMPARE(article.error, error);
    QVERIFY(article.data.isNull());
    // The picture itself is still on disk, but a dictionary whose data file cannot be read fails
    // this request as well, with the same message.
    Answer const resource = resourceOf(dictionary, "pic.png");
    QCOMPARE(resource.error, error);
    QVERIFY(resource.data.isNull());
}

void TestDsl::gzipDataFileCannotBeReadAtRandom() {
    Folder folder;
    QVERIFY(QFile::copy(fixtures + "sample-gzip.dsl.dz", folder.path("s.dsl.dz")));
    Loaded const loaded = folder.load({"s.dsl.dz"});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    // Searching for words works without the data file being read at random, so the dictionary
    // stays usable for that. Fetching an article has to jump to an offset, which plain gzip does
    // not allow; dictzip adds a table of chunks for it.
    QCOMPARE(TestSupport::wordsOf(loaded.dictionaries[0]->prefixMatch(L"appl", 10)),
             QStringList{"apple"});

    TestSupport::OutputCapture quiet(stderr);
    Answer const article = articleOf(loaded.dictionaries[0], "apple");
    quiet.text();
    QCOMPARE(article.error, "Can't read file " + folder.path("s.dsl.dz"));
    QVERIFY(article.data.isNull());

    // The dictzip'd copy reads.
    QVERIFY(QFile::copy(fixtures + "sample-dictzip.dsl.dz", folder.path("z.dsl.dz")));
    Loaded const dictzip = folder.load({"z.dsl.dz"});
    QCOMPARE(headingsOf(articleOf(dictzip.dictionaries.at(0), "apple").data), QStringList{"apple"});
}

void TestDsl::deferredInitialisationRunsOnThePool() {
    Folder folder;
    folder.writeDsl("d.dsl", mini("word\n  [p]n.[/p]\n"));
    // The abbreviations file is not named in load(); it is picked up by its name beside the data
    // file.
    folder.writeDsl("d_abrv.dsl", mini("n.\n  noun\n"));
    Loaded const loaded = folder.load({"d.dsl"});

    TestSupport::OutputCapture out(stdout);
    loaded.dictionaries[0]->deferredInit();
    loaded.dictionaries[0]->deferredInit(); // once only
    // The job runs on a pool thread, so the output may be read only after the pool is idle. A
    // single "Loading" line then shows that the second deferredInit() started nothing.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(out.text(), QByteArray("Loading 1 abbrv\n"));
    // An empty string means that the initialisation succeeded. The article then shows the
    // abbreviation "n." with its full form as a title.
    QCOMPARE(loaded.dsl().ensureInitDone(), std::string());
    QVERIFY(articleOf(loaded.dictionaries[0], "word").data.contains("title=\"noun\""));
}

void TestDsl::destructionWaitsForAQueuedInitialisation() {
    Folder folder;
    folder.writeDsl("d.dsl", mini("word\n  body\n"));
    folder.writeDsl("d_abrv.dsl", mini("n.\n  noun\n"));
    Loaded loaded = folder.load({"d.dsl"});

    // Every pool thread busy, so that the initialisation stays queued.
    QThreadPool* const pool = QThreadPool::globalInstance();
    // The blocking jobs hold these semaphores by reference, so both must live until the jobs have
    // ended. That is why the test waits for the pool once more before it returns.
    QSemaphore busy;
    QSemaphore release;
    int const threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            busy.release();
            release.acquire();
        });
    // Returns once every blocking job has reported that it runs. Without this, a pool thread might
    // still be free and start the initialisation at once, and the test would prove nothing.
    busy.acquire(threads);

    TestSupport::OutputCapture out(stdout);
    loaded.dictionaries[0]->deferredInit();
    // clear() blocks this thread, so another one has to free the pool. The pause of 100 ms gives
    // the destructor time to begin waiting while the job is still queued.
    std::thread releaser([&] {
        QThread::msleep(100);
        release.release(threads);
    });
    loaded.dictionaries.clear(); // waits for the job to run and end
    releaser.join();
    pool->waitForDone();
    // The printed line shows that the queued job really ran to its end during the destruction and
    // was not simply dropped.
    QCOMPARE(out.text(), QByteArray("Loading 1 abbrv\n"));
}

// Creates an application object before the tests run, which QPixmap and QIcon need. The .moc file
// is included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDsl)
#include "tst_dsl.moc"
