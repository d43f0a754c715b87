// The hotkey monitor on an X server without the RECORD extension (the test
// runs under an Xvfb started with -extension RECORD): it cannot start, says
// so with its exception, leaves nothing behind and can be tried again.

#include "popup/hotkeywrapper.h"

#include <QGuiApplication>
#include <QTest>

#include <X11/Xlib.h>

class tst_HotkeyWrapperNoRecord : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void monitorFailsToStart();
};

void tst_HotkeyWrapperNoRecord::initTestCase() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        QSKIP("needs an X11 display (the test runs under xvfb-run)");
    int opcode, event, error;
    QVERIFY2(!XQueryExtension(x11->display(), "RECORD", &opcode, &event, &error),
             "the server of this test must run without RECORD");
}

void tst_HotkeyWrapperNoRecord::monitorFailsToStart() {
    auto* application = dynamic_cast<QHotkeyApplication*>(QCoreApplication::instance());
    QVERIFY(application);
    QObject owner;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            new HotkeyWrapper(&owner);
            QFAIL("the monitor started without RECORD");
        } catch (HotkeyWrapper::exInit const& e) {
            QCOMPARE(QByteArray(e.what()), QByteArray("Hotkey wrapper failed to init"));
        }
        QVERIFY(owner.children().isEmpty());
        QVERIFY(application->wrappers().isEmpty());
    }
}

int main(int argc, char** argv) {
    QHotkeyApplication application(argc, argv);
    tst_HotkeyWrapperNoRecord test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hotkeywrapper_norecord.moc"
