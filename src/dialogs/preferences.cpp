/*
 * Shows the stored preferences in a dialog and builds an edited copy from its widgets. The
 * constructor keeps the values it was given in `opened`, connects the slots and only then fills
 * the widgets, because some enabled states follow from the signals this sends. getPreferences
 * starts from `opened` and overwrites what the widgets cover, so it changes nothing in the dialog
 * and can be called repeatedly. The small slots keep dependent widgets enabled or disabled and
 * keep a whole modifier key apart from its left and right variants.
 */
#include "dialogs/preferences.h"

#include "dialogs/flagpictures.h"
#include "ui_preferences.h"

#include <QMessageBox>

#include <utility>
#include <vector>

namespace {

namespace Modifier = Config::ScanPopupModifier;

// The ten boxes of the modifier frame with the bits they stand for.
std::vector<std::pair<QCheckBox*, unsigned long>> modifierBoxes(Ui::Preferences const& ui) {
    // Loading and reading back both walk this table, so a box added here is handled in both
    // directions. Each bit may appear only once, since getPreferences adds the bits up.
    return {
        {ui.altKey, Modifier::Alt},          {ui.ctrlKey, Modifier::Ctrl},
        {ui.shiftKey, Modifier::Shift},      {ui.winKey, Modifier::Win},
        {ui.leftAlt, Modifier::LeftAlt},     {ui.rightAlt, Modifier::RightAlt},
        {ui.leftCtrl, Modifier::LeftCtrl},   {ui.rightCtrl, Modifier::RightCtrl},
        {ui.leftShift, Modifier::LeftShift}, {ui.rightShift, Modifier::RightShift},
    };
}

// Makes the first entry whose data is `value` current; when none matches,
// the first entry stays current.
void selectEntry(QComboBox* box, QString const& value) {
    // findData gives -1 when nothing matches, and passing that on would leave the box with no
    // current entry.
    int const found = box->findData(value);
    if (found >= 0)
        box->setCurrentIndex(found);
}

// The current entry's data, or `stored` when the user never chose an entry
// and the stored value is none of the entries'.
QString chosenValue(QComboBox const* box, bool chosen, QString const& stored) {
    // Suppose "de_DE" is stored and no entry has it: the box shows its first entry, yet an
    // untouched box gives back "de_DE". Once the user has picked an entry, even the one already
    // shown, that entry's data is returned instead.
    if (!chosen && box->findData(stored) < 0)
        return stored;
    return box->currentData().toString();
}

} // namespace

