// The dictionary editor on a real X server, driven as a person would:
// xdotool moves the pointer, clicks, drags and types, import takes a picture
// of every page (kept where LEXMORA_TEST_SCREENSHOTS names a folder). After
// the editor closes, the test saves the configuration as the main window
// does and reads the file back.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include "config/config.h"
#include "dialogs/editdictionaries.h"
#include "listeddictionary.h"
#include "loadedprogram.h"
#include "modal.h"
#include "support/desktop.h"

using namespace DialogTests;
using TestSupport::clickAt;
using TestSupport::pressKey;

namespace {

QPoint centreOf(QWidget* widget, QRect const& rect) {
    return widget->mapToGlobal(rect.center());
}

bool clickOn(QWidget* widget) {
    return clickAt(centreOf(widget, widget->rect()));
}

bool clickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    return clickAt(centreOf(bar, bar->tabRect(index)));
}

QPoint rowCentre(DictListWidget* list, int row) {
    return centreOf(list->viewport(), list->visualRect(list->getModel()->index(row)));
}

// A window that the test fails to close is closed after a while, so that
// a failure shows as one instead of a hang.
void closeLater(QDialog* window) {
    QTimer::singleShot(20000, window, &QDialog::reject);
}

} // namespace

class tst_XvfbEditDictionaries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void groupAddedThroughTheWindowReachesTheFile();
    void cancelAfterAcceptedSourcesKeepsThem();
    void enterInTheMorphologyFolderKeepsTheEditorOpen();

private:
    std::unique_ptr<QTemporaryDir> home;
    QTemporaryDir folder;
    QString screenshots;
    std::unique_ptr<Program> program;

    void screenshot(QWidget* window, QString const& name);
    std::unique_ptr<EditDictionaries> openEditor();
};

void tst_XvfbEditDictionaries::initTestCase() {
    if (QGuiApplication::platformName() != "xcb")
        QSKIP("needs an X server (run under xvfb-run)");
    for (char const* tool : {"xdotool", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("needs %1").arg(tool)));
    home = temporaryHome();
    QVERIFY(home->isValid());
    screenshots = home->filePath("screenshots");
    QVERIFY(QDir().mkpath(screenshots));
    QVERIFY(folder.isValid());
    copyDictdDatabase(folder.path());
}

// The program's state before the editor opens: a saved configuration with
// the dictd folder and the Russian transliteration, loaded.
void tst_XvfbEditDictionaries::init() {
    program = std::make_unique<Program>();
    program->cfg.paths = {{folder.path(), false}};
    program->cfg.transliteration.enableRussianTransliteration = true;
    Config::save(program->cfg);
    program->load();
    QCOMPARE(namesOf(program->all), (QStringList{"sample", "Russian Transliteration"}));
}

void tst_XvfbEditDictionaries::screenshot(QWidget* window, QString const& name) {
    QTest::qWait(150);
    QString const file = screenshots + "/editor-" + name + ".png";
    QVERIFY(TestSupport::screenshot(window->winId(), file));
    QVERIFY(QFileInfo(file).size() > 0);
}

std::unique_ptr<EditDictionaries> tst_XvfbEditDictionaries::openEditor() {
    auto editor = std::make_unique<EditDictionaries>(nullptr, program->cfg, program->all,
                                                     program->runtimeGroups, program->network);
    editor->open();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        qWarning("the editor did not show");
    // Without --sync, which waits a long while when the window has the
    // focus already; the tests wait until the window is active.
    if (!TestSupport::xdotool({"windowfocus", QString::number(editor->winId())}))
        qWarning("the editor did not get the focus");
    return editor;
}

