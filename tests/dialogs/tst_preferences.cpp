/*
 * Builds the preferences dialog from config records and checks that its widgets show, and
 * getPreferences() returns, what the record holds. A table of named getters and setters lets one
 * test body store a value in a chosen field and then compare the whole record, so a change that
 * leaks into another field fails too. Other tests click boxes, pick list entries and press the
 * dialog's buttons to check enabling rules, excluding modifiers and the restart notice. Each test
 * makes its own dialogs, so no widget state passes from one row to the next.
 */
#include "dialogs/preferences.h"

#include "modal.h"
#include "popup/hotkeyedit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <map>

using namespace DialogTests;

namespace {

// Flattens a hot key to "modifiers/key1/key2" in decimal, so it fits in a QVariant, compares as
// plain text and reads well in a failure message. The numbers contain no percent sign, so one
// arg() result can't disturb the next.
QString hotKeyText(Config::HotKey const& k) {
    return QStringLiteral("%1/%2/%3").arg(k.modifiers.toInt()).arg(k.key1).arg(k.key2);
}

// PortableText makes "Ctrl+F11,F11" parse the same way whatever language the tests run in. An
// empty string gives an empty key sequence.
Config::HotKey hotKeyOf(QString const& sequence) {
    return Config::HotKey(QKeySequence(sequence, QKeySequence::PortableText));
}

// Every field of the record, by name, as a value that compares.
struct Field {
    // The value that get returns need not be the one set was given: a hot key is set from sequence
    // text such as "Alt+F5" but read as its numbers. Compare get with get, never with the argument
    // of set.
    std::function<QVariant(Config::Preferences const&)> get;
    std::function<void(Config::Preferences&, QVariant const&)> set;
};

// Wraps a direct member of the record. The pointer to member is captured by value, so the
// accessors stay valid for the life of the table. A QVariant that can't convert to T stores a
// default T without an error, so rows must give a convertible value.
template <class T>
Field plain(T Config::Preferences::*member) {
    return {[member](Config::Preferences const& p) { return QVariant::fromValue(p.*member); },
            [member](Config::Preferences& p, QVariant const& v) { p.*member = v.value<T>(); }};
}

// Does the same one level down: a pointer to a ProxyServer member can't be applied to Preferences
// itself, so both accessors go through proxyServer first.
template <class T>
Field proxy(T Config::ProxyServer::*member) {
    return {[member](Config::Preferences const& p) {
                return QVariant::fromValue(p.proxyServer.*member);
            },
            [member](Config::Preferences& p, QVariant const& v) {
                p.proxyServer.*member = v.value<T>();
            }};
}

// Reads as the number text of hotKeyText() and writes from a key sequence. With this, the tables
// below can state hot keys as a user would type them.
Field hotKey(Config::HotKey Config::Preferences::*member) {
    return {[member](Config::Preferences const& p) { return QVariant(hotKeyText(p.*member)); },
            [member](Config::Preferences& p, QVariant const& v) {
                p.*member = hotKeyOf(v.toString());
            }};
}

// Looks up accessors by the names used in the test rows. A member that has no entry here is left
// out of fieldsOf() too, so a new preference must be added before any test compares it. Callers
// use at(), which throws on a misspelt name instead of adding an empty accessor.
std::map<QString, Field> const& fields() {
    using P = Config::Preferences;
    using S = Config::ProxyServer;
    // Built on the first call and shared from then on; the entries hold only member pointers, no
    // record, so sharing them links no tests together.
    static std::map<QString, Field> const all{
        {"interfaceLanguage", plain(&P::interfaceLanguage)},
        {"displayStyle", plain(&P::displayStyle)},
        {"newTabsOpenAfterCurrentOne", plain(&P::newTabsOpenAfterCurrentOne)},
        {"newTabsOpenInBackground", plain(&P::newTabsOpenInBackground)},
        {"enableTrayIcon", plain(&P::enableTrayIcon)},
        {"startToTray", plain(&P::startToTray)},
        {"closeToTray", plain(&P::closeToTray)},
        {"autoStart", plain(&P::autoStart)},
        {"enableMainWindowHotkey", plain(&P::enableMainWindowHotkey)},
        {"mainWindowHotkey", hotKey(&P::mainWindowHotkey)},
        {"enableClipboardHotkey", plain(&P::enableClipboardHotkey)},
        {"clipboardHotkey", hotKey(&P::clipboardHotkey)},
        {"enableScanPopup", plain(&P::enableScanPopup)},
        {"startWithScanPopupOn", plain(&P::startWithScanPopupOn)},
        {"enableScanPopupModifiers", plain(&P::enableScanPopupModifiers)},
        {"scanPopupModifiers", plain(&P::scanPopupModifiers)},
        {"scanPopupAltMode", plain(&P::scanPopupAltMode)},
        {"scanPopupAltModeSecs", plain(&P::scanPopupAltModeSecs)},
        {"pronounceOnLoadMain", plain(&P::pronounceOnLoadMain)},
        {"pronounceOnLoadPopup", plain(&P::pronounceOnLoadPopup)},
        {"audioPlaybackProgram", plain(&P::audioPlaybackProgram)},
        {"proxyServer.enabled", proxy(&S::enabled)},
        {"proxyServer.type", proxy(&S::type)},
        {"proxyServer.host", proxy(&S::host)},
        {"proxyServer.port", proxy(&S::port)},
        {"proxyServer.user", proxy(&S::user)},
        {"proxyServer.password", proxy(&S::password)},
        {"checkForNewReleases", plain(&P::checkForNewReleases)},
        {"zoomFactor", plain(&P::zoomFactor)},
    };
    return all;
}

// Takes a snapshot of a record as a map that QCOMPARE can compare in one step. Comparing two
// snapshots checks the field under test and all the other listed ones at once.
QVariantMap fieldsOf(Config::Preferences const& p) {
    QVariantMap result;
    for (auto const& [name, field] : fields())
        result[name] = field.get(p);
    return result;
}

// Finds a descendant by object name and type. A missing name or a widget of another type ends the
// whole test program through qFatal(), which is why callers use the result without a null check.
template <class Widget>
Widget* child(QWidget* dialog, QString const& name) {
    Widget* widget = dialog->findChild<Widget*>(name);
    if (!widget)
        qFatal("no widget %s", qPrintable(name));
    return widget;
}

// What the widget named `name` shows, as the table below states it.
QVariant shownBy(QWidget* dialog, QString const& name) {
    // Looked up as a plain QWidget because the rows give a name only; the casts below then choose
    // what "shown" means for the type found.
    QWidget* widget = child<QWidget>(dialog, name);
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        return box->isChecked();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->isChecked();
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return spin->value();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentIndex();
    // Comes before the line edit branch: if the editor is itself a kind of QLineEdit, the later
    // branch would return its display text instead of the key numbers the rows expect.
    if (auto* hotKeyEdit = qobject_cast<HotKeyEdit*>(widget))
        return hotKeyText(hotKeyEdit->getHotKey());
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    // An invalid value differs from every valid expectation, so a row that names an unsupported
    // widget type fails instead of passing by chance.
    return QVariant();
}

// Picks entry `index` of the box from its open list, as a click would.
void choose(QComboBox* box, int index) {
    // The list is really opened and clicked because setCurrentIndex() doesn't emit the signal for
    // a user's choice. That matters when the entry is already current: picking entry 0 while an
    // unknown style shows as entry 0 is still a choice. The box must be on a visible page, or
    // there is no usable list to click.
    box->showPopup();
    QAbstractItemView* list = box->view();
    QRect const item = list->visualRect(list->model()->index(index, 0));
    // visualRect() gives viewport coordinates, so the click has to go to the viewport and not to
    // the list widget around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    // Polls until the box has taken the entry. On a timeout the macro returns from this helper
    // only: the test is marked as failed, but the caller goes on. If the entry was current before
    // the click, this passes at once and proves nothing by itself.
    QTRY_COMPARE(box->currentIndex(), index);
}

// Returns null when the button box lacks that button, which the form test uses to check that OK
// and Cancel exist. Other callers rely on both being there.
QAbstractButton* dialogButton(QWidget* dialog, QDialogButtonBox::StandardButton which) {
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

// The position in this list is the bit number in scanPopupModifiers: altKey is bit 0 (0x1), winKey
// bit 3 (0x8), leftAlt bit 4 (0x10) and rightShift bit 9 (0x200). Entries from index 4 on are the
// left and right sides of a key. Reordering the names breaks the mask and visibility tests.
QStringList const modifierBoxes{"altKey",   "ctrlKey",  "shiftKey",  "winKey",    "leftAlt",
                                "rightAlt", "leftCtrl", "rightCtrl", "leftShift", "rightShift"};

} // namespace

// Qt Test calls the private slots in this order and runs a slot ending in _data first, to fill the
// rows of the slot with the same stem. Both names must therefore change together.
class tst_Preferences : public QObject {
    Q_OBJECT

private slots:
    void everyFieldLoadsAndComesBack_data();
    void everyFieldLoadsAndComesBack();
    void valuesOutsideTheWidgetsRangesComeBackAsShown_data();
    void valuesOutsideTheWidgetsRangesComeBackAsShown();
    void defaultRecordOpensAsAFirstRunShowsIt();
    void formHasItsTabsAndButtons();
    void scanPopupGroupEnablesWhatDependsOnIt();
    void modifierBitsLoadIntoTheirBoxes_data();
    void modifierBitsLoadIntoTheirBoxes();
    void modifierBoxesOfOneKeyExcludeEachOther_data();
    void modifierBoxesOfOneKeyExcludeEachOther();
    void hotKeyBoxDisablesItsEditorButKeepsTheValue();
    void chosenEntriesComeBackAsTheirData_data();
    void chosenEntriesComeBackAsTheirData();
    void okTellsToRestartOnlyWhenTheLanguageChanges_data();
    void okTellsToRestartOnlyWhenTheLanguageChanges();
    void cancelIsRejectedWithoutNotice();
    void proxyPasswordIsMasked();
};

// One row is one field with one value. An empty widget name means that no single widget shows the
// field, so only the returned record is checked.
void tst_Preferences::everyFieldLoadsAndComesBack_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QVariant>("shown");

