#include "popup/hotkeywrapper.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QTimer>

#include <algorithm>
#include <cstdio>

// Xlib's macros (None, Bool, KeyPress ...) would clash with Qt's names: its
// headers come last.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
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

struct KeySymbol {
    int key;
    KeySym symbol;
};

// The toolkit's keys whose X key symbols are not named as the toolkit names
// them. The other printable keys are their own character, and the rest
// (F1 to F35, Home, Print, Undo, Katakana ...) carry the X name as their
// portable text.
constexpr KeySymbol namedKeys[] = {
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backtab, XK_ISO_Left_Tab}, // Shift+Tab
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Pause, XK_Pause},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_SysReq, XK_Sys_Req},
    {Qt::Key_Clear, XK_Clear},
    {Qt::Key_PageUp, XK_Prior},
    {Qt::Key_PageDown, XK_Next},
    {Qt::Key_CapsLock, XK_Caps_Lock},
    {Qt::Key_NumLock, XK_Num_Lock},
    {Qt::Key_ScrollLock, XK_Scroll_Lock},
    {Qt::Key_Menu, XK_Menu},
    {Qt::Key_Mode_switch, XK_Mode_switch},
    {Qt::Key_Hiragana_Katakana, XK_Hiragana_Katakana},
    {Qt::Key_Hangul_Hanja, XK_Hangul_Hanja},
    // The keys of browsers, players and laptops.
    {Qt::Key_Back, XF86XK_Back},
    {Qt::Key_Forward, XF86XK_Forward},
    {Qt::Key_Stop, XF86XK_Stop},
    {Qt::Key_Refresh, XF86XK_Refresh},
    {Qt::Key_Reload, XF86XK_Reload},
    {Qt::Key_HomePage, XF86XK_HomePage},
    {Qt::Key_Favorites, XF86XK_Favorites},
    {Qt::Key_Search, XF86XK_Search},
    {Qt::Key_OpenUrl, XF86XK_OpenURL},
    {Qt::Key_WWW, XF86XK_WWW},
    {Qt::Key_Explorer, XF86XK_Explorer},
    {Qt::Key_VolumeDown, XF86XK_AudioLowerVolume},
    {Qt::Key_VolumeMute, XF86XK_AudioMute},
    {Qt::Key_VolumeUp, XF86XK_AudioRaiseVolume},
    {Qt::Key_MicMute, XF86XK_AudioMicMute},
    {Qt::Key_MediaPlay, XF86XK_AudioPlay},
    {Qt::Key_MediaStop, XF86XK_AudioStop},
    {Qt::Key_MediaPrevious, XF86XK_AudioPrev},
    {Qt::Key_MediaNext, XF86XK_AudioNext},
    {Qt::Key_MediaRecord, XF86XK_AudioRecord},
    {Qt::Key_MediaPause, XF86XK_AudioPause},
    {Qt::Key_AudioRewind, XF86XK_AudioRewind},
    {Qt::Key_AudioForward, XF86XK_AudioForward},
    {Qt::Key_LaunchMail, XF86XK_Mail},
    {Qt::Key_LaunchMedia, XF86XK_AudioMedia},
    {Qt::Key_Launch0, XF86XK_Launch0},
    {Qt::Key_Launch1, XF86XK_Launch1},
    {Qt::Key_Launch2, XF86XK_Launch2},
    {Qt::Key_Launch3, XF86XK_Launch3},
    {Qt::Key_Launch4, XF86XK_Launch4},
    {Qt::Key_Launch5, XF86XK_Launch5},
    {Qt::Key_Launch6, XF86XK_Launch6},
    {Qt::Key_Launch7, XF86XK_Launch7},
    {Qt::Key_Launch8, XF86XK_Launch8},
    {Qt::Key_Launch9, XF86XK_Launch9},
    {Qt::Key_LaunchA, XF86XK_LaunchA},
    {Qt::Key_LaunchB, XF86XK_LaunchB},
    {Qt::Key_LaunchC, XF86XK_LaunchC},
    {Qt::Key_LaunchD, XF86XK_LaunchD},
    {Qt::Key_LaunchE, XF86XK_LaunchE},
    {Qt::Key_LaunchF, XF86XK_LaunchF},
    {Qt::Key_Calculator, XF86XK_Calculator},
    {Qt::Key_Standby, XF86XK_Standby},
    {Qt::Key_Sleep, XF86XK_Sleep},
    {Qt::Key_Suspend, XF86XK_Suspend},
    {Qt::Key_WakeUp, XF86XK_WakeUp},
    {Qt::Key_PowerOff, XF86XK_PowerOff},
    {Qt::Key_ScreenSaver, XF86XK_ScreenSaver},
    {Qt::Key_Eject, XF86XK_Eject},
    {Qt::Key_MonBrightnessUp, XF86XK_MonBrightnessUp},
    {Qt::Key_MonBrightnessDown, XF86XK_MonBrightnessDown},
    {Qt::Key_KeyboardLightOnOff, XF86XK_KbdLightOnOff},
    {Qt::Key_KeyboardBrightnessUp, XF86XK_KbdBrightnessUp},
    {Qt::Key_KeyboardBrightnessDown, XF86XK_KbdBrightnessDown},
    {Qt::Key_TouchpadToggle, XF86XK_TouchpadToggle},
    {Qt::Key_TouchpadOn, XF86XK_TouchpadOn},
    {Qt::Key_TouchpadOff, XF86XK_TouchpadOff},
    {Qt::Key_Display, XF86XK_Display},
    {Qt::Key_Battery, XF86XK_Battery},
    {Qt::Key_Bluetooth, XF86XK_Bluetooth},
    {Qt::Key_WLAN, XF86XK_WLAN},
    {Qt::Key_UWB, XF86XK_UWB},
    {Qt::Key_WebCam, XF86XK_WebCam},
    {Qt::Key_MenuKB, XF86XK_MenuKB},
    {Qt::Key_Copy, XF86XK_Copy},
    {Qt::Key_Cut, XF86XK_Cut},
    {Qt::Key_Paste, XF86XK_Paste},
    {Qt::Key_New, XF86XK_New},
    {Qt::Key_Open, XF86XK_Open},
    {Qt::Key_Close, XF86XK_Close},
    {Qt::Key_Save, XF86XK_Save},
    {Qt::Key_Send, XF86XK_Send},
    {Qt::Key_Reply, XF86XK_Reply},
    {Qt::Key_MailForward, XF86XK_MailForward},
    {Qt::Key_Documents, XF86XK_Documents},
    {Qt::Key_Messenger, XF86XK_Messenger},
    {Qt::Key_Phone, XF86XK_Phone},
    {Qt::Key_Tools, XF86XK_Tools},
    {Qt::Key_TaskPane, XF86XK_TaskPane},
    {Qt::Key_RotateWindows, XF86XK_RotateWindows},
    {Qt::Key_Xfer, XF86XK_Xfer},
    {Qt::Key_DOS, XF86XK_DOS},
    {Qt::Key_Go, XF86XK_Go},
    {Qt::Key_Finance, XF86XK_Finance},
    {Qt::Key_Game, XF86XK_Game},
    {Qt::Key_Shop, XF86XK_Shop},
};

