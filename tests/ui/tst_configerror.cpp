// What the user reads when the configuration cannot be loaded or saved:
// the error's text, and for the errors of the configuration file itself
// the file's full path, on a line of its own.

#include "config/config.h"
#include "ui/configerror.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

Q_DECLARE_METATYPE(std::function<void()>)

class tst_ConfigError : public QObject {
    Q_OBJECT

private slots:
    void textNamesTheFile_data();
    void textNamesTheFile();
};

void tst_ConfigError::textNamesTheFile_data() {
    QTest::addColumn<std::function<void()>>("raise");
    QTest::addColumn<bool>("homeUsable");
    QTest::addColumn<QString>("expected");

    auto raise = [](auto error) { return std::function<void()>([error] { throw error; }); };
    QString const malformed = "The configuration file is malformed:\nH/.lexmora/config\n\n"
                              "Correct it, or move it elsewhere to start Lexmora with a new "
                              "configuration.";
    QTest::newRow("malformed") << raise(Config::exMalformedConfigFile()) << true << malformed;
    QTest::newRow("unreadable") << raise(Config::exCantReadConfigFile()) << true
                                << "Can't read the configuration file:\nH/.lexmora/config";
    QTest::newRow("unwritable") << raise(Config::exCantWriteConfigFile()) << true
                                << "Can't write the configuration file:\nH/.lexmora/config";
    QTest::newRow("home folder") << raise(Config::exCantUseHomeDir()) << true
                                 << "Can't use home directory to store Lexmora preferences";
    QTest::newRow("index folder") << raise(Config::exCantUseIndexDir()) << true
                                  << "Can't use index directory to store Lexmora index files";
    QTest::newRow("any other") << raise(Config::exError()) << true
                               << "Error with the program's configuration";
    // The per-user folder cannot be made now: no path to name.
    QTest::newRow("malformed, home folder gone")
        << raise(Config::exMalformedConfigFile()) << false << "The configuration file is malformed";
    QTest::newRow("unwritable, home folder gone")
        << raise(Config::exCantWriteConfigFile()) << false << "Can't write the configuration file";
}

void tst_ConfigError::textNamesTheFile() {
    QFETCH(std::function<void()>, raise);
    QFETCH(bool, homeUsable);
    QFETCH(QString, expected);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    QString home = scratch.filePath("home");
    if (!homeUsable) {
        // Below a plain file, where no folder can be made.
        QFile file(scratch.filePath("file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        home = scratch.filePath("file/home");
    }
    qputenv("HOME", QFile::encodeName(home));

    try {
        raise();
        QFAIL("nothing raised");
    } catch (Config::exError const& error) {
        QCOMPARE(configErrorText(error), QString(expected).replace("H/", home + "/"));
    }
}

QTEST_GUILESS_MAIN(tst_ConfigError)
#include "tst_configerror.moc"
