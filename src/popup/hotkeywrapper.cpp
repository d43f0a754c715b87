#include "popup/hotkeywrapper.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// Xlib's macros (None, Bool, KeyPress ...) would clash with Qt's names: its
// headers come last.
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <X11/keysym.h>

namespace {

// Our modifier masks. Only these four modifiers make up a hotkey; the
// recorded mask never holds any other bit.
constexpr quint32 shiftMask = ShiftMask;     // 1
constexpr quint32 controlMask = ControlMask; // 4
constexpr quint32 altMask = Mod1Mask;        // 8
constexpr quint32 metaMask = Mod4Mask;       // 64: where the Super keys sit

// The server adds Caps Lock (Lock) and Num Lock (Mod2) to the state of every
// key event while they are on; a grab matches the state exactly, so each
// grab is made in these four forms to hold with either lock on.
constexpr unsigned int lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

quint8 keyCodeOf(Display* display, KeySym symbol) {
    return XKeysymToKeycode(display, symbol);
}

} // namespace

// The RECORD library calls back with its own types, which the header keeps
// out of sight.
struct HotkeyRecording {
    static void callback(XPointer closure, XRecordInterceptData* data) {
        auto* wrapper = reinterpret_cast<HotkeyWrapper*>(closure);
        if (data->category == XRecordStartOfData)
            wrapper->announceRecording();
        else if (data->category == XRecordFromServer && data->data && data->data_len > 0)
            wrapper->handleRecordEvent(data->data[0], data->data[1]);
        XRecordFreeData(data);
    }
};

HotkeyStruct::HotkeyStruct(quint32 keyCode, quint32 secondKeyCode, quint32 modifierMask,
                           qint32 handle, qint32 tag)
    : keyCode(keyCode)
    , secondKeyCode(secondKeyCode)
    , modifierMask(modifierMask)
    , handle(handle)
    , tag(tag) {}

HotkeyWrapper::HotkeyWrapper(QObject* parent)
    : QThread(parent) {
    secondKeyWait.setSingleShot(true);
    secondKeyWait.setInterval(500);
    connect(&secondKeyWait, &QTimer::timeout, this, &HotkeyWrapper::waitKey2);
    init();
    if (auto* application = dynamic_cast<QHotkeyApplication*>(QCoreApplication::instance()))
        application->registerWrapper(this);
}

HotkeyWrapper::~HotkeyWrapper() {
    unregister();
}

void HotkeyWrapper::init() {
    temporaryGrab.reset();
    recordedModifiers = 0;

    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        throw exInit();
    display = x11->display();
    rootWindow = DefaultRootWindow(display);

    shiftLeft = keyCodeOf(display, XK_Shift_L);
    shiftRight = keyCodeOf(display, XK_Shift_R);
    controlLeft = keyCodeOf(display, XK_Control_L);
    controlRight = keyCodeOf(display, XK_Control_R);
    altLeft = keyCodeOf(display, XK_Alt_L);
    altRight = keyCodeOf(display, XK_Alt_R);
    superLeft = keyCodeOf(display, XK_Super_L);
    superRight = keyCodeOf(display, XK_Super_R);
    cKey = keyCodeOf(display, XK_c);
    insertKey = keyCodeOf(display, XK_Insert);
    keypadInsertKey = keyCodeOf(display, XK_KP_Insert);

    // The same server as the GUI's connection, even when the toolkit was
    // given another display than the environment's.
    recordDisplay = XOpenDisplay(DisplayString(display));
    if (!recordDisplay)
        throw exInit();

    XRecordRange* range = XRecordAllocRange();
    if (!range) {
        XCloseDisplay(recordDisplay);
        throw exInit();
    }
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    recordRange = range;

    recordClients = XRecordAllClients;
    recordContext = XRecordCreateContext(display, 0, &recordClients, 1, &range, 1);
    if (!recordContext) {
        XFree(range);
        XCloseDisplay(recordDisplay);
        throw exInit();
    }
    XSync(display, False);

    connect(this, &HotkeyWrapper::keyRecorded, this, &HotkeyWrapper::checkState,
            Qt::QueuedConnection);
    start();
    // Until the server records, a key pressed now would go unseen, and a
    // disable sent before the enable would leave the thread blocked for good.
    recordingStarted.acquire();
}

void HotkeyWrapper::run() {
    if (!XRecordEnableContext(recordDisplay, recordContext, &HotkeyRecording::callback,
                              reinterpret_cast<XPointer>(this))) {
        std::fputs("Failed to enable record context\n", stdout);
        std::fflush(stdout);
    }
    announceRecording();
}

void HotkeyWrapper::announceRecording() {
    if (recordingAnnounced.testAndSetOrdered(0, 1))
        recordingStarted.release();
}

void HotkeyWrapper::handleRecordEvent(int eventType, quint32 keyCode) {
    quint32 modifier = 0;
    if (keyCode == shiftLeft || keyCode == shiftRight)
        modifier = shiftMask;
    else if (keyCode == controlLeft || keyCode == controlRight)
        modifier = controlMask;
    else if (keyCode == altLeft || keyCode == altRight)
        modifier = altMask;
    else if (keyCode == superLeft || keyCode == superRight)
        modifier = metaMask;

    if (eventType == KeyPress) {
        if (modifier)
            recordedModifiers |= modifier;
        else
            emit keyRecorded(keyCode == keypadInsertKey ? insertKey : keyCode, recordedModifiers);
    } else if (eventType == KeyRelease) {
        recordedModifiers &= ~modifier;
    }
}

