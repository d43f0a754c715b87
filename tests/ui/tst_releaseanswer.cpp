// The release endpoint's address and the reading of its answer: one line of
// a version and an http or https download address, versions compared by
// their numbers.

#include <QTest>
#include <QUrlQuery>

#include "ui/project.h"
#include "ui/releasecheck.h"

// Checks the address that the release check asks and how its answer is read, with no server
// involved: bodies and versions are handed over as literals. The two reading tests are driven by
// tables. QtTest calls the function of the same name ending in _data first, then runs the test
// once per row, which picks up its values by column name with QFETCH. The address test replaces
// the web address for the whole program and puts it back at its end.
class tst_ReleaseAnswer : public QObject {
    Q_OBJECT

private slots:
    void theWebAddressIsHttpsAndTheEndpointLiesOnIt();
    void answersAreReadFromTheFirstLine_data();
    void answersAreReadFromTheFirstLine();
    void versionsAreComparedByTheirNumbers_data();
    void versionsAreComparedByTheirNumbers();
};

void tst_ReleaseAnswer::theWebAddressIsHttpsAndTheEndpointLiesOnIt() {
    QUrl const address = Project::webAddress();
    QCOMPARE(address, QUrl(QStringLiteral(LEXMORA_WEB_ADDRESS)));
    QCOMPARE(address.scheme(), QString("https"));
    // The slash matters because the addresses below are expected to be the web address with a name
    // appended, as in "forum/".
    QVERIFY(address.path().endsWith('/'));
    QCOMPARE(Project::homepage(), address);
    QCOMPARE(Project::forum().toString(), address.toString() + "forum/");

    QUrl const endpoint = Project::releaseEndpoint();
    // The query is taken off to compare the path alone, then compared as one string, which fixes
    // the order of its two items too.
    QCOMPARE(endpoint.adjusted(QUrl::RemoveQuery).toString(),
             address.toString() + "latest_release.php");
    QCOMPARE(endpoint.query(), QString("current=0.9.0&platform=x11"));
    QCOMPARE(QString::fromLatin1(Project::version), QString("0.9.0"));

    // An address with a port and a path shows that both derived addresses follow the replacement
    // and keep /sub/ in front.
    Project::replaceWebAddress(QUrl("http://127.0.0.1:8080/sub/"));
    QCOMPARE(Project::releaseEndpoint().toString(),
             QString("http://127.0.0.1:8080/sub/latest_release.php?current=0.9.0&platform=x11"));
    QCOMPARE(Project::forum().toString(), QString("http://127.0.0.1:8080/sub/forum/"));
    Project::replaceWebAddress(QUrl(QStringLiteral(LEXMORA_WEB_ADDRESS)));
}

void tst_ReleaseAnswer::answersAreReadFromTheFirstLine_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("page");

    QTest::newRow("plain") << QByteArray("0.9.1 https://example.org/get") << true << "0.9.1"
                           << "https://example.org/get";
    QTest::newRow("http") << QByteArray("1.0 http://example.org/") << true << "1.0"
                          << "http://example.org/";
    QTest::newRow("blanks around, notes after")
        << QByteArray("  \t0.9.2 https://example.org/dl  \r\nNotes: many fixes\nmore")
        << true << "0.9.2"
        << "https://example.org/dl";
    // The bytes c3 a9 are one letter in UTF-8; read as Latin-1 they would give two characters and
    // fail the comparison.
    QTest::newRow("non-Latin version") << QByteArray("0.9.1-\xc3\xa9 https://example.org/")
                                       << true << QString::fromUtf8("0.9.1-\xc3\xa9")
                                       << "https://example.org/";
    // Blanks around the line are forgiven, but between the fields exactly one is accepted.
    QTest::newRow("two blanks") << QByteArray("0.9.1  https://example.org/") << false << ""
                                << "";
    QTest::newRow("three fields") << QByteArray("0.9.1 https://example.org/ now") << false << ""
                                  << "";
    QTest::newRow("one field") << QByteArray("0.9.1") << false << "" << "";
    QTest::newRow("empty") << QByteArray() << false << "" << "";
    QTest::newRow("empty first line") << QByteArray("\n0.9.1 https://example.org/") << false
                                      << "" << "";
    QTest::newRow("tab between") << QByteArray("0.9.1\thttps://example.org/") << false << ""
                                 << "";
    // ESC to BEL is the sequence that sets a terminal's title; the answer is refused whole, not
    // stripped of it.
    QTest::newRow("escape in the version")
        << QByteArray("0.9.1\x1b]0;title\x07 https://example.org/") << false << "" << "";
    QTest::newRow("file address") << QByteArray("0.9.1 file:///etc/passwd") << false << ""
                                   << "";
    QTest::newRow("script address") << QByteArray("0.9.1 javascript:alert(1)") << false << ""
                                    << "";
    QTest::newRow("program scheme") << QByteArray("0.9.1 lxlookup://localhost/?word=a")
                                    << false << "" << "";
    // With three slashes the host is empty and /path is the path, so a right scheme alone is not
    // enough.
    QTest::newRow("no host") << QByteArray("0.9.1 https:///path") << false << "" << "";
    QTest::newRow("relative") << QByteArray("0.9.1 download/") << false << "" << "";
}

void tst_ReleaseAnswer::answersAreReadFromTheFirstLine() {
    QFETCH(QByteArray, body);
    QFETCH(bool, read);
    QFETCH(QString, version);
    QFETCH(QString, page);

    std::optional<ReleaseCheck::Release> const release = ReleaseCheck::parseAnswer(body);
    QCOMPARE(release.has_value(), read);
    // Refused rows end here, as there is no release to look into.
    if (!read)
        return;
    QCOMPARE(release->version, version);
    QCOMPARE(release->downloadPage.toString(), page);
}

void tst_ReleaseAnswer::versionsAreComparedByTheirNumbers_data() {
    QTest::addColumn<QString>("announced");
    QTest::addColumn<bool>("newer");

    QTest::newRow("next patch") << "0.9.1" << true;
    QTest::newRow("same") << "0.9.0" << false;
    QTest::newRow("same, shorter") << "0.9" << false;
    QTest::newRow("same, longer") << "0.9.0.0" << false;
    // Compared as text, 0.10.0 would come before 0.9.0; as numbers, 10 is more than 9.
    QTest::newRow("two digits") << "0.10.0" << true;
    QTest::newRow("major") << "1.0" << true;
    QTest::newRow("older") << "0.8.9" << false;
    // Read as numbers this is 0, 9, 0, the same as 0.9.0, and so not newer.
    QTest::newRow("older, two digits") << "0.09.0" << false;
    // The numbers 0, 9, 1 decide; the suffix does not hold the version back.
    QTest::newRow("suffix") << "0.9.1-rc1" << true;
    QTest::newRow("no number") << "latest" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_ReleaseAnswer::versionsAreComparedByTheirNumbers() {
    QFETCH(QString, announced);
    QFETCH(bool, newer);
    QCOMPARE(ReleaseCheck::isNewer(announced, "0.9.0"), newer);
}

QTEST_GUILESS_MAIN(tst_ReleaseAnswer)
#include "tst_releaseanswer.moc"
