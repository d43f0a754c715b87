// The loading progress dialog: its form, hidden until a dictionary is
// indexed unless asked to show at once, naming the latest dictionary, and
// impossible to close.

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QtTest>

#include "engine/initializing.h"

// Each test makes a dialog of its own, with the second constructor argument deciding whether it
// shows at once, and reaches the labels and the bar through their object names. Calls to
// indexing() then drive the dialog, and the tests read back texts and visibility straight away.
// Renaming a child widget would therefore break these tests even if the dialog looked the same.
class InitializingTest : public QObject {
    Q_OBJECT

private slots:
    void formMatchesItsDesign();
    void hiddenUntilADictionaryIsIndexed();
    void shownAtOnceWhenAsked();
    void cannotBeClosed();
    void namesShowAsTheyAre_data();
    void namesShowAsTheyAre();
};

void InitializingTest::formMatchesItsDesign() {
    // Never shown here: the form can be examined in full while the dialog is hidden.
    Initializing dialog(nullptr, false);
    QCOMPARE(dialog.objectName(), QString("Initializing"));
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog.size(), QSize(326, 84));
    QCOMPARE(dialog.windowTitle(), QString("Lexmora - Initializing"));
    QVERIFY(!dialog.windowIcon().pixmap(32).isNull());

    Qt::WindowFlags const flags = dialog.windowFlags();
    QVERIFY(flags.testFlag(Qt::Dialog));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    // This hint switches off the window's default buttons, so only those named explicitly remain.
    // The close button must not be among them.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));

    QLayout* const layout = dialog.layout();
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QString("verticalLayout"));
    // Checked first, since itemAt() returns null beyond the end and the lines below use its result
    // directly.
    QCOMPARE(layout->count(), 3);
    auto* const operation = qobject_cast<QLabel*>(layout->itemAt(0)->widget());
    auto* const dictionary = qobject_cast<QLabel*>(layout->itemAt(1)->widget());
    auto* const progress = qobject_cast<QProgressBar*>(layout->itemAt(2)->widget());
    // qobject_cast gives null for a widget of another type, so this also fixes the order: two
    // labels, then the bar.
    QVERIFY(operation && dictionary && progress);
    QCOMPARE(operation->objectName(), QString("operation"));
    QCOMPARE(operation->text(), QString("Please wait while indexing dictionary"));
    QCOMPARE(operation->alignment(), Qt::AlignCenter);
    QCOMPARE(dictionary->objectName(), QString("dictionary"));
    // A placeholder that indexing() replaces with a real name.
    QCOMPARE(dictionary->text(), QString("Dictionary Name"));
    QVERIFY(dictionary->font().bold());
    QVERIFY(!dictionary->hasScaledContents());
    QCOMPARE(dictionary->alignment(), Qt::AlignCenter);
    QCOMPARE(progress->objectName(), QString("progressBar"));
    // With minimum and maximum both 0 the bar shows a busy indicator instead of a percentage. The
    // value of -1 is what QProgressBar has before any value is set.
    QCOMPARE(progress->maximum(), 0);
    QCOMPARE(progress->value(), -1);
}

void InitializingTest::hiddenUntilADictionaryIsIndexed() {
    Initializing dialog(nullptr, false);
    QVERIFY(!dialog.isVisible());

    dialog.indexing("First");
    // No event loop has run since the call, so indexing() itself must show the dialog.
    QVERIFY(dialog.isVisible());
    auto* const operation = dialog.findChild<QLabel*>("operation");
    auto* const dictionary = dialog.findChild<QLabel*>("dictionary");
    QCOMPARE(operation->text(), QString("Please wait while indexing dictionary"));
    QCOMPARE(dictionary->text(), QString("First"));

    // The same label is reused, so the pointer fetched above stays valid and shows the latest
    // name.
    dialog.indexing("Second");
    QCOMPARE(dictionary->text(), QString("Second"));
    QVERIFY(dictionary->isVisible());
    QVERIFY(dialog.findChild<QProgressBar*>("progressBar")->isVisible());
}

void InitializingTest::shownAtOnceWhenAsked() {
    Initializing dialog(nullptr, true);
    // A child counts as visible only when its window is, so this check gives meaning to the two
    // hidden widgets below.
    QVERIFY(dialog.isVisible());
    auto* const dictionary = dialog.findChild<QLabel*>("dictionary");
    auto* const progress = dialog.findChild<QProgressBar*>("progressBar");
    QCOMPARE(dialog.findChild<QLabel*>("operation")->text(), QString("Please wait..."));
    QVERIFY(!dictionary->isVisible());
    QVERIFY(!progress->isVisible());

    // One call has to replace the general text and bring back both hidden widgets.
    dialog.indexing("Big");
    QCOMPARE(dialog.findChild<QLabel*>("operation")->text(),
             QString("Please wait while indexing dictionary"));
    QVERIFY(dictionary->isVisible());
    QVERIFY(progress->isVisible());
}

void InitializingTest::cannotBeClosed() {
    Initializing dialog(nullptr, true);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // close() returns false when the widget refuses the close event.
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    // QDialog turns Escape into reject(), a path that does not pass through close() first.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    // Called through the base class, where reject() is public and virtual, so the dialog's own
    // version runs whatever access it has there.
    static_cast<QDialog&>(dialog).reject();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
}

// Each name holds markup that a QLabel left to detect the format by itself could take for rich
// text.
void InitializingTest::namesShowAsTheyAre_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("a heading") << "<h1>Big</h1>";
    QTest::newRow("a picture") << "<img src=\":/icons/programicon.png\">";
    QTest::newRow("a link") << "<a href=\"https://example.org/\">Site</a>";
    QTest::newRow("an entity") << "<b>Salt</b> &amp; pepper";
}

// A dictionary's name comes from its file: the dialog draws it as a label
// of plain text with the same name would.
void InitializingTest::namesShowAsTheyAre() {
    QFETCH(QString, name);
    Initializing dialog(nullptr, false);
    dialog.indexing(name);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* const label = dialog.findChild<QLabel*>("dictionary");
    // The name has to be stored unchanged; escaping it would alter the text.
    QCOMPARE(label->text(), name);

    // The model to compare with. It takes over font, alignment and size, so that the only
    // difference left is how the text is interpreted.
    QLabel plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setAlignment(label->alignment());
    plain.setText(name);
    plain.resize(label->size());
    // Both pictures are brought to one format without transparency, so the comparison is about
    // visible pixels only.
    auto const picture = [](QWidget& widget) {
        return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QCOMPARE(picture(*label), picture(plain));
}

// Unlike a test without a GUI, this one needs a full QApplication, because it creates and draws
// widgets.
QTEST_MAIN(InitializingTest)
#include "tst_initializing.moc"