bool HotkeyWrapper::setGlobalKey(int key, int key2, Qt::KeyboardModifiers modifier, int handle) {
    if (key == 0)
        return false;

    // A key without an X key code is refused whole: grabbing key code 0
    // would grab every key, and a lost second stroke would turn a two-stroke
    // hotkey into a one-stroke one.
    quint32 const keyCode = nativeKey(key);
    quint32 const secondKeyCode = key2 ? nativeKey(key2) : 0;
    if (keyCode == 0 || (key2 != 0 && secondKeyCode == 0))
        return false;

    quint32 mask = 0;
    if (modifier & Qt::ShiftModifier)
        mask |= shiftMask;
    if (modifier & Qt::ControlModifier)
        mask |= controlMask;
    if (modifier & Qt::AltModifier)
        mask |= altMask;
    if (modifier & Qt::MetaModifier)
        mask |= metaMask;

    hotkeys.append(HotkeyStruct(keyCode, secondKeyCode, mask, handle, 0));
    if (!isCopyToClipboardKey(keyCode, mask))
        grabKey(keyCode, mask);
    return true;
}

quint32 HotkeyWrapper::nativeKey(int key) {
    QString const name = key == Qt::Key_Insert
                             ? QStringLiteral("Insert")
                             : QKeySequence(key).toString(QKeySequence::PortableText);
    KeySym const symbol = XStringToKeysym(name.toLatin1().constData());
    if (symbol == NoSymbol)
        return 0;
    return XKeysymToKeycode(display, symbol);
}

bool HotkeyWrapper::isCopyToClipboardKey(quint32 keyCode, quint32 mask) const {
    return mask == controlMask &&
           (keyCode == cKey || keyCode == insertKey || keyCode == keypadInsertKey);
}

bool HotkeyWrapper::isKeyGrabbed(quint32 keyCode, quint32 mask) const {
    return activeGrabs.count({keyCode, mask}) != 0;
}

HotkeyWrapper::Grabs::iterator HotkeyWrapper::grabKey(quint32 keyCode, quint32 mask) {
    auto const [position, added] = activeGrabs.insert({keyCode, mask});
    if (added) {
        for (unsigned int locks : lockVariants)
            XGrabKey(display, keyCode, mask | locks, rootWindow, True, GrabModeAsync,
                     GrabModeAsync);
        // Xlib keeps requests in its own buffer, which the toolkit never sends.
        XFlush(display);
    }
    return position;
}

void HotkeyWrapper::ungrabKey(Grabs::iterator position) {
    for (unsigned int locks : lockVariants)
        XUngrabKey(display, position->first, position->second | locks, rootWindow);
    XFlush(display);
    activeGrabs.erase(position);
}

bool HotkeyWrapper::checkState(quint32 vk, quint32 mod) {
    if (awaitingSecondKey) {
        waitKey2();
        if (vk == pendingTwoStroke.secondKeyCode && mod == pendingTwoStroke.modifierMask) {
            emit hotkeyActivated(pendingTwoStroke.handle);
            return true;
        }
    }

    auto const hotkey = std::find_if(hotkeys.cbegin(), hotkeys.cend(), [&](HotkeyStruct const& h) {
        return h.keyCode == vk && h.modifierMask == mod;
    });
    if (hotkey == hotkeys.cend()) {
        awaitingSecondKey = false;
        return false;
    }

    if (hotkey->secondKeyCode == 0) {
        emit hotkeyActivated(hotkey->handle);
        return true;
    }

    awaitingSecondKey = true;
    pendingTwoStroke = *hotkey;
    secondKeyWait.start();

    quint32 const second = hotkey->secondKeyCode;
    quint32 const mask = hotkey->modifierMask;
    bool const secondCopiesThere =
        !isCopyToClipboardKey(vk, mod) && isCopyToClipboardKey(second, mask);
    if (!secondCopiesThere && !isKeyGrabbed(second, mask))
        temporaryGrab = grabKey(second, mask);
    return true;
}

void HotkeyWrapper::waitKey2() {
    awaitingSecondKey = false;
    if (temporaryGrab) {
        ungrabKey(*temporaryGrab);
        temporaryGrab.reset();
    }
}

void HotkeyWrapper::unregister() {
    XRecordDisableContext(display, recordContext);
    XSync(display, False);
    wait();

    XRecordFreeContext(display, recordContext);
    XFree(recordRange);
    XCloseDisplay(recordDisplay);

    while (!activeGrabs.empty())
        ungrabKey(activeGrabs.begin());
    temporaryGrab.reset();

    if (auto* application = dynamic_cast<QHotkeyApplication*>(QCoreApplication::instance()))
        application->unregisterWrapper(this);
}

QHotkeyApplication::QHotkeyApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

QHotkeyApplication::~QHotkeyApplication() = default;

void QHotkeyApplication::registerWrapper(HotkeyWrapper* wrapper) {
    if (wrapper && !hotkeyWrappers.contains(wrapper))
        hotkeyWrappers.append(wrapper);
}

void QHotkeyApplication::unregisterWrapper(HotkeyWrapper* wrapper) {
    if (wrapper)
        hotkeyWrappers.removeAll(wrapper);
}
