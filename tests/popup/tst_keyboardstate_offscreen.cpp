// Without an X11 display the keyboard cannot be read: every key the gate
// asks for counts as not pressed, and a gate that asks for none of them
// still lets every word through.

#include "config/config.h"
#include "popup/keyboardstate.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace Bit = Config::ScanPopupModifier;

class tst_KeyboardStateOffscreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutX11NothingIsPressed_data();
    void withoutX11NothingIsPressed();

private:
    QTemporaryDir home;
};

void tst_KeyboardStateOffscreen::initTestCase() {
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}

void tst_KeyboardStateOffscreen::withoutX11NothingIsPressed_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("pressed");

    QTest::newRow("nothing asked") << 0 << true;
    QTest::newRow("only sides asked") << int(Bit::LeftShift | Bit::RightCtrl) << true;
    QTest::newRow("Alt") << int(Bit::Alt) << false;
    QTest::newRow("Ctrl") << int(Bit::Ctrl) << false;
    QTest::newRow("Shift") << int(Bit::Shift) << false;
    QTest::newRow("Win") << int(Bit::Win) << false;
    QTest::newRow("Ctrl with a side") << int(Bit::Ctrl | Bit::LeftCtrl) << false;
}

void tst_KeyboardStateOffscreen::withoutX11NothingIsPressed() {
    QFETCH(int, mask);
    QFETCH(bool, pressed);
    QCOMPARE(KeyboardState().checkModifiersPressed(mask), pressed);
}

QTEST_MAIN(tst_KeyboardStateOffscreen)
#include "tst_keyboardstate_offscreen.moc"
