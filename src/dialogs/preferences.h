#pragma once
// The preferences dialog: every field of Config::Preferences but the zoom
// factor, on five tabs. The dialog writes nothing: the caller runs it
// modally and, only when it was accepted, takes getPreferences() and applies
// and saves that record. The proxy password is shown masked.
//
// GUI thread only.

#include "config/config.h"

#include <QDialog>

#include <memory>

namespace Ui {
class Preferences;
}

class Preferences : public QDialog {
    Q_OBJECT

public:
    // Builds the form and shows the record's values.
    Preferences(QWidget* parent, Config::Preferences const&);
    ~Preferences() override;

    // The record the widgets describe, starting from the one the dialog was
    // opened with: fields without a widget (the zoom factor) come back as
    // they were, and so do an interface language or display style that none
    // of the boxes' entries names, unless the user chose an entry there.
    Config::Preferences getPreferences() const;

private slots:
    void enableScanPopupToggled(bool);
    void enableScanPopupModifiersToggled(bool);
    void wholeAltClicked(bool);
    void wholeCtrlClicked(bool);
    void wholeShiftClicked(bool);
    void sideAltClicked(bool);
    void sideCtrlClicked(bool);
    void sideShiftClicked(bool);
    void on_enableMainWindowHotkey_toggled(bool checked);
    void on_enableClipboardHotkey_toggled(bool checked);
    void on_buttonBox_accepted();

private:
    std::unique_ptr<Ui::Preferences> ui;
    Config::Preferences const opened;
    // The user picked an entry of the box, even the one already shown.
    bool interfaceLanguageChosen = false;
    bool displayStyleChosen = false;
};