// Add a group through the window, put the first available dictionary in it,
// OK: the configuration, once saved, holds the group.
void tst_XvfbEditDictionaries::groupAddedThroughTheWindowReachesTheFile() {
    auto editor = openEditor();
    QTRY_VERIFY(editor->isActiveWindow());
    auto* tabs = child<QTabWidget>(editor.get(), "tabs");
    screenshot(editor.get(), "1-sources");
    QVERIFY(clickTab(tabs, 1));
    QTRY_COMPARE(tabs->currentIndex(), 1);
    auto* order = child<DictListWidget>(editor.get(), "dictionaryOrder");
    QVERIFY(clickAt(rowCentre(order, 0)));
    QTRY_COMPARE(child<QLabel>(editor.get(), "dictionaryName")->text(), QStringLiteral("sample"));
    screenshot(editor.get(), "2-dictionaries");
    QVERIFY(clickTab(tabs, 2));
    QTRY_COMPARE(tabs->currentIndex(), 2);
    screenshot(editor.get(), "3-groups-empty");

    QString asked;
    {
        Pending const answer = whenModal<QInputDialog>([this, &asked](QInputDialog* dialog) {
            closeLater(dialog);
            asked = dialog->labelText();
            QVERIFY(QTest::qWaitForWindowActive(dialog));
            auto* field = dialog->findChild<QLineEdit*>();
            QVERIFY(field);
            QVERIFY(clickOn(field));
            QTRY_VERIFY(field->hasFocus());
            QVERIFY(TestSupport::typeText("Trips & travel"));
            QTRY_COMPARE(dialog->textValue(), QStringLiteral("Trips & travel"));
            screenshot(dialog, "4-add-group");
            QVERIFY(pressKey("Return"));
        });
        QVERIFY(clickOn(child<QPushButton>(editor.get(), "addGroup")));
        QTRY_COMPARE(child<DictGroupsWidget>(editor.get(), "groups")->count(), 1);
    }
    QCOMPARE(asked, QStringLiteral("Give a name for the new group:"));

    auto* available = child<DictListWidget>(editor.get(), "dictionaries");
    QVERIFY(clickAt(rowCentre(available, 0)));
    QTRY_COMPARE(available->selectionModel()->selectedRows().size(), 1);
    QVERIFY(pressKey("Insert"));
    auto* groups = child<DictGroupsWidget>(editor.get(), "groups");
    QTRY_COMPARE(groups->getCurrentModel()->rowCount(), 1);
    screenshot(editor.get(), "5-groups-filled");

    QVERIFY(
        clickOn(child<QDialogButtonBox>(editor.get(), "buttons")->button(QDialogButtonBox::Ok)));
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Accepted));
    QVERIFY(editor->groupsChanged);
    QVERIFY(!editor->sourcesChanged);

    // The main window saves when groups were stored.
    Config::save(program->cfg);
    QFile file(home->filePath(".lexmora/config"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray const saved = file.readAll();
    QVERIFY(saved.contains("Trips &amp; travel"));
    Config::Class const loaded = Config::load();
    QCOMPARE(loaded.groups.size(), size_t(1));
    QCOMPARE(loaded.groups.front().name, QStringLiteral("Trips & travel"));
    QCOMPARE(loaded.groups.front().id, 1u);
    QCOMPARE(loaded.groups.nextId, 2u);
    QCOMPARE(loaded.groups.front().dictionaries,
             (std::vector<Config::DictionaryRef>{
                 {QString::fromStdString(program->all.front()->getId()), "sample"}}));
}

// Switch on the German transliteration, leave the Sources tab and accept the
// change, drag a dictionary to the inactive list, then cancel: the new
// sources stay written and loaded, the drag is forgotten.
void tst_XvfbEditDictionaries::cancelAfterAcceptedSourcesKeepsThem() {
    auto editor = openEditor();
    QTRY_VERIFY(editor->isActiveWindow());
    auto* tabs = child<QTabWidget>(editor.get(), "tabs");
    auto* sourcesTabs = child<QTabWidget>(editor.get(), "tabWidget");
    QVERIFY(clickTab(sourcesTabs,
                     sourcesTabs->indexOf(child<QWidget>(editor.get(), "transliterationTab"))));
    auto* german = child<QCheckBox>(editor.get(), "enableGermanTransliteration");
    QTRY_VERIFY(german->isVisible());
    // On its box: the rest of the row is no part of the button.
    QVERIFY(clickAt(german->mapToGlobal(QPoint(8, german->height() / 2))));
    QTRY_VERIFY(german->isChecked());
    screenshot(editor.get(), "6-sources-changed");

    Shown shown;
    {
        Pending const answer = whenModal<QMessageBox>([this, &shown](QMessageBox* box) {
            closeLater(box);
            ++shown.count;
            shown.text = box->text();
            QVERIFY(QTest::qWaitForWindowExposed(box));
            screenshot(box, "7-sources-changed-question");
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Accept")
                    QVERIFY(clickOn(button));
        });
        QVERIFY(clickTab(tabs, 1));
        QTRY_COMPARE(tabs->currentIndex(), 1);
    }
    QCOMPARE(shown.count, 1);
    QVERIFY(editor->sourcesChanged);
    QVERIFY(program->cfg.transliteration.enableGermanTransliteration);
    QCOMPARE(namesOf(program->all),
             (QStringList{"sample", "Russian Transliteration", "German Transliteration"}));

    auto* order = child<DictListWidget>(editor.get(), "dictionaryOrder");
    auto* inactive = child<DictListWidget>(editor.get(), "inactiveDictionaries");
    QTRY_COMPARE(order->getModel()->rowCount(), 3);
    QVERIFY(clickAt(rowCentre(order, 2)));
    QTRY_VERIFY(child<QWidget>(editor.get(), "dictionaryInformation")->isEnabled());
    screenshot(editor.get(), "8-dictionaries-reloaded");

    QVERIFY(TestSupport::dragFromTo(rowCentre(order, 2),
                                    centreOf(inactive->viewport(), inactive->viewport()->rect())));
    QTRY_COMPARE(namesOf(inactive->getCurrentDictionaries()),
                 QStringList{"German Transliteration"});
    QCOMPARE(namesOf(order->getCurrentDictionaries()),
             (QStringList{"sample", "Russian Transliteration"}));
    screenshot(editor.get(), "9-dragged-to-inactive");

    QVERIFY(pressKey("Escape"));
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));
    QVERIFY(editor->sourcesChanged);
    QVERIFY(!editor->groupsChanged);
    QVERIFY(program->cfg.inactiveDictionaries.dictionaries.empty());

    // The main window saves when sources were written.
    Config::save(program->cfg);
    Config::Class const loaded = Config::load();
    QVERIFY(loaded.transliteration.enableGermanTransliteration);
    QVERIFY(loaded.transliteration.enableRussianTransliteration);
    QCOMPARE(loaded.paths, program->cfg.paths);
}