    // Field and widget names are separate because some differ, as autoStart and cbAutostart do.
    // The format string gives row names such as "closeToTray off".
    auto flag = [](char const* field, char const* widget, bool value) {
        QTest::addRow("%s %s", field, value ? "on" : "off")
            << QString(field) << QVariant(value) << QString(widget) << QVariant(value);
    };
    // Both values are needed: one of them equals the default, and a dialog that ignored the field
    // would still pass with that one.
    for (bool value : {true, false}) {
        flag("newTabsOpenAfterCurrentOne", "newTabsOpenAfterCurrentOne", value);
        flag("newTabsOpenInBackground", "newTabsOpenInBackground", value);
        flag("enableTrayIcon", "enableTrayIcon", value);
        flag("startToTray", "startToTray", value);
        flag("closeToTray", "closeToTray", value);
        flag("autoStart", "cbAutostart", value);
        flag("enableMainWindowHotkey", "enableMainWindowHotkey", value);
        flag("enableClipboardHotkey", "enableClipboardHotkey", value);
        flag("enableScanPopup", "enableScanPopup", value);
        flag("startWithScanPopupOn", "startWithScanPopupOn", value);
        flag("enableScanPopupModifiers", "enableScanPopupModifiers", value);
        flag("scanPopupAltMode", "scanPopupAltMode", value);
        flag("pronounceOnLoadMain", "pronounceOnLoadMain", value);
        flag("pronounceOnLoadPopup", "pronounceOnLoadPopup", value);
        flag("proxyServer.enabled", "useProxyServer", value);
        flag("checkForNewReleases", "checkForNewReleases", value);
    }
    // The value has the type of the record's field, while shown has the type the widget reports.
    // Hence 99u is stored but 99 is expected from the spin box.
    auto row = [](char const* name, char const* field, QVariant value, char const* widget,
                  QVariant shown) {
        QTest::newRow(name) << QString(field) << value << QString(widget) << shown;
    };
    QString const altF2 = hotKeyText(hotKeyOf("Alt+F2,Alt+F3"));
    QString const ctrlQ = hotKeyText(hotKeyOf("Ctrl+Shift+Q"));
    row("main window hotkey", "mainWindowHotkey", "Alt+F2,Alt+F3", "mainWindowHotkey", altF2);
    row("clipboard hotkey", "clipboardHotkey", "Ctrl+Shift+Q", "clipboardHotkey", ctrlQ);
    // An empty sequence must give the same numbers as a default HotKey, so "no hot key" has a
    // single form.
    row("no clipboard hotkey", "clipboardHotkey", QString(), "clipboardHotkey",
        hotKeyText(Config::HotKey()));
    // 1 and 99 are the ends of the range, which must pass unchanged; the values beyond them, 0 and
    // 500, are in the out-of-range table.
    row("late keys 1 sec", "scanPopupAltModeSecs", 1u, "scanPopupAltModeSecs", 1);
    row("late keys 99 secs", "scanPopupAltModeSecs", 99u, "scanPopupAltModeSecs", 99);
    // Ten boxes share this mask, so no one widget can be named; modifierBitsLoadIntoTheirBoxes()
    // checks them one by one. QVariant has no constructor for unsigned long, hence fromValue().
    // 0x3ff sets all ten bits.
    row("modifiers none", "scanPopupModifiers", QVariant::fromValue(0ul), "", QVariant());
    row("modifiers all", "scanPopupModifiers", QVariant::fromValue(0x3fful), "", QVariant());
    row("modifiers left alt and right shift", "scanPopupModifiers", QVariant::fromValue(0x210ul),
        "", QVariant());
    // Spaces at both ends must survive: neither the widget nor the dialog may trim the command.
    row("audio program untrimmed", "audioPlaybackProgram", " mpv --no-video ",
        "audioPlaybackProgram", " mpv --no-video ");
    row("audio program empty", "audioPlaybackProgram", "", "audioPlaybackProgram", "");
    // For the proxy, the stored type and the entry's position are the same number, so the order of
    // entries in the form is part of the stored format.
    row("proxy SOCKS5", "proxyServer.type", 0, "proxyType", 0);
    row("proxy HTTP transparent", "proxyServer.type", 1, "proxyType", 1);
    row("proxy HTTP caching", "proxyServer.type", 2, "proxyType", 2);
    row("proxy host", "proxyServer.host", "proxy.example", "proxyHost", "proxy.example");
    row("proxy empty host", "proxyServer.host", "", "proxyHost", "");
    row("proxy port 0", "proxyServer.port", 0u, "proxyPort", 0);
    row("proxy port 8080", "proxyServer.port", 8080u, "proxyPort", 8080);
    row("proxy port 65535", "proxyServer.port", 65535u, "proxyPort", 65535);
    row("proxy user", "proxyServer.user", "jo", "proxyUser", "jo");
    // The ampersand and angle brackets would show up any treatment of the text as a mnemonic or as
    // markup.
    row("proxy password", "proxyServer.password", "s3cr&t <pw>", "proxyPassword", "s3cr&t <pw>");
    // The dialog names no widget for the zoom here, yet must hand the value back. A record built
    // only from widget contents would lose it.
    row("zoom factor", "zoomFactor", 1.5, "", QVariant());
    row("language default", "interfaceLanguage", "", "interfaceLanguage", 0);
    row("language English", "interfaceLanguage", "en_US", "interfaceLanguage", 1);
    row("language Russian", "interfaceLanguage", "ru_RU", "interfaceLanguage", 2);
    // A language or style that no entry names shows as the first entry and is
    // kept as long as the user chooses no entry.
    row("language unknown", "interfaceLanguage", "de_DE", "interfaceLanguage", 0);
    row("style default", "displayStyle", "", "displayStyle", 0);
    row("style lingvo", "displayStyle", "lingvo", "displayStyle", 1);
    row("style unknown", "displayStyle", "modern", "displayStyle", 0);
}

