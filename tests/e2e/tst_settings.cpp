// The settings a user changes in the running program and finds again in
// the next run: a dictionary folder added in the dictionary editor (F3),
// whose words are found at once; the zoom, changed with the toolbar, and
// the display style, chosen in the preferences (F4), both applied to the
// page at once and both kept by the next start.

#include "fixtures.h"

#include "config/config.h"

using namespace EndToEnd;

namespace {

QColor const alphaColour(250, 17, 199);
QColor const betaColour(13, 201, 77);
// The colours of the dictionary names' bars in the "Lingvo" style: the
// active article's and the others'.
QColor const lingvoActiveBar(0x2b, 0x4a, 0x75);
QColor const lingvoBar(0x4d, 0x6a, 0x8f);

QString icon(QString const& name) {
    return QString(LEXMORA_RESOURCES "/icons/%1").arg(name);
}

// The picture of `colour` drawn at about `zoom` times its size.
bool pictureZoomed(QImage const& image, QColor const& colour, double zoom) {
    QSize const size = areaNear(image, colour, 8).size();
    QSize const expected = pictureSize * zoom;
    return qAbs(size.width() - expected.width()) <= 2 &&
           qAbs(size.height() - expected.height()) <= 2;
}

bool lingvoStyled(QImage const& image) {
    return !areaOf(image, lingvoActiveBar).isEmpty() || !areaOf(image, lingvoBar).isEmpty();
}

} // namespace

class tst_Settings : public QObject {
    Q_OBJECT

    Home home;
    QTemporaryDir files;
    std::unique_ptr<Program> program;

    QString added() const { return files.filePath("added"); }

    // Looks `word` up from the input line; the saved page once it shows the
    // article of the dictionary `name`.
    Program::SavedPage lookUp(QString const& word, QString const& name) const;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void dictionaryEditorAddsAFolderWithItsWords();
    void toolbarZoomsThePage();
    void preferencesChangeTheDisplayStyle();
    void nextStartKeepsFolderZoomAndStyle();
};

Program::SavedPage tst_Settings::lookUp(QString const& word, QString const& name) const {
    program->keys({"Escape"});
    program->type(word);
    program->keys({"Return"});
    return program->savePageWhen([&](Program::SavedPage const& page) {
        return page.title == word && page.html.contains(name);
    });
}

