// A start on a configuration file that does not parse: before any window,
// the program says so in a message box that names the file's full path, in
// the language of the system's locale (the interface language would come
// from that very file), and when the box is closed it ends without touching
// the file.

#include "session.h"

using namespace EndToEnd;

namespace {

QByteArray const brokenConfiguration = "<config><paths><path>/usr/share/dictd</pa";

} // namespace

class tst_BrokenConfig : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void messageNamesTheFileInTheSystemsLanguage_data();
    void messageNamesTheFileInTheSystemsLanguage();
};

void tst_BrokenConfig::initTestCase() {
    for (char const* tool : {"xdotool", "xclip", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
}

void tst_BrokenConfig::messageNamesTheFileInTheSystemsLanguage_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QString const russianBefore = "Файл настроек имеет неверный формат:\n";
    QString const russianAfter = "\n\nИсправьте его или переместите в другое место, чтобы "
                                 "запустить Lexmora с новыми настройками.";
    QTest::newRow("Russian LANG") << "ru_RU.UTF-8"
                                  << ""
                                  << "" << russianBefore << russianAfter;
    QTest::newRow("Russian messages") << "C.UTF-8"
                                      << "ru_RU.UTF-8"
                                      << "" << russianBefore << russianAfter;
    QTest::newRow("Russian first among the languages") << "en_US.UTF-8"
                                                       << ""
                                                       << "ru:en" << russianBefore << russianAfter;
    QTest::newRow("English") << "C.UTF-8"
                             << ""
                             << ""
                             << "The configuration file is malformed:\n"
                             << "\n\nCorrect it, or move it elsewhere to start Lexmora with a "
                                "new configuration.";
}

void tst_BrokenConfig::messageNamesTheFileInTheSystemsLanguage() {
    QFETCH(QString, lang);
    QFETCH(QString, messages);
    QFETCH(QString, language);
    QFETCH(QString, before);
    QFETCH(QString, after);

    Home home;
    QVERIFY(home.isValid());
    QVERIFY(writeFile(home.configFile(), brokenConfiguration));

    Program program(home);
    program.setLocale(
        {{"LANG", lang}, {"LC_ALL", ""}, {"LC_MESSAGES", messages}, {"LANGUAGE", language}});
    // The box is titled as the main window would be.
    QVERIFY2(program.start(), "no message box");
    quintptr const box = program.window();
    QString const shot = resultPath(QString("broken-config-%1.png").arg(QTest::currentDataTag()));
    QVERIFY(!program.shot(shot, box).isNull());
    keepResult(shot);

    // The text is selectable: clicked, all selected and copied, it is the
    // clipboard's.
    QRect const area = geometryOf(box);
    QVERIFY(!area.isEmpty());
    QString copied;
    QVERIFY2(waitUntil(
                 [&] {
                     program.clickAt(box, QPoint(area.width() / 2, area.height() / 2));
                     program.keys({"ctrl+a", "ctrl+c"}, box);
                     copied = outputOf("xclip", {"-o", "-selection", "clipboard"});
                     return copied.contains(before);
                 },
                 step),
             qPrintable(copied));
    QVERIFY2(copied.contains(before + home.configFile() + after), qPrintable(copied));

    QVERIFY(program.keys({"Return"}, box));
    QCOMPARE(program.waitForEnd(), 2);
    QCOMPARE(fileBytes(home.configFile()), brokenConfiguration);
    QVERIFY(!QFile::exists(home.userDir() + "/pid"));
}

QTEST_MAIN(tst_BrokenConfig)
#include "tst_brokenconfig.moc"