// Starts from a default record, changes one field and never shows the dialog: loading and reading
// back have to work on a dialog that has only been constructed.
void tst_Preferences::everyFieldLoadsAndComesBack() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, widget);
    QFETCH(QVariant, shown);
    Config::Preferences stored;
    fields().at(field).set(stored, value);
    Preferences dialog(nullptr, stored);
    if (!widget.isEmpty())
        QCOMPARE(shownBy(&dialog, widget), shown);
    // Compares all listed fields, not just the one that was set, so a box wired to the wrong
    // member is caught even when its own field looks right.
    QCOMPARE(fieldsOf(dialog.getPreferences()), fieldsOf(stored));
}

// Here the returned value differs from the stored one where a spin box clamps it to its range: 0
// seconds becomes 1, 500 becomes 99 and port 70000 becomes 65535.
void tst_Preferences::valuesOutsideTheWidgetsRangesComeBackAsShown_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("returned");
    QTest::newRow("late keys 0 secs") << "scanPopupAltModeSecs" << QVariant(0u) << QVariant(1u);
    QTest::newRow("late keys 500 secs")
        << "scanPopupAltModeSecs" << QVariant(500u) << QVariant(99u);
    QTest::newRow("proxy port 70000") << "proxyServer.port" << QVariant(70000u) << QVariant(65535u);
    // A type that no entry names leaves the box empty; it is kept.
    QTest::newRow("proxy type 7") << "proxyServer.type" << QVariant(7) << QVariant(7);
    // -1 is also the index of a combo box with nothing selected. It must come back as -1 while 7
    // comes back as 7, although both leave the box empty.
    QTest::newRow("proxy type -1") << "proxyServer.type" << QVariant(-1) << QVariant(-1);
}