void tst_Settings::initTestCase() {
    for (char const* tool : {"xdotool", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
    QVERIFY(home.isValid() && files.isValid());
    QVERIFY(writePictureDictionary(files.filePath("configured"), "Lexmora Alpha",
                                   {{"alpha", alphaColour, "The first letter."}}));
    // A folder the configuration does not name yet.
    QVERIFY(writePictureDictionary(added(), "Lexmora Beta",
                                   {{"beta", betaColour, "The second letter."}}));

    home.useForConfiguration();
    Config::Class cfg = quietConfiguration();
    cfg.paths = {{files.filePath("configured"), true}};
    Config::save(cfg);

    program = std::make_unique<Program>(home);
    QVERIFY2(program->start(), "no main window");
}

void tst_Settings::cleanupTestCase() {
    if (program && program->running())
        QVERIFY(program->quit());
    program.reset();
}

void tst_Settings::dictionaryEditorAddsAFolderWithItsWords() {
    QCOMPARE(lookUp("alpha", "Lexmora Alpha").title, QString("alpha"));

    QVERIFY(program->keys({"F3"}));
    quintptr const editor = program->waitForWindow("Dictionaries");
    QVERIFY2(editor, "no dictionary editor");
    program->shot(resultPath("editor.png"), editor);
    // "Add..." of the Files tab, which shows first.
    QVERIFY(program->keys({"alt+a"}, editor));
    quintptr const chooser = program->waitForWindow("Choose a directory");
    QVERIFY2(chooser, "no folder chooser");
    QVERIFY(TestSupport::xdotool({"windowfocus", "--sync", QString::number(chooser)}));
    QVERIFY(TestSupport::xdotool({"type", "--delay", "20", added()}));
    program->shot(resultPath("chooser.png"), chooser);
    QVERIFY(program->keys({"Return"}, chooser));
    QVERIFY2(program->waitUntilGone("Choose a directory"),
             "the folder chooser did not take the folder");
    program->shot(resultPath("editor-added.png"), editor);
    // OK takes the changed sources and loads the dictionaries again.
    QVERIFY(program->keys({"Return"}, editor));
    QVERIFY2(program->waitUntilGone("Dictionaries"),
             "the dictionary editor did not close");

    Program::SavedPage const page = lookUp("beta", "Lexmora Beta");
    QCOMPARE(page.title, QString("beta"));
    QImage const shot = program->shotWhen(
        resultPath("added-word.png"),
        [](QImage const& image) { return areaOf(image, betaColour).size() == pictureSize; });
    QCOMPARE(areaOf(shot, betaColour).size(), pictureSize);

    // The configuration keeps the folder, not searched with its subfolders.
    Config::Class const cfg = Config::load();
    QVERIFY(std::find(cfg.paths.begin(), cfg.paths.end(), Config::Path{added(), false}) !=
            cfg.paths.end());
}

void tst_Settings::toolbarZoomsThePage() {
    QImage const before = program->shot(resultPath("before-zoom.png"));
    QVERIFY(pictureZoomed(before, betaColour, 1.0));
    std::optional<QPoint> const zoomIn =
        findIcon(before, icon("icon32_zoomin.png"), QRect(0, 0, before.width(), 90));
    QVERIFY2(zoomIn, "no Zoom In button on the toolbar");
    QVERIFY(program->clickAt(*zoomIn));
    QVERIFY(program->clickAt(*zoomIn));
    QImage const zoomed = program->shotWhen(
        resultPath("zoomed.png"),
        [](QImage const& image) { return pictureZoomed(image, betaColour, 1.2); });
    QVERIFY2(pictureZoomed(zoomed, betaColour, 1.2),
             qPrintable(QString("picture drawn %1 by %2")
                            .arg(areaNear(zoomed, betaColour, 8).width())
                            .arg(areaNear(zoomed, betaColour, 8).height())));
}

void tst_Settings::preferencesChangeTheDisplayStyle() {
    QImage const before = program->shot(resultPath("default-style.png"));
    QVERIFY(!lingvoStyled(before));

    QVERIFY(program->keys({"F4"}));
    quintptr const preferences = program->waitForWindow("Preferences");
    QVERIFY2(preferences, "no preferences dialog");
    // The display style's box shows "Default" with the program's icon.
    QImage const dialog =
        program->shotWhen(resultPath("preferences.png"),
                          [](QImage const& image) {
                              return findIcon(image, icon("programicon.png"), image.rect()).has_value();
                          },
                          preferences);
    std::optional<QPoint> const styleBox =
        findIcon(dialog, icon("programicon.png"), dialog.rect());
    QVERIFY2(styleBox, "no display style box");
    QVERIFY(program->clickAt(preferences, *styleBox));
    // Its list opens on "Default"; "Lingvo" follows.
    QVERIFY(waitUntil([&] { return program->otherWindows().size() >= 2; }));
    QVERIFY(TestSupport::xdotool({"key", "--delay", "60", "Down", "Return"}));
    program->shot(resultPath("preferences-lingvo.png"), preferences);
    QVERIFY(program->keys({"Return"}, preferences));
    QVERIFY2(program->waitUntilGone("Preferences"),
             "the preferences dialog did not close");

    QImage const styled =
        program->shotWhen(resultPath("lingvo-style.png"), lingvoStyled);
    QVERIFY2(lingvoStyled(styled), "the page is not drawn in the Lingvo style");
    // The zoom stays.
    QVERIFY(pictureZoomed(styled, betaColour, 1.2));
}

void tst_Settings::nextStartKeepsFolderZoomAndStyle() {
    QVERIFY(program->quit());
    Config::Class const cfg = Config::load();
    QCOMPARE(cfg.preferences.displayStyle, QString("lingvo"));
    QVERIFY(qAbs(cfg.preferences.zoomFactor - 1.2) < 1e-6);

    program = std::make_unique<Program>(home);
    QVERIFY2(program->start(), "no main window");
    QCOMPARE(lookUp("beta", "Lexmora Beta").title, QString("beta"));
    QImage const shot = program->shotWhen(
        resultPath("restarted.png"), [](QImage const& image) {
            return pictureZoomed(image, betaColour, 1.2) && lingvoStyled(image);
        });
    QVERIFY2(pictureZoomed(shot, betaColour, 1.2), "the zoom was not kept");
    QVERIFY2(lingvoStyled(shot), "the display style was not kept");
}

QTEST_MAIN(tst_Settings)
#include "tst_settings.moc"