Preferences::Preferences(QWidget* parent, Config::Preferences const& p)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Preferences>())
    , opened(p) {
    registerFlagPictures();
    ui->setupUi(this);

    // These connections have to precede the setChecked calls below, which would otherwise switch
    // boxes on without updating the widgets that depend on them.
    connect(ui->enableScanPopup, &QGroupBox::toggled, this, &Preferences::enableScanPopupToggled);
    connect(ui->enableScanPopupModifiers, &QCheckBox::toggled, this,
            &Preferences::enableScanPopupModifiersToggled);
    // The modifier boxes use clicked, not toggled, because setChecked does not emit clicked.
    // Restoring the stored bits therefore clears nothing, and a slot that unchecks another box
    // does not set off that box's slot.
    connect(ui->altKey, &QCheckBox::clicked, this, &Preferences::wholeAltClicked);
    connect(ui->ctrlKey, &QCheckBox::clicked, this, &Preferences::wholeCtrlClicked);
    connect(ui->shiftKey, &QCheckBox::clicked, this, &Preferences::wholeShiftClicked);
    connect(ui->leftAlt, &QCheckBox::clicked, this, &Preferences::sideAltClicked);
    connect(ui->rightAlt, &QCheckBox::clicked, this, &Preferences::sideAltClicked);
    connect(ui->leftCtrl, &QCheckBox::clicked, this, &Preferences::sideCtrlClicked);
    connect(ui->rightCtrl, &QCheckBox::clicked, this, &Preferences::sideCtrlClicked);
    connect(ui->leftShift, &QCheckBox::clicked, this, &Preferences::sideShiftClicked);
    connect(ui->rightShift, &QCheckBox::clicked, this, &Preferences::sideShiftClicked);

    // The first entry of this box and of the style box is the one shown for an unknown stored
    // value, so its position matters.
    ui->interfaceLanguage->addItem(tr("System default"), QString());
    ui->interfaceLanguage->addItem(QIcon(QStringLiteral(":/flags/us.png")), tr("English"),
                                   QStringLiteral("en_US"));
    ui->interfaceLanguage->addItem(QIcon(QStringLiteral(":/flags/ru.png")), tr("Russian"),
                                   QStringLiteral("ru_RU"));
    selectEntry(ui->interfaceLanguage, p.interfaceLanguage);

    ui->displayStyle->addItem(QIcon(QStringLiteral(":/icons/programicon.png")), tr("Default"),
                              QString());
    ui->displayStyle->addItem(QIcon(QStringLiteral(":/icons/icon32_dsl.png")), tr("Lingvo"),
                              QStringLiteral("lingvo"));
    selectEntry(ui->displayStyle, p.displayStyle);

    // activated comes only from a user's choice, not from the setCurrentIndex in selectEntry, so
    // both flags are still false when the dialog opens.
    connect(ui->interfaceLanguage, &QComboBox::activated, this,
            [this] { interfaceLanguageChosen = true; });
    connect(ui->displayStyle, &QComboBox::activated, this, [this] { displayStyleChosen = true; });

    // Every box starts unchecked, so only switching one on emits toggled:
    // the enabling slots above see exactly the boxes that end up on.
    ui->newTabsOpenAfterCurrentOne->setChecked(p.newTabsOpenAfterCurrentOne);
    ui->newTabsOpenInBackground->setChecked(p.newTabsOpenInBackground);
    ui->enableTrayIcon->setChecked(p.enableTrayIcon);
    ui->startToTray->setChecked(p.startToTray);
    ui->closeToTray->setChecked(p.closeToTray);
    ui->cbAutostart->setChecked(p.autoStart);
    ui->enableMainWindowHotkey->setChecked(p.enableMainWindowHotkey);
    ui->mainWindowHotkey->setHotKey(p.mainWindowHotkey);
    ui->enableClipboardHotkey->setChecked(p.enableClipboardHotkey);
    ui->clipboardHotkey->setHotKey(p.clipboardHotkey);
    ui->enableScanPopup->setChecked(p.enableScanPopup);
    ui->startWithScanPopupOn->setChecked(p.startWithScanPopupOn);
    // With both options stored as on, the slot run by enableScanPopup still finds this box
    // unchecked and disables the frame; checking this box then enables it.
    ui->enableScanPopupModifiers->setChecked(p.enableScanPopupModifiers);

    // Any nonzero result of the mask converts to true.
    for (auto const& [box, bit] : modifierBoxes(*ui))
        box->setChecked(p.scanPopupModifiers & bit);
    ui->scanPopupAltMode->setChecked(p.scanPopupAltMode);
    ui->scanPopupAltModeSecs->setValue(static_cast<int>(p.scanPopupAltModeSecs));

    // A hidden box keeps its check mark and is still read by getPreferences, so stored left and
    // right bits survive unless the user ticks the matching whole key.
    for (QCheckBox* side :
         {ui->leftAlt, ui->rightAlt, ui->leftCtrl, ui->rightCtrl, ui->leftShift, ui->rightShift})
        side->hide();

    // Set directly because a stored "off" changes nothing in enableScanPopup, so no toggled signal
    // arrives to disable this box.
    ui->pronounceOnLoadPopup->setEnabled(p.enableScanPopup);
    ui->pronounceOnLoadMain->setChecked(p.pronounceOnLoadMain);
    ui->pronounceOnLoadPopup->setChecked(p.pronounceOnLoadPopup);
    ui->audioPlaybackProgram->setText(p.audioPlaybackProgram);
    ui->useProxyServer->setChecked(p.proxyServer.enabled);

    // The proxy type names are the protocols' own and are not translated.
    ui->proxyType->addItems(
        {QStringLiteral("SOCKS5"), QStringLiteral("HTTP Transp."), QStringLiteral("HTTP Caching")});
    // The stored type is the position in the list above: 0 is SOCKS5, 1 is HTTP Transp. and 2 is
    // HTTP Caching. Reordering the entries would change the meaning of stored configurations.
    ui->proxyType->setCurrentIndex(p.proxyServer.type);
    ui->proxyHost->setText(p.proxyServer.host);
    ui->proxyPort->setValue(static_cast<int>(p.proxyServer.port));
    ui->proxyUser->setText(p.proxyServer.user);
    ui->proxyPassword->setText(p.proxyServer.password);
    ui->checkForNewReleases->setChecked(p.checkForNewReleases);
}

// Deleting the form needs its complete type, which the included ui_preferences.h provides.
Preferences::~Preferences() = default;

