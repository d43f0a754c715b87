/*
 * Checks which interface language the program picks and where it finds the Qt catalogues for that
 * language. The language tests pass preferences in and compare the resulting locale name. The
 * loading tests compile small one-message catalogues with lrelease into temporary folders, load
 * them through `Translations::load` and read the text of "&File" back to tell which catalogue won.
 * The last test pins the order of the folder lists themselves. HOME is redirected before the first
 * test, so the user's own home folder is not the one named there.
 */
#include "config/config.h"
#include "ui/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// Compiles a catalogue that translates "&File" of the context "MainWindow"
// into `translation`, as `folder`/`name`.qm.
bool makeCatalogue(QString const& folder, QString const& name, QString const& translation) {
    QString const source = QDir(folder).filePath(name + ".ts");
    QFile ts(source);
    if (!ts.open(QIODevice::WriteOnly))
        return false;
    // The translation is escaped because it goes into XML: "&Datei" is written as "&amp;Datei",
    // and lrelease turns it back into "&Datei".
    ts.write(QString("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                     "<!DOCTYPE TS>\n<TS version=\"2.1\">\n<context><name>MainWindow</name>\n"
                     "<message><source>&amp;File</source><translation>%1</translation>"
                     "</message>\n</context>\n</TS>\n")
                 .arg(translation.toHtmlEscaped())
                 .toUtf8());
    // Closing flushes the text to disk, and lrelease, a separate process, must find the whole file
    // there.
    ts.close();
    QProcess lrelease;
    lrelease.start(LEXMORA_LRELEASE,
                   {"-silent", source, "-qm", QDir(folder).filePath(name + ".qm")});
    // A tool that cannot be started or does not end within the default wait makes
    // `waitForFinished` false, so the exit code is read only after a finished run.
    bool const made = lrelease.waitForFinished() && lrelease.exitCode() == 0;
    // The source goes even after a failed run, so a folder holds nothing but compiled catalogues.
    QFile::remove(source);
    return made;
}

// Gives a null string when the translator has no such message, which the tests compare with
// `QString()`.
QString fileMenu(QTranslator const& translator) {
    return translator.translate("MainWindow", "&File");
}

} // namespace

class tst_Translations : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;

private slots:
    void initTestCase();
    void emptyInterfaceLanguageIsTheSystemLocale();
    void chosenInterfaceLanguageWins();
    void catalogueIsFoundByTheLoadersFallbacks_data();
    void catalogueIsFoundByTheLoadersFallbacks();
    void foldersAreSearchedInOrder();
    void programCataloguesLieBesideTheExecutableOrWhereItIsInstalled();
};

void tst_Translations::initTestCase() {
    home = std::make_unique<QTemporaryDir>();
    qputenv("HOME", QFile::encodeName(home->path()));
}

void tst_Translations::emptyInterfaceLanguageIsTheSystemLocale() {
    // CTest runs this test with LC_ALL=de_DE.UTF-8.
    QCOMPARE(Translations::interfaceLanguage(Config::Preferences()), QString("de_DE"));
}

void tst_Translations::chosenInterfaceLanguageWins() {
    Config::Preferences preferences;
    preferences.interfaceLanguage = "ru_RU";
    QCOMPARE(Translations::interfaceLanguage(preferences), QString("ru_RU"));
}

void tst_Translations::catalogueIsFoundByTheLoadersFallbacks_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");

    QTest::newRow("de_DE.qm for de_DE") << "de_DE"
                                        << "de_DE" << true;
    QTest::newRow("de.qm for de_DE") << "de"
                                     << "de_DE" << true;
    QTest::newRow("qt_de.qm for qt_de_DE") << "qt_de"
                                           << "qt_de_DE" << true;
    // The name has to be cut twice here: de_AT.UTF-8 becomes de_AT and then de.
    QTest::newRow("de.qm for de_AT.UTF-8") << "de"
                                           << "de_AT.UTF-8" << true;
    QTest::newRow("ru.qm for de_DE") << "ru"
                                     << "de_DE" << false;
    // Names are only ever shortened: a search for de must not pick up the more specific de_DE.
    QTest::newRow("de_DE.qm for de") << "de_DE"
                                     << "de" << false;
}

void tst_Translations::catalogueIsFoundByTheLoadersFallbacks() {
    QFETCH(QString, fileName);
    QFETCH(QString, name);
    QFETCH(bool, found);

    QTemporaryDir folder;
    QVERIFY(makeCatalogue(folder.path(), fileName, "&Datei"));
    QTranslator translator;
    QCOMPARE(Translations::load(translator, name, {folder.path()}), found);
    QCOMPARE(fileMenu(translator), found ? QString("&Datei") : QString());
}

void tst_Translations::foldersAreSearchedInOrder() {
    // The folder called `missing` does exist; it just holds no catalogue.
    QTemporaryDir missing, first, second;
    QVERIFY(makeCatalogue(first.path(), "de", "&Datei"));
    // The exact name lies in the later folder, so getting "&Datei" below shows that the order of
    // folders outranks the closeness of the name.
    QVERIFY(makeCatalogue(second.path(), "de_DE", "&Ablage"));

    QTranslator translator;
    QVERIFY(Translations::load(translator, "de_DE", {missing.path(), first.path(), second.path()}));
    QCOMPARE(fileMenu(translator), QString("&Datei"));

    QTranslator none;
    QVERIFY(!Translations::load(none, "de_DE", {missing.path()}));
    QVERIFY(none.isEmpty());
}

void tst_Translations::programCataloguesLieBesideTheExecutableOrWhereItIsInstalled() {
    QStringList const program = Translations::programFolders();
    QCOMPARE(program.size(), 2);
    // Comparing as QDir ignores differences in how the same path is spelled.
    QCOMPARE(QDir(program[0]), QDir(Config::getProgramDataDir() + "/locale"));
    QVERIFY(QDir::cleanPath(program[1]).endsWith("/share/lexmora/locale"));

    QStringList const toolkit = Translations::toolkitFolders();
    QCOMPARE(toolkit.size(), 2);
    QCOMPARE(toolkit[0], QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Toolkit catalogues may also lie in the program's own first folder, but Qt's installed ones
    // are tried before it.
    QCOMPARE(toolkit[1], program[0]);
}

QTEST_GUILESS_MAIN(tst_Translations)
#include "tst_translations.moc"
