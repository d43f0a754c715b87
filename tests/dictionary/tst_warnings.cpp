// The limit on warnings about one file: a few are let through, the rest
// counted in one closing line.

#include "dictionary/warnings.h"
#include "support/outputcapture.h"

#include <QTest>

// Drives a Warnings::Limiter against a captured stream, checking both what admit() answers and
// what text arrives; one test ends the count with finish(), the other by destroying the limiter.
class TestWarnings : public QObject {
    Q_OBJECT

private slots:
    void fewAreShownTheRestCounted_data();
    void fewAreShownTheRestCounted();
    void destructionPrintsTheCount();
};

void TestWarnings::fewAreShownTheRestCounted_data() {
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QByteArray>("closing");
    QTest::newRow("none") << 0 << 0 << QByteArray();
    QTest::newRow("within the limit") << 3 << 3 << QByteArray();
    QTest::newRow("one past") << 4 << 3 << QByteArray("... and 1 more such warnings about f.bgl\n");
    QTest::newRow("a flood") << 100000 << 3
                             << QByteArray("... and 99997 more such warnings about f.bgl\n");
}

void TestWarnings::fewAreShownTheRestCounted() {
    QFETCH(int, warnings);
    QFETCH(int, shown);
    QFETCH(QByteArray, closing);

    TestSupport::OutputCapture output(stdout);
    // The rows' "shown" and "closing" values assume this limit of 3: 4 warnings give 3 shown and 4
    // - 3 = 1 counted.
    Warnings::Limiter limiter(stdout, "f.bgl", 3);
    int admitted = 0;
    for (int i = 0; i < warnings; ++i)
        if (limiter.admit()) {
            ++admitted;
            std::printf("warning %d\n", i);
        }
    limiter.finish();
    QByteArray const printed = output.text();

    QCOMPARE(admitted, shown);
    // The trailing space keeps the closing line's "warnings about" out of this count.
    QCOMPARE(printed.count("warning "), shown);
    // Needed for rows with an empty closing, since endsWith() below holds for any text then.
    QCOMPARE(printed.count("... and"), closing.isEmpty() ? 0 : 1);
    QVERIFY(printed.endsWith(closing));

    // After finish() the count starts afresh.
    QVERIFY(limiter.admit());
}

void TestWarnings::destructionPrintsTheCount() {
    TestSupport::OutputCapture errors(stderr);
    {
        // The inner block ends the limiter's life before the captured text is compared; with limit
        // 1, three calls leave 2 counted.
        Warnings::Limiter limiter(stderr, "t.index", 1);
        QVERIFY(limiter.admit());
        QVERIFY(!limiter.admit());
        QVERIFY(!limiter.admit());
    }
    QCOMPARE(errors.text(), QByteArray("... and 2 more such warnings about t.index\n"));
}

QTEST_GUILESS_MAIN(TestWarnings)
#include "tst_warnings.moc"