void tst_Preferences::valuesOutsideTheWidgetsRangesComeBackAsShown() {
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QVariant, returned);
    Config::Preferences stored;
    fields().at(field).set(stored, value);
    Preferences dialog(nullptr, stored);
    // The expected record is the stored one with only the clamped field replaced, so clamping one
    // value must leave the others as they were.
    Config::Preferences expected = stored;
    fields().at(field).set(expected, returned);
    QCOMPARE(fieldsOf(dialog.getPreferences()), fieldsOf(expected));
}

// Pins the defaults as the user first meets them. A changed default in the config record fails
// here even though the round trip would still succeed.
void tst_Preferences::defaultRecordOpensAsAFirstRunShowsIt() {
    Config::Preferences const defaults;
    Preferences dialog(nullptr, defaults);
    auto* mainHotKey = child<HotKeyEdit>(&dialog, "mainWindowHotkey");
    auto* clipboardHotKey = child<HotKeyEdit>(&dialog, "clipboardHotkey");
    QVERIFY(mainHotKey->isEnabled());
    QVERIFY(clipboardHotKey->isEnabled());
    QCOMPARE(hotKeyText(mainHotKey->getHotKey()), hotKeyText(hotKeyOf("Ctrl+F11,F11")));
    QCOMPARE(hotKeyText(clipboardHotKey->getHotKey()), hotKeyText(hotKeyOf("Ctrl+C,C")));
    // The frame needs both the scan popup group and its own check box. The next check shows the
    // group is on by default, so here it is the modifiers box that keeps the frame disabled.
    QVERIFY(!child<QFrame>(&dialog, "scanPopupModifiers")->isEnabled());
    QVERIFY(child<QCheckBox>(&dialog, "pronounceOnLoadPopup")->isEnabled());
    // The spin boxes show their defaults, 3128 and 3, whether or not the user can edit them at
    // this moment; the disabled host field below doesn't blank the port.
    QCOMPARE(child<QSpinBox>(&dialog, "proxyPort")->value(), 3128);
    QCOMPARE(child<QSpinBox>(&dialog, "scanPopupAltModeSecs")->value(), 3);
    QVERIFY(!child<QLineEdit>(&dialog, "proxyHost")->isEnabled());
    QVERIFY(child<QCheckBox>(&dialog, "startToTray")->isEnabled());
    QCOMPARE(fieldsOf(dialog.getPreferences()), fieldsOf(defaults));
}