// The same keys on the keypad, which the toolkit tells by its keypad
// modifier. Keypad Insert is left out: the monitor reports it as Insert.
constexpr KeySymbol keypadKeys[] = {
    {Qt::Key_0, XK_KP_0},
    {Qt::Key_1, XK_KP_1},
    {Qt::Key_2, XK_KP_2},
    {Qt::Key_3, XK_KP_3},
    {Qt::Key_4, XK_KP_4},
    {Qt::Key_5, XK_KP_5},
    {Qt::Key_6, XK_KP_6},
    {Qt::Key_7, XK_KP_7},
    {Qt::Key_8, XK_KP_8},
    {Qt::Key_9, XK_KP_9},
    {Qt::Key_Plus, XK_KP_Add},
    {Qt::Key_Minus, XK_KP_Subtract},
    {Qt::Key_Asterisk, XK_KP_Multiply},
    {Qt::Key_Slash, XK_KP_Divide},
    {Qt::Key_Period, XK_KP_Decimal},
    {Qt::Key_Comma, XK_KP_Separator},
    {Qt::Key_Equal, XK_KP_Equal},
    {Qt::Key_Space, XK_KP_Space},
    {Qt::Key_Tab, XK_KP_Tab},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Home, XK_KP_Home},
    {Qt::Key_End, XK_KP_End},
    {Qt::Key_Left, XK_KP_Left},
    {Qt::Key_Up, XK_KP_Up},
    {Qt::Key_Right, XK_KP_Right},
    {Qt::Key_Down, XK_KP_Down},
    {Qt::Key_PageUp, XK_KP_Prior},
    {Qt::Key_PageDown, XK_KP_Next},
    {Qt::Key_Clear, XK_KP_Begin}, // the middle key without Num Lock
    {Qt::Key_Delete, XK_KP_Delete},
};

template <size_t size>
KeySym symbolIn(KeySymbol const (&table)[size], int key) {
    for (KeySymbol const& entry : table)
        if (entry.key == key)
            return entry.symbol;
    return NoSymbol;
}

