#pragma once
// The scan popup: a small window that translates the word the user selects
// or copies in another application.
//
// While scanning is on, every change of the clipboard or of the primary
// selection is a candidate: trimmed of white space and punctuation (and a
// very long one cut to what a page's address carries), it passes the
// optional modifier gate (the configured keys must be held; with late keys
// on, they may also be pressed within a few seconds afterwards) and is shown
// in the popup's own article view, placed near the pointer, while the
// popup's own word finder lists the matching headwords. The clipboard hotkey
// calls translateWordFromClipboard(), which shows the clipboard's word
// without the gate, scanning on or off.
//
// The popup hides 400 ms after the pointer leaves it, on Esc (which first
// closes the find bar) and when the user clicks outside it; pinned, it is an
// ordinary window that stays, titled with the word it shows. It remembers
// its group and size in the configuration record, which its owner saves; it
// never prints or stores the text it sees.
//
// GUI thread only. The configuration, the network manager, the dictionaries
// and the groups belong to the owner and outlive the popup; the owner
// rebuilds the popup when any of them changes.

#include <QClipboard>
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "engine/instances.h"
#include "engine/wordfinder.h"
#include "popup/keyboardstate.h"

class ArticleNetworkAccessManager;
class ArticleView;
class QAction;

namespace Ui {
class ScanPopup;
}

class ScanPopup : public QDialog, public KeyboardState {
    Q_OBJECT

public:
    // The most characters that the word looked up takes in its page's
    // address, percent-encoded as UTF-8; a longer selection is cut between
    // characters to the longest start that fits, which the label and the
    // page then show. The web engine refuses addresses above 2 MiB, and
    // keeps tens of megabytes in use for each page of an address near that
    // size.
    static constexpr qsizetype longestEncodedWord = 64 * 1024;

    // Builds the popup hidden, with scanning off. The owner passes no
    // parent: the popup shows while the owner's window is hidden.
    ScanPopup(QWidget* parent, Config::Class& cfg,
              ArticleNetworkAccessManager& articleNetworkManager,
              std::vector<sptr<Dictionary::Class>> const& allDictionaries,
              Instances::Groups const& runtimeGroups);
    ~ScanPopup() override;

    // Selection and clipboard changes are translated from now on; nothing
    // when already on.
    void enableScanning();
    // They are ignored from now on; nothing when already off.
    void disableScanning();

    // Gives the page the configured zoom factor; the owner calls it whenever
    // the zoom changes.
    void applyZoomFactor();

public slots:
    // Shows the word of the clipboard (not the selection) at once, without
    // the modifier gate, whether scanning is on or off.
    void translateWordFromClipboard();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private slots:
    void clipboardChanged(QClipboard::Mode);
    void mouseHovered(QString const&);
    void currentGroupChanged(int);
    void prefixMatchFinished();
    void on_wordListButton_clicked();
    void on_pronounceButton_clicked();
    void pinButtonClicked(bool checked);
    void altModePoll();
    void altModeExpired();
    void hideTimerExpired();
    void pageLoaded(ArticleView*);
    void escapePressed();

private:
    void handleInputWord(QString const&);
    void engagePopup();
    void placeNearPointer();
    void initiateTranslation();
    std::vector<sptr<Dictionary::Class>> const& getActiveDicts() const;
    QString elideInputWord() const;
    void stopLateKeys();

    Config::Class& cfg;
    bool scanningEnabled = false;
    std::vector<sptr<Dictionary::Class>> const& allDictionaries;
    Instances::Groups const& runtimeGroups;
    std::unique_ptr<Ui::ScanPopup> ui;
    ArticleView* articleView = nullptr; // a child of the form's outer frame
    QAction* escapeAction;
    QString pendingWord; // the last trimmed candidate, gated or not
    QString currentWord; // the word shown
    WordFinder wordFinder;
    QPoint dragStartPos;
    QTimer hideDelayTimer;
    // While the poll timer runs, pressing the gate's keys shows pendingWord;
    // the expiry timer ends that period.
    QTimer lateKeysExpiryTimer;
    QTimer lateKeysPollTimer;
};