// Checks the fixed parts of the form, several of which other tests use by number: tab pages, list
// entries and the split of the modifier boxes.
void tst_Preferences::formHasItsTabsAndButtons() {
    Preferences dialog(nullptr, Config::Preferences());
    QCOMPARE(dialog.windowTitle(), QString("Preferences"));
    QVERIFY(dialog.isModal());
    auto* tabs = child<QTabWidget>(&dialog, "tabWidget");
    QCOMPARE(tabs->currentIndex(), 0);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    // The ampersands mark the mnemonics and belong to the tab text. The order matters elsewhere:
    // the test that picks entries opens the network page as index 4.
    QCOMPARE(titles, (QStringList{"&Interface", "&Scan Popup", "Hotkeys", "&Audio", "&Network"}));
    QVERIFY(dialogButton(&dialog, QDialogButtonBox::Ok));
    QVERIFY(dialogButton(&dialog, QDialogButtonBox::Cancel));

    QStringList entries;
    // Joins each entry's text and data, so "English=en_US" checks both. The proxy entries have
    // nothing after the equals sign because their type is the position, not the data.
    for (char const* box : {"interfaceLanguage", "displayStyle", "proxyType"}) {
        auto* combo = child<QComboBox>(&dialog, box);
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i) + "=" + combo->itemData(i).toString();
    }
    QCOMPARE(entries, (QStringList{"System default=", "English=en_US", "Russian=ru_RU", "Default=",
                                   "Lingvo=lingvo", "SOCKS5=", "HTTP Transp.=", "HTTP Caching="}));

    auto* languages = child<QComboBox>(&dialog, "interfaceLanguage");
    // The first entry has no icon. For the other two a pixmap is requested, since an icon made
    // from a file name can be non-null and still have nothing to draw.
    QVERIFY(languages->itemIcon(0).isNull());
    QVERIFY(!languages->itemIcon(1).pixmap(16, 11).isNull());
    QVERIFY(!languages->itemIcon(2).pixmap(16, 11).isNull());

    // isHidden() tells whether a box was hidden itself. isVisible() would be false for all ten,
    // because this dialog is never shown. The first four must be available and the six side boxes
    // hidden.
    for (int i = 0; i < modifierBoxes.size(); ++i)
        QCOMPARE(child<QCheckBox>(&dialog, modifierBoxes[i])->isHidden(), i >= 4);
}