// The X key symbol that gives the toolkit's key.
KeySym keySymbolOf(int key, bool onKeypad) {
    if (onKeypad)
        if (KeySym const symbol = symbolIn(keypadKeys, key); symbol != NoSymbol)
            return symbol;
    if (KeySym const symbol = symbolIn(namedKeys, key); symbol != NoSymbol)
        return symbol;
    // Printable keys are their character: Latin-1 symbols are its code,
    // the others the code with the Unicode bit. Letters come in capitals.
    if (key > 0 && key < 0x100)
        return KeySym(key);
    if (key >= 0x100 && key < Qt::Key_Escape)
        return KeySym(0x01000000 | key);
    QByteArray const name = QKeySequence(key).toString(QKeySequence::PortableText).toLatin1();
    return XStringToKeysym(name.constData());
}

// Set while a grab is made: the server's refusal of it, sent when another
// client holds the same grab, is noted here instead of reaching the
// toolkit's handler, which would only print it.
Display* grabbingDisplay = nullptr;
bool grabRefused = false;
XErrorHandler toolkitErrorHandler = nullptr;

int noteRefusedGrab(Display* display, XErrorEvent* error) {
    if (display == grabbingDisplay && error->request_code == X_GrabKey) {
        grabRefused = true;
        return 0;
    }
    return toolkitErrorHandler ? toolkitErrorHandler(display, error) : 0;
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
    // hotkey into a one-stroke one. The editor keeps the keypad flag with
    // the first key only: a second key that is also on the keypad is taken
    // from there when the first was.
    bool const shifted = modifier & Qt::ShiftModifier;
    bool const onKeypad = modifier & Qt::KeypadModifier;
    quint32 const keyCode = nativeKey(key, shifted, onKeypad);
    quint32 const secondKeyCode = key2 ? nativeKey(key2, shifted, onKeypad) : 0;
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
    if (isCopyToClipboardKey(keyCode, mask))
        return true;
    grabKey(keyCode, mask);
    return refusedGrabs.count({keyCode, mask}) == 0;
}

// The key that gives the symbol in the shift level in which the toolkit saw
// it when the hotkey was typed: "less" is Shift with the comma key, although
// another key has it unshifted, and the keypad's digits come with Num Lock
// (the second level) or with Shift. A symbol found in neither of the first
// two levels is looked for anywhere in the map.
quint32 HotkeyWrapper::nativeKey(int key, bool shifted, bool onKeypad) {
    KeySym const symbol = keySymbolOf(key, onKeypad);
    if (symbol == NoSymbol)
        return 0;
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(symbol, &lower, &upper);

    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    auto const keyWithSymbolAt = [&](int level) -> quint32 {
        for (int candidate = first; candidate <= last; ++candidate) {
            KeySym const shown = XkbKeycodeToKeysym(display, KeyCode(candidate), 0, level);
            if (shown != NoSymbol && (shown == lower || shown == upper))
                return quint32(candidate);
        }
        return 0;
    };
    bool const secondLevelFirst = shifted || IsKeypadKey(symbol);
    quint32 code = keyWithSymbolAt(secondLevelFirst ? 1 : 0);
    if (code == 0)
        code = keyWithSymbolAt(secondLevelFirst ? 0 : 1);
    if (code == 0)
        code = XKeysymToKeycode(display, symbol);

    // The monitor reports keypad Insert (keypad 0 with Num Lock) as Insert.
    if (code == keypadInsertKey)
        code = insertKey;
    // The monitor counts these keys as modifiers and never reports them.
    quint8 const modifierKeys[] = {shiftLeft, shiftRight, controlLeft, controlRight,
                                   altLeft,   altRight,   superLeft,   superRight};
    if (std::find(std::begin(modifierKeys), std::end(modifierKeys), code) != std::end(modifierKeys))
        return 0;
    return code;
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
        // The server answers a refused grab only with an error: waiting for
        // its answers tells.
        XSync(display, False);
        grabbingDisplay = display;
        grabRefused = false;
        toolkitErrorHandler = XSetErrorHandler(noteRefusedGrab);
        for (unsigned int locks : lockVariants)
            XGrabKey(display, keyCode, mask | locks, rootWindow, True, GrabModeAsync,
                     GrabModeAsync);
        XSync(display, False);
        XSetErrorHandler(toolkitErrorHandler);
        grabbingDisplay = nullptr;
        if (grabRefused)
            refusedGrabs.insert(*position);
    }
    return position;
}

void HotkeyWrapper::ungrabKey(Grabs::iterator position) {
    for (unsigned int locks : lockVariants)
        XUngrabKey(display, position->first, position->second | locks, rootWindow);
    XFlush(display);
    refusedGrabs.erase(*position);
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
