#include "config/config.h"
#include "config/config_details.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The proxy password between runs. Outside a session the test sees no
// keychain at all (the bus address leads nowhere), which is the in-memory
// fallback. For the keychain itself the test starts again inside a session bus
// of its own with an unlocked GNOME keyring, named by this variable.
static char const sessionVariable[] = "LEXMORA_TEST_KEYRING_SESSION";

namespace {

bool inKeyringSession() {
    return qEnvironmentVariableIsSet(sessionVariable);
}

int keychainLines = 0;
bool keyringAnswers = true;
QtMessageHandler testHandler = nullptr;

// Counts the module's line about a missing keychain; other warnings (a
// temporary folder named after this test, say) do not count.
void countKeychainLines(QtMsgType type, QMessageLogContext const& context, QString const& text) {
    if (text.startsWith("No keychain service answers"))
        ++keychainLines;
    testHandler(type, context, text);
}

QByteArray readAll(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Config::Class withProxy(QString const& password) {
    Config::Class c;
    Config::ProxyServer& proxy = c.preferences.proxyServer;
    proxy.enabled = true;
    proxy.host = "proxy.example";
    proxy.user = "me";
    proxy.password = password;
    return c;
}

QString const secret = "s3cret &<'\" word";

} // namespace

class tst_Keychain : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    QString configFile() const { return home->path() + "/.lexmora/config"; }
    void verifyFileHoldsNoPassword();

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void noEventRunsWhileTheKeychainIsAsked();
    void withoutKeychainPasswordLivesInMemory();
    void passwordOfOlderFileLeavesTheFile();
    void passwordOfProxyWithoutHostIsKept();
    void keychainKeepsThePassword();
};

void tst_Keychain::initTestCase() {
    if (!inKeyringSession())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lexmora-test-bus");
    testHandler = qInstallMessageHandler(countKeychainLines);
    if (inKeyringSession()) {
        Config::Details::storeProxyPassword("probe");
        Config::Details::storeProxyPassword(QString());
        keyringAnswers = keychainLines == 0;
        if (!keyringAnswers)
            QSKIP("The keyring started in this session does not answer");
    }
}

void tst_Keychain::init() {
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(home->isValid());
    qputenv("HOME", QFile::encodeName(home->path()));
}

void tst_Keychain::cleanupTestCase() {
    qInstallMessageHandler(testHandler);
    if (keyringAnswers)
        QCOMPARE(keychainLines, inKeyringSession() ? 0 : 1);
}

void tst_Keychain::verifyFileHoldsNoPassword() {
    QByteArray const bytes = readAll(configFile());
    QVERIFY(bytes.contains("<password></password>"));
    QVERIFY(!bytes.contains("s3cret"));
    QVERIFY(!bytes.contains("old secret"));
}

// Load and save wait for the keychain without an event loop of their own: a
// timer due meanwhile (or a network reply) runs only afterwards, so it cannot
// start a second save in the middle of the first.
void tst_Keychain::noEventRunsWhileTheKeychainIsAsked() {
    bool asking = false;
    int fired = 0;
    int firedWhileAsking = 0;
    QTimer timer;
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        firedWhileAsking += asking;
    });
    timer.start();

    asking = true;
    Config::save(withProxy(secret));
    Config::Class const loaded = Config::load();
    asking = false;
    QCOMPARE(firedWhileAsking, 0);
    QCOMPARE(loaded.preferences.proxyServer.password, secret);
    QTRY_VERIFY(fired > 0);
}

void tst_Keychain::withoutKeychainPasswordLivesInMemory() {
    if (inKeyringSession())
        QSKIP("A keychain answers in this session");
    Config::save(withProxy(secret));
    QCOMPARE(keychainLines, 1);
    verifyFileHoldsNoPassword();
    QCOMPARE(Config::load().preferences.proxyServer.password, secret);

    Config::save(withProxy("second"));
    QCOMPARE(Config::load().preferences.proxyServer.password, QString("second"));
    QCOMPARE(keychainLines, 1);
}

void tst_Keychain::passwordOfOlderFileLeavesTheFile() {
    QVERIFY(QDir().mkpath(home->path() + "/.lexmora"));
    QFile file(configFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<config><preferences><proxyserver enabled=\"1\"><host>proxy.example</host>"
               "<port>80</port><password>old secret</password></proxyserver></preferences>"
               "</config>");
    file.close();

    Config::Class const old = Config::load();
    QCOMPARE(old.preferences.proxyServer.password, QString("old secret"));
    Config::save(old);
    verifyFileHoldsNoPassword();
    QCOMPARE(Config::load().preferences.proxyServer.password, QString("old secret"));
}

// The password of a proxy that is set up but has no host yet is kept like
// any other; a record without any proxy never asks the keychain.
void tst_Keychain::passwordOfProxyWithoutHostIsKept() {
    Config::Class c = withProxy("hostless");
    c.preferences.proxyServer.host.clear();
    Config::save(c);
    verifyFileHoldsNoPassword();
    QCOMPARE(Config::load().preferences.proxyServer.password, QString("hostless"));

    Config::save(Config::Class());
    QCOMPARE(Config::load().preferences.proxyServer.password, QString());
}

void tst_Keychain::keychainKeepsThePassword() {
    if (inKeyringSession()) {
        Config::save(withProxy(secret));
        verifyFileHoldsNoPassword();
        QCOMPARE(Config::load().preferences.proxyServer.password, secret);

        Config::save(withProxy(QString()));
        QCOMPARE(Config::load().preferences.proxyServer.password, QString());
        return;
    }

    QString const session = QStandardPaths::findExecutable("dbus-run-session");
    QString const keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (session.isEmpty() || keyring.isEmpty())
        QSKIP("Needs dbus-run-session and gnome-keyring-daemon (Debian dbus and gnome-keyring)");

    // The keyring keeps its files below the home folder of the session.
    QTemporaryDir keyringHome;
    QVERIFY(keyringHome.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.remove("DISPLAY");
    environment.insert("HOME", keyringHome.path());
    environment.insert(sessionVariable, "1");

    QString const script =
        "printf 'test\\n' | \"$1\" --unlock --components=secrets >/dev/null 2>&1 || exit 3\n"
        "\"$1\" --start --components=secrets >/dev/null 2>&1 || exit 3\n"
        "exec \"$2\" noEventRunsWhileTheKeychainIsAsked passwordOfOlderFileLeavesTheFile "
        "passwordOfProxyWithoutHostIsKept keychainKeepsThePassword\n";
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(session, {"--", "/bin/sh", "-c", script, "sh", keyring,
                          QCoreApplication::applicationFilePath()});
    QVERIFY(child.waitForStarted());
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished(-1));
    QByteArray const output = child.readAll();
    if (child.exitCode() == 3 || output.contains("SKIP   : tst_Keychain::initTestCase()"))
        QSKIP("The GNOME keyring could not be started in a session of its own");
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    QVERIFY2(output.contains("PASS   : tst_Keychain::keychainKeepsThePassword()"),
             output.constData());
}

QTEST_GUILESS_MAIN(tst_Keychain)
#include "tst_keychain.moc"