// Walks the two switches through their combinations. The frame must be enabled exactly when both
// the group and the modifiers box are on; the other dependents follow the group alone.
void tst_Preferences::scanPopupGroupEnablesWhatDependsOnIt() {
    Config::Preferences stored;
    stored.enableScanPopup = false;
    Preferences dialog(nullptr, stored);
    dialog.show();
    auto* group = child<QGroupBox>(&dialog, "enableScanPopup");
    auto* modifiers = child<QCheckBox>(&dialog, "enableScanPopupModifiers");
    auto* frame = child<QFrame>(&dialog, "scanPopupModifiers");
    auto* pronounce = child<QCheckBox>(&dialog, "pronounceOnLoadPopup");
    QVERIFY(!group->isChecked());
    QVERIFY(!child<QCheckBox>(&dialog, "startWithScanPopupOn")->isEnabled());
    QVERIFY(!child<QSpinBox>(&dialog, "scanPopupAltModeSecs")->isEnabled());
    QVERIFY(!frame->isEnabled());
    QVERIFY(!pronounce->isEnabled());

    // setChecked() emits toggled but not clicked, so the dialog's wiring has to react to the state
    // and not only to mouse clicks.
    group->setChecked(true);
    QVERIFY(pronounce->isEnabled());
    QVERIFY(child<QCheckBox>(&dialog, "startWithScanPopupOn")->isEnabled());
    // Switching the group on must not enable the frame along with the rest, since the modifiers
    // box is still off.
    QVERIFY(!frame->isEnabled());

    modifiers->setChecked(true);
    QVERIFY(frame->isEnabled());
    group->setChecked(false);
    QVERIFY(!frame->isEnabled());
    QVERIFY(!pronounce->isEnabled());
    // The modifiers box kept its tick while the group was off, so the frame has to come back
    // without a second click on it.
    group->setChecked(true);
    QVERIFY(frame->isEnabled());
    modifiers->setChecked(false);
    QVERIFY(!frame->isEnabled());
}

// Loading must accept a mask the boxes would not allow by clicking: 0x11 has Alt (bit 0) and left
// Alt (bit 4) together. The casts are needed because a row's value must have exactly the type of
// its column.
void tst_Preferences::modifierBitsLoadIntoTheirBoxes_data() {
    QTest::addColumn<qulonglong>("mask");
    QTest::newRow("none") << qulonglong(0);
    QTest::newRow("alt and left alt, as stored") << qulonglong(0x11);
    QTest::newRow("left alt and right shift") << qulonglong(0x210);
    QTest::newRow("each bit alone, win") << qulonglong(8);
    QTest::newRow("all") << qulonglong(0x3ff);
}

void tst_Preferences::modifierBitsLoadIntoTheirBoxes() {
    QFETCH(qulonglong, mask);
    Config::Preferences stored;
    stored.scanPopupModifiers = mask;
    Preferences dialog(nullptr, stored);
    // Reads the bits in the order of modifierBoxes. For 0x210 only bits 4 and 9 are set, so
    // leftAlt and rightShift must be ticked and the other eight not.
    for (int bit = 0; bit < modifierBoxes.size(); ++bit)
        QCOMPARE(child<QCheckBox>(&dialog, modifierBoxes[bit])->isChecked(),
                 bool(mask & (1ul << bit)));
    // The whole mask must return, so ticking boxes during loading may not trigger the rule that
    // unticks their counterparts. With 0x3ff such a trigger would drop bits.
    QCOMPARE(qulonglong(dialog.getPreferences().scanPopupModifiers), mask);
}

