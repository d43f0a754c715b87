// How the set-up commands install missing Debian packages: as root with
// apt-get itself, otherwise through sudo, and without sudo one line that
// says what to do instead. The system's programs are stand-ins of the test
// that note their calls; no package is installed.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_Install : public QObject {
    Q_OBJECT

private slots:
    void missingPackagesAreInstalledOrNamed_data();
    void missingPackagesAreInstalledOrNamed();
};

namespace {

bool writeScript(QString const& path, QByteArray const& body) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n" + body) > 0 &&
           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void tst_Install::missingPackagesAreInstalledOrNamed_data() {
    QTest::addColumn<int>("uid");
    QTest::addColumn<bool>("haveSudo");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("calls");
    QTest::addColumn<QString>("error");

    QString const install = "apt-get update -qq\n"
                            "apt-get install -y -qq --no-install-recommends pkg-one pkg-two\n";
    QTest::newRow("root") << 0 << false << 0 << install << "";
    QTest::newRow("root, sudo installed") << 0 << true << 0 << install << "";
    QTest::newRow("user with sudo")
        << 1000 << true << 0
        << "sudo apt-get update -qq\n"
           "apt-get update -qq\n"
           "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "
           "--no-install-recommends pkg-one pkg-two\n"
           "apt-get install -y -qq --no-install-recommends pkg-one pkg-two\n"
        << "";
    QTest::newRow("user without sudo")
        << 1000 << false << 1 << ""
        << "Missing packages and no sudo to install them: run this as root, or first, as root: "
           "apt-get install pkg-one pkg-two\n";
}

void tst_Install::missingPackagesAreInstalledOrNamed() {
    QFETCH(int, uid);
    QFETCH(bool, haveSudo);
    QFETCH(int, exitCode);
    QFETCH(QString, calls);
    QFETCH(QString, error);

    for (char const* tool : {"bash", "grep", "dirname", "env"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(QString("needs %1").arg(tool)));

    // A folder of stand-ins, the only one on the PATH: no package is
    // installed, apt-get and sudo note how they are called, sudo runs what
    // it is given.
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    QString const log = bin.filePath("calls.log");
    QVERIFY(writeScript(bin.filePath("id"), QString("echo %1\n").arg(uid).toUtf8()));
    QVERIFY(writeScript(bin.filePath("dpkg-query"), "exit 1\n"));
    QVERIFY(writeScript(bin.filePath("apt-get"),
                        QString("echo apt-get \"$@\" >> '%1'\n").arg(log).toUtf8()));
    if (haveSudo)
        QVERIFY(writeScript(bin.filePath("sudo"),
                            QString("echo sudo \"$@\" >> '%1'\nexec \"$@\"\n").arg(log).toUtf8()));
    for (char const* tool : {"grep", "dirname", "env"})
        QVERIFY(QFile::link(QStandardPaths::findExecutable(tool), bin.filePath(tool)));

    QProcess shell;
    QProcessEnvironment environment;
    environment.insert("PATH", bin.path());
    shell.setProcessEnvironment(environment);
    shell.start(QStandardPaths::findExecutable("bash"),
                {"-c", "set -euo pipefail; source \"$1\"; lexmora_install pkg-one pkg-two", "bash",
                 LEXMORA_COMMON_SH});
    QVERIFY(shell.waitForFinished(30000));
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QByteArray const errors = shell.readAllStandardError();
    QCOMPARE(shell.exitCode(), exitCode);
    QCOMPARE(QString::fromUtf8(errors), error);

    QFile file(log);
    QString const logged = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "";
    QCOMPARE(logged, calls);
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"
