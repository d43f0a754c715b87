// Translating a word selected in another window: with the scan popup
// turned on at start, text selected anywhere (the X primary selection,
// owned here by xclip as by any other program) shows the popup beside the
// pointer with that word's article; a new selection while it shows
// replaces the word where the popup stands; Esc hides it, and the next
// selection shows it again beside the pointer wherever that is now.

#include "fixtures.h"

#include "config/config.h"

using namespace EndToEnd;

namespace {

// Colours that nothing else on the screen has.
QColor const helloColour(250, 17, 199);
QColor const worldColour(13, 201, 77);

// Where the popup shows for the pointer at `pointer` when it has `size`:
// right of and below the pointer, or left of or above it where it would
// leave the screen.
QPoint placementFor(QPoint const& pointer, QSize const& size) {
    QRect const screen(0, 0, 1280, 1024);
    int x = pointer.x() + 4;
    if (x + size.width() > screen.right())
        x = pointer.x() - 4 - size.width();
    int y = pointer.y() + 15;
    if (y + size.height() > screen.bottom())
        y = pointer.y() - 15 - size.height();
    return QPoint(x, y);
}

} // namespace

class tst_Popup : public QObject {
    Q_OBJECT

    Home home;
    QTemporaryDir files;
    std::unique_ptr<Program> program;
    quintptr popup = 0;
    QRect placed; // where the popup showed

    // Waits for the popup to show the picture of `colour`; the popup's
    // window, or 0.
    quintptr popupShowing(QColor const& colour, QString const& shotName) const;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void selectedWordShowsThePopupBesideThePointer();
    void newSelectionReplacesTheWordInPlace();
    void escapeHidesThePopup();
    void nextSelectionShowsThePopupAgainBesideThePointer();
};

quintptr tst_Popup::popupShowing(QColor const& colour, QString const& shotName) const {
    quintptr shown = 0;
    waitUntil([&] {
        for (quintptr window : program->otherWindows()) {
            QImage const image = program->shot(resultPath(shotName), window);
            if (areaOf(image, colour).size() == pictureSize) {
                shown = window;
                return true;
            }
        }
        return false;
    });
    return shown;
}

void tst_Popup::initTestCase() {
    for (char const* tool : {"xdotool", "xclip", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
    QVERIFY(home.isValid() && files.isValid());
    QVERIFY(writePictureDictionary(files.filePath("words"), "Lexmora Greetings",
                                   {{"hello", helloColour, "A greeting."},
                                    {"world", worldColour, "All there is."}}));

    // The scan popup on from the start, without a modifier gate; no
    // hotkeys, tray icon, online sources or release checks.
    home.useForConfiguration();
    Config::Class cfg = quietConfiguration();
    cfg.paths = {{files.filePath("words"), true}};
    cfg.preferences.enableScanPopup = true;
    cfg.preferences.startWithScanPopupOn = true;
    cfg.preferences.enableScanPopupModifiers = false;
    Config::save(cfg);

    program = std::make_unique<Program>(home);
    QVERIFY2(program->start(), "no main window");
    program->shotDrawn(resultPath("popup-main.png"));
}

void tst_Popup::cleanupTestCase() {
    if (program && program->running())
        QVERIFY(program->quit());
    program.reset();
}

void tst_Popup::selectedWordShowsThePopupBesideThePointer() {
    QPoint const pointer(200, 150);
    QVERIFY(movePointer(pointer));
    // Selected with the blank and the comma around it, as a mouse selects.
    QVERIFY(setSelection("primary", "  hello, "));
    popup = popupShowing(helloColour, "popup-hello.png");
    QVERIFY2(popup, "no popup with the article of the selected word");
    placed = geometryOf(popup);
    QVERIFY(!placed.isEmpty());
    QCOMPARE(placed.topLeft(), placementFor(pointer, placed.size()));
}

void tst_Popup::newSelectionReplacesTheWordInPlace() {
    QVERIFY(popup);
    QVERIFY(movePointer(QPoint(700, 600)));
    QVERIFY(setSelection("primary", "world"));
    quintptr const shown = popupShowing(worldColour, "popup-world.png");
    QCOMPARE(shown, popup);
    QCOMPARE(geometryOf(shown), placed);
}

void tst_Popup::escapeHidesThePopup() {
    QVERIFY(popup);
    QVERIFY(program->keys({"Escape"}, popup));
    QVERIFY2(waitUntil([&] { return !program->otherWindows().contains(popup); }),
             "the popup still shows");
}

void tst_Popup::nextSelectionShowsThePopupAgainBesideThePointer() {
    QPoint const pointer(1000, 900);
    QVERIFY(movePointer(pointer));
    QVERIFY(setSelection("primary", "hello"));
    quintptr const shown = popupShowing(helloColour, "popup-again.png");
    QVERIFY2(shown, "no popup for the next selection");
    QRect const again = geometryOf(shown);
    QCOMPARE(again.topLeft(), placementFor(pointer, again.size()));
}

QTEST_MAIN(tst_Popup)
#include "tst_popup.moc"