// Ticking a key unticks its two sides, and ticking a side unticks the key, within one key only.
// Example: 0x210 is left Alt and right Shift; clicking Alt adds 0x1, removes 0x10 and leaves
// 0x200, which gives 0x201.
void tst_Preferences::modifierBoxesOfOneKeyExcludeEachOther_data() {
    QTest::addColumn<qulonglong>("mask");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<qulonglong>("after");
    QTest::newRow("Alt clears only the alt sides")
        << qulonglong(0x210) << "altKey" << qulonglong(0x201);
    QTest::newRow("Ctrl clears both ctrl sides")
        << qulonglong(0xc0) << "ctrlKey" << qulonglong(0x2);
    QTest::newRow("Shift clears both shift sides")
        << qulonglong(0x301) << "shiftKey" << qulonglong(0x5);
    // The starting mask already holds conflicting pairs. Win has no sides, so its click adds 0x8
    // and must not tidy up the rest.
    QTest::newRow("Win touches nothing else") << qulonglong(0x3f7) << "winKey" << qulonglong(0x3ff);
    QTest::newRow("left alt clears Alt") << qulonglong(0x3) << "leftAlt" << qulonglong(0x12);
    // The two sides of a key may be on together: 0x11 loses Alt (0x1), keeps left Alt (0x10) and
    // gains right Alt (0x20), giving 0x30.
    QTest::newRow("right alt clears Alt") << qulonglong(0x11) << "rightAlt" << qulonglong(0x30);
    QTest::newRow("left ctrl clears Ctrl") << qulonglong(0x2) << "leftCtrl" << qulonglong(0x40);
    QTest::newRow("right ctrl clears Ctrl") << qulonglong(0x6) << "rightCtrl" << qulonglong(0x84);
    QTest::newRow("left shift clears Shift") << qulonglong(0x4) << "leftShift" << qulonglong(0x100);
    QTest::newRow("right shift clears Shift")
        << qulonglong(0x104) << "rightShift" << qulonglong(0x300);
    // The rule acts on ticking only. From 0x13, unticking Alt removes 0x1 and leaves 0x12.
    QTest::newRow("unchecking Alt changes nothing else")
        << qulonglong(0x13) << "altKey" << qulonglong(0x12);
    QTest::newRow("unchecking a side changes nothing else")
        << qulonglong(0x11) << "leftAlt" << qulonglong(0x1);
}

void tst_Preferences::modifierBoxesOfOneKeyExcludeEachOther() {
    QFETCH(qulonglong, mask);
    QFETCH(QString, clicked);
    QFETCH(qulonglong, after);
    Config::Preferences stored;
    stored.scanPopupModifiers = mask;
    // click() does nothing on a disabled button, and the modifiers frame is disabled by default.
    // Visibility isn't needed, so the hidden side boxes can be clicked as well.
    stored.enableScanPopupModifiers = true;
    Preferences dialog(nullptr, stored);
    child<QCheckBox>(&dialog, clicked)->click();
    QCOMPARE(qulonglong(dialog.getPreferences().scanPopupModifiers), after);
}

// Switching a hot key off must not erase it: the box controls a flag and the editor's enabled
// state, while the sequence stays in the record for later.
void tst_Preferences::hotKeyBoxDisablesItsEditorButKeepsTheValue() {
    Config::Preferences stored;
    stored.mainWindowHotkey = hotKeyOf("Alt+F5");
    Preferences dialog(nullptr, stored);
    dialog.show();
    auto* box = child<QCheckBox>(&dialog, "enableMainWindowHotkey");
    auto* editor = child<HotKeyEdit>(&dialog, "mainWindowHotkey");
    // The hot key is on in a default record, so the first click turns it off and the second one,
    // below, on again.
    box->click();
    QVERIFY(!editor->isEnabled());
    QVERIFY(child<HotKeyEdit>(&dialog, "clipboardHotkey")->isEnabled());
    Config::Preferences const back = dialog.getPreferences();
    QVERIFY(!back.enableMainWindowHotkey);
    QCOMPARE(hotKeyText(back.mainWindowHotkey), hotKeyText(hotKeyOf("Alt+F5")));
    box->click();
    QVERIFY(editor->isEnabled());

    // A second dialog starts with the other box off and gets no click, so the editor's state has
    // to be set while loading, not only in response to the box.
    Config::Preferences off;
    off.enableClipboardHotkey = false;
    Preferences closed(nullptr, off);
    QVERIFY(!child<HotKeyEdit>(&closed, "clipboardHotkey")->isEnabled());
    QVERIFY(child<HotKeyEdit>(&closed, "mainWindowHotkey")->isEnabled());
}

// Covers choices made by the user. The rows over an unknown value are the hard ones: "modern"
// already shows as entry 0, so picking entry 0 changes no index, yet the stored style must become
// empty.
void tst_Preferences::chosenEntriesComeBackAsTheirData_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QVariant>("returned");
    QTest::newRow("Lingvo") << "displayStyle" << QVariant("") << "displayStyle" << 1
                            << QVariant("lingvo");
    QTest::newRow("Default") << "displayStyle" << QVariant("lingvo") << "displayStyle" << 0
                             << QVariant("");
    QTest::newRow("Default over an unknown style")
        << "displayStyle" << QVariant("modern") << "displayStyle" << 0 << QVariant("");
    QTest::newRow("English") << "interfaceLanguage" << QVariant("") << "interfaceLanguage" << 1
                             << QVariant("en_US");
    QTest::newRow("System default over an unknown language")
        << "interfaceLanguage" << QVariant("de_DE") << "interfaceLanguage" << 0 << QVariant("");
    QTest::newRow("HTTP Caching") << "proxyServer.type" << QVariant(0) << "proxyType" << 2
                                  << QVariant(2);
    QTest::newRow("SOCKS5 over an unknown type")
        << "proxyServer.type" << QVariant(7) << "proxyType" << 0 << QVariant(0);
}