// The Morphology folder is only shown there (the button beside it changes
// it): Return and Enter in the field do nothing, and the editor stays open.
void tst_XvfbEditDictionaries::enterInTheMorphologyFolderKeepsTheEditorOpen() {
    program->cfg.hunspell.dictionariesPath = folder.path();
    auto editor = openEditor();
    QTRY_VERIFY(editor->isActiveWindow());
    auto* sourcesTabs = child<QTabWidget>(editor.get(), "tabWidget");
    QVERIFY(
        clickTab(sourcesTabs, sourcesTabs->indexOf(child<QWidget>(editor.get(), "morphologyTab"))));
    auto* path = child<QLineEdit>(editor.get(), "hunspellPath");
    QTRY_VERIFY(path->isVisible());
    QCOMPARE(path->text(), folder.path());
    QVERIFY(clickOn(path));
    QTRY_VERIFY(path->hasFocus());

    // The last key is handled after the two before it.
    QVERIFY(pressKey("Return"));
    QVERIFY(pressKey("KP_Enter"));
    QVERIFY(pressKey("ctrl+a"));
    QTRY_COMPARE(path->selectedText(), folder.path());
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->result(), 0);
    screenshot(editor.get(), "10-morphology-after-enter");

    QVERIFY(pressKey("Escape"));
    QTRY_VERIFY(!editor->isVisible());
    QCOMPARE(editor->result(), int(QDialog::Rejected));
    QVERIFY(!editor->sourcesChanged);
}

QTEST_MAIN(tst_XvfbEditDictionaries)
#include "xvfb_editdictionaries.moc"