Config::Preferences Preferences::getPreferences() const {
    // Starting from the copy carries over every preference that has no widget here.
    Config::Preferences p = opened;

    p.interfaceLanguage =
        chosenValue(ui->interfaceLanguage, interfaceLanguageChosen, opened.interfaceLanguage);
    p.displayStyle = chosenValue(ui->displayStyle, displayStyleChosen, opened.displayStyle);

    p.newTabsOpenAfterCurrentOne = ui->newTabsOpenAfterCurrentOne->isChecked();
    p.newTabsOpenInBackground = ui->newTabsOpenInBackground->isChecked();
    p.enableTrayIcon = ui->enableTrayIcon->isChecked();
    p.startToTray = ui->startToTray->isChecked();
    p.closeToTray = ui->closeToTray->isChecked();
    p.autoStart = ui->cbAutostart->isChecked();
    p.enableMainWindowHotkey = ui->enableMainWindowHotkey->isChecked();
    p.mainWindowHotkey = ui->mainWindowHotkey->getHotKey();
    p.enableClipboardHotkey = ui->enableClipboardHotkey->isChecked();
    p.clipboardHotkey = ui->clipboardHotkey->getHotKey();
    p.enableScanPopup = ui->enableScanPopup->isChecked();
    p.startWithScanPopupOn = ui->startWithScanPopupOn->isChecked();
    p.enableScanPopupModifiers = ui->enableScanPopupModifiers->isChecked();

    // The copy still holds the stored bits, so they must be cleared before adding. Otherwise a bit
    // of value 4 that was stored and is still ticked would add up to 8, a different bit.
    p.scanPopupModifiers = 0;
    for (auto const& [box, bit] : modifierBoxes(*ui))
        if (box->isChecked())
            p.scanPopupModifiers += bit;
    p.scanPopupAltMode = ui->scanPopupAltMode->isChecked();
    p.scanPopupAltModeSecs = static_cast<unsigned>(ui->scanPopupAltModeSecs->value());

    p.pronounceOnLoadMain = ui->pronounceOnLoadMain->isChecked();
    p.pronounceOnLoadPopup = ui->pronounceOnLoadPopup->isChecked();
    p.audioPlaybackProgram = ui->audioPlaybackProgram->text();

    p.proxyServer.enabled = ui->useProxyServer->isChecked();
    // A stored type that names no entry leaves the box without a current
    // one; it comes back as it was stored.
    if (ui->proxyType->currentIndex() >= 0)
        p.proxyServer.type = ui->proxyType->currentIndex();
    p.proxyServer.host = ui->proxyHost->text();
    p.proxyServer.port = static_cast<unsigned>(ui->proxyPort->value());
    p.proxyServer.user = ui->proxyUser->text();
    p.proxyServer.password = ui->proxyPassword->text();
    p.checkForNewReleases = ui->checkForNewReleases->isChecked();
    return p;
}

// The modifier frame needs both options on, so this slot and the next each check the other's box;
// the result is the same whichever is switched last.
void Preferences::enableScanPopupToggled(bool on) {
    ui->scanPopupModifiers->setEnabled(on && ui->enableScanPopupModifiers->isChecked());
    ui->pronounceOnLoadPopup->setEnabled(on);
}

void Preferences::enableScanPopupModifiersToggled(bool on) {
    ui->scanPopupModifiers->setEnabled(on && ui->enableScanPopup->isChecked());
}

// Ticking Alt replaces a left or right choice; unticking it leaves the side boxes as they are.
void Preferences::wholeAltClicked(bool checked) {
    if (checked) {
        ui->leftAlt->setChecked(false);
        ui->rightAlt->setChecked(false);
    }
}

// Same rule for Ctrl: only ticking it clears the sides.
void Preferences::wholeCtrlClicked(bool checked) {
    if (checked) {
        ui->leftCtrl->setChecked(false);
        ui->rightCtrl->setChecked(false);
    }
}

void Preferences::wholeShiftClicked(bool checked) {
    if (checked) {
        ui->leftShift->setChecked(false);
        ui->rightShift->setChecked(false);
    }
}

// Serves both side boxes. Each clears only the whole key and not the other side, so left and right
// can be ticked together.
void Preferences::sideAltClicked(bool checked) {
    if (checked)
        ui->altKey->setChecked(false);
}

void Preferences::sideCtrlClicked(bool checked) {
    if (checked)
        ui->ctrlKey->setChecked(false);
}

void Preferences::sideShiftClicked(bool checked) {
    if (checked)
        ui->shiftKey->setChecked(false);
}

// Connected by name in setupUi, so it already runs when the constructor checks a stored hotkey
// option. Disabling the field does not erase the key, which getPreferences still returns.
void Preferences::on_enableMainWindowHotkey_toggled(bool checked) {
    ui->mainWindowHotkey->setEnabled(checked);
}

void Preferences::on_enableClipboardHotkey_toggled(bool checked) {
    ui->clipboardHotkey->setEnabled(checked);
}

// The language is read when the program starts: a change needs a restart.
// The notice follows the language that getPreferences returns, so that a
// stored language that no entry names, kept as it is, asks for nothing.
void Preferences::on_buttonBox_accepted() {
    // Only the final value counts: going from "ru_RU" to "en_US" brings up the notice, while going
    // there and back before accepting does not.
    if (getPreferences().interfaceLanguage == opened.interfaceLanguage)
        return;
    QMessageBox::information(this, tr("Changing Language"),
                             tr("Restart the program to apply the language change."),
                             QMessageBox::Ok);
}