void tst_Preferences::chosenEntriesComeBackAsTheirData() {
    QFETCH(QString, field);
    QFETCH(QVariant, stored);
    QFETCH(QString, box);
    QFETCH(int, entry);
    QFETCH(QVariant, returned);
    Config::Preferences p;
    fields().at(field).set(p, stored);
    Preferences dialog(nullptr, p);
    dialog.show();
    // The list can be clicked only when its box is on the current page: the proxy type is on page
    // 4, the language and style boxes on page 0.
    child<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(box == "proxyType" ? 4 : 0);
    choose(child<QComboBox>(&dialog, box), entry);
    Config::Preferences expected = p;
    fields().at(field).set(expected, returned);
    QCOMPARE(fieldsOf(dialog.getPreferences()), fieldsOf(expected));
}

// What counts is the language returned against the one stored, not the entry shown. An untouched
// "de_DE" shows as entry 0 but stays "de_DE" without a notice, and choosing Russian again changes
// nothing either.
void tst_Preferences::okTellsToRestartOnlyWhenTheLanguageChanges_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("entry"); // -1: none chosen
    QTest::addColumn<bool>("notice");
    QTest::addColumn<QString>("returned");
    QTest::newRow("untouched") << "" << -1 << false << "";
    QTest::newRow("untouched unknown") << "de_DE" << -1 << false << "de_DE";
    QTest::newRow("English chosen") << "de_DE" << 1 << true << "en_US";
    QTest::newRow("English from system default") << "" << 1 << true << "en_US";
    QTest::newRow("Russian chosen again") << "ru_RU" << 2 << false << "ru_RU";
    QTest::newRow("System default from Russian") << "ru_RU" << 0 << true << "";
}

void tst_Preferences::okTellsToRestartOnlyWhenTheLanguageChanges() {
    QFETCH(QString, stored);
    QFETCH(int, entry);
    QFETCH(bool, notice);
    QFETCH(QString, returned);
    Config::Preferences p;
    p.interfaceLanguage = stored;
    Preferences dialog(nullptr, p);
    // open() returns at once, unlike exec(), so the test can go on to operate the modal dialog.
    dialog.open();
    if (entry >= 0)
        choose(child<QComboBox>(&dialog, "interfaceLanguage"), entry);
    // Declared before the pending answer, so it is destroyed after it. The answer has to be
    // prepared before OK is clicked, because a modal message box may keep click() from returning
    // until someone closes it.
    Shown shown;
    Pending const answer = answerMessageBox(shown, QMessageBox::Ok);
    dialogButton(&dialog, QDialogButtonBox::Ok)->click();
    // Runs the event loop for a moment, so a notice that appears late is counted too. Without the
    // wait, the rows that expect none could pass too early.
    QTest::qWait(50);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(shown.count, notice ? 1 : 0);
    if (notice) {
        QCOMPARE(shown.title, QString("Changing Language"));
        QCOMPARE(shown.text, QString("Restart the program to apply the language change."));
    }
    // The record is read after the dialog has closed, which callers can therefore do as well.
    QCOMPARE(dialog.getPreferences().interfaceLanguage, returned);
}

void tst_Preferences::cancelIsRejectedWithoutNotice() {
    Preferences dialog(nullptr, Config::Preferences());
    dialog.open();
    // A language is picked first, so Cancel has a pending choice to discard; with nothing chosen,
    // the absence of a notice would say little.
    choose(child<QComboBox>(&dialog, "interfaceLanguage"), 2);
    Shown shown;
    Pending const answer = answerMessageBox(shown, QMessageBox::Ok);
    dialogButton(&dialog, QDialogButtonBox::Cancel)->click();
    QTest::qWait(50);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(shown.count, 0);
}

// Checks the echo mode and also the text really drawn, so the stored password can't appear when
// the dialog opens.
void tst_Preferences::proxyPasswordIsMasked() {
    Config::Preferences p;
    p.proxyServer.password = "secret";
    Preferences dialog(nullptr, p);
    auto* password = child<QLineEdit>(&dialog, "proxyPassword");
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The mask character belongs to the widget style, so it is asked for instead of written down.
    // "secret" has six letters, hence six of them.
    QChar const mask(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter));
    QCOMPARE(password->displayText(), QString(6, mask));
}

// Widgets need a QApplication, which this macro creates. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Preferences)
#include "tst_preferences.moc"
