#pragma once
// System-wide hotkeys on an X11 display.
//
// A hotkey is one key pressed with a set of modifiers, or two strokes of keys
// with the same modifiers held, the second within 500 ms of the first. The X
// RECORD extension reports every key press of every client to a monitor
// thread on a second display connection; the thread passes each non-modifier
// press, with the modifiers it has seen held, to the GUI thread, where
// HotkeyWrapper matches it against the registered hotkeys. Passive grabs on
// the root window keep the first stroke of a hotkey away from the focused
// application, except the copy keys Ctrl+C, Ctrl+Insert and Ctrl+keypad
// Insert, so that "Ctrl+C,C" still copies on its first stroke.
//
// Contract:
// - Construct, register and destroy on the GUI thread, under a
//   QHotkeyApplication running on X11; hotkeyActivated is emitted there.
// - The monitor sees every keystroke on the display: it keeps only the state
//   of the modifier keys and never prints or stores a key.
// - The constructor throws HotkeyWrapper::exInit when the X side cannot be set
//   up (no X11 platform, no second connection, no RECORD extension).
// - The destructor stops recording, joins the thread and releases every grab.

#include <QApplication>
#include <QList>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <exception>
#include <optional>
#include <set>
#include <utility>

typedef struct _XDisplay Display; // as Xlib declares it

// One registered hotkey in X terms.
struct HotkeyStruct {
    quint32 keyCode = 0;       // X key code of the first stroke
    quint32 secondKeyCode = 0; // X key code of the second stroke; 0 for one stroke
    quint32 modifierMask = 0;  // X modifiers both strokes need: Shift 1, Control 4,
                               // Alt (Mod1) 8, Meta (Mod4) 64, or-ed
    qint32 handle = 0;         // the value hotkeyActivated reports
    qint32 tag = 0;            // always 0

    HotkeyStruct() = default;
    HotkeyStruct(quint32 keyCode, quint32 secondKeyCode, quint32 modifierMask, qint32 handle,
                 qint32 tag);
};

class HotkeyWrapper : public QThread {
    Q_OBJECT

public:
    struct exInit : std::exception {
        char const* what() const noexcept override { return "Hotkey wrapper failed to init"; }
    };

    // Opens the monitor's connection, starts recording (the constructor
    // returns once the server records) and registers with the application.
    explicit HotkeyWrapper(QObject* parent);
    ~HotkeyWrapper() override;

    // Registers a hotkey given in the toolkit's key codes and modifiers, as
    // the hotkey editor gives them (key2 0 for one stroke), and grabs its
    // first stroke unless it is a copy key. Returns false when the hotkey
    // cannot work as the user asked, which the caller should tell: when key
    // is 0 or a key given has no X key code on this keyboard (or is one of
    // the modifier keys), nothing is registered; when another client holds
    // the grab of its first stroke, it is registered and fires, but the key
    // also reaches that client.
    bool setGlobalKey(int key, int key2, Qt::KeyboardModifiers modifier, int handle);

signals:
    void hotkeyActivated(int handle);
    // Emitted on the monitor thread for each recorded non-modifier key press.
    void keyRecorded(quint32 vk, quint32 mod);

private slots:
    void waitKey2();
    bool checkState(quint32 vk, quint32 mod);

private:
    using Grab = std::pair<quint32, quint32>; // key code, modifier mask
    using Grabs = std::set<Grab>;
    friend struct HotkeyRecording; // the RECORD callback, in the .cpp

    void init();
    void run() override;
    void handleRecordEvent(int eventType, quint32 keyCode);
    void announceRecording();
    quint32 nativeKey(int key, bool shifted, bool onKeypad);
    bool isCopyToClipboardKey(quint32 keyCode, quint32 mask) const;
    bool isKeyGrabbed(quint32 keyCode, quint32 mask) const;
    Grabs::iterator grabKey(quint32 keyCode, quint32 mask);
    void ungrabKey(Grabs::iterator position);
    void unregister();

    QList<HotkeyStruct> hotkeys;
    bool awaitingSecondKey = false;
    HotkeyStruct pendingTwoStroke;
    // The 500 ms wait for a second stroke, started anew by each first
    // stroke, so that an earlier wait can never cut a later one short.
    QTimer secondKeyWait;

    // Looked up at start, before the monitor thread runs; 0 when the
    // keyboard map lacks the key.
    quint8 shiftLeft = 0, shiftRight = 0;
    quint8 controlLeft = 0, controlRight = 0;
    quint8 altLeft = 0, altRight = 0;
    quint8 superLeft = 0, superRight = 0;
    quint8 cKey = 0, insertKey = 0, keypadInsertKey = 0;

    quint32 recordedModifiers = 0; // owned by the monitor thread

    Display* display = nullptr;       // the GUI's connection
    unsigned long rootWindow = 0;     // its root window
    Display* recordDisplay = nullptr; // used only by the monitor thread
    void* recordRange = nullptr;      // XRecordRange*
    unsigned long recordContext = 0;  // XRecordContext, on the GUI's connection
    unsigned long recordClients = 0;  // XRecordClientSpec

    // Released once the server has started recording, or once enabling the
    // record context has failed.
    QAtomicInt recordingAnnounced;
    QSemaphore recordingStarted;

    Grabs activeGrabs;
    Grabs refusedGrabs; // those of activeGrabs another client holds
    std::optional<Grabs::iterator> temporaryGrab;
};

// The application object: the toolkit's application plus the list of the
// live hotkey monitors, which register and unregister themselves.
class QHotkeyApplication : public QApplication {
public:
    QHotkeyApplication(int& argc, char** argv);
    ~QHotkeyApplication() override;

    // Both ignore a null pointer; registering adds a pointer once,
    // unregistering removes every occurrence.
    void registerWrapper(HotkeyWrapper*);
    void unregisterWrapper(HotkeyWrapper*);

    QList<HotkeyWrapper*> const& wrappers() const { return hotkeyWrappers; }

private:
    QList<HotkeyWrapper*> hotkeyWrappers;
};
