// The web engine's command line: the program's flags go where the engine
// reads them (the variable when it is set, else the arguments after the
// separator), before the user's own, whose values therefore win; nothing
// the user gave is lost.

#include <QTest>

#include "ui/webenginesetup.h"

using WebEngineSetup::CommandLine;

// The data table carries whole command lines as column values, and the test library moves those
// through the meta-type system, which has to know the type.
Q_DECLARE_METATYPE(CommandLine)

namespace {

// The flags in the form the variable takes: one string with single blanks between them and none at
// the ends.
QByteArray ours() {
    return WebEngineSetup::programFlags().join(' ');
}

// The flags in the form the argument list takes: one element for each flag, followed by whatever
// came after the separator, in its own order.
QByteArrayList oursThen(QByteArrayList const& rest) {
    return WebEngineSetup::programFlags() + rest;
}

} // namespace

class tst_WebEngineSetup : public QObject {
    Q_OBJECT

private slots:
    void programFlagsAreFlags();
    void programFlagsGoBeforeTheUsers_data();
    void programFlagsGoBeforeTheUsers();
};

void tst_WebEngineSetup::programFlagsAreFlags() {
    QByteArrayList const flags = WebEngineSetup::programFlags();
    // An empty list would pass the loop below without a single check.
    QVERIFY(!flags.isEmpty());
    for (QByteArray const& flag : flags) {
        QVERIFY2(flag.startsWith("--"), flag.constData());
        // The engine splits its variable at blanks.
        QVERIFY2(!flag.contains(' '), flag.constData());
    }
}

// In the first member, std::nullopt means the variable is not set, while an empty string means it
// is set to nothing. The two lead to different places: the first sends the flags to the arguments,
// the second to the variable.
void tst_WebEngineSetup::programFlagsGoBeforeTheUsers_data() {
    QTest::addColumn<CommandLine>("given");
    QTest::addColumn<CommandLine>("expected");

    // Without a separator one is added at the end, so the flags are never taken for the program's
    // own arguments.
    QTest::newRow("nothing given")
        << CommandLine{std::nullopt, {"lexmora"}}
        << CommandLine{std::nullopt, QByteArrayList{"lexmora", "--webEngineArgs"} + oursThen({})};
    QTest::newRow("the toolkit's own arguments")
        << CommandLine{std::nullopt, {"lexmora", "-style", "fusion"}}
        << CommandLine{std::nullopt,
                       QByteArrayList{"lexmora", "-style", "fusion", "--webEngineArgs"} +
                           oursThen({})};
    // The flags go directly behind the separator already there, not at the end of the list, so
    // "--lang=de" still follows them.
    QTest::newRow("the engine's arguments after the separator")
        << CommandLine{std::nullopt,
                       {"lexmora", "-style", "fusion", "--webEngineArgs",
                        "--renderer-process-limit=3", "--lang=de"}}
        << CommandLine{std::nullopt,
                       QByteArrayList{"lexmora", "-style", "fusion", "--webEngineArgs"} +
                           oursThen({"--renderer-process-limit=3", "--lang=de"})};
    // The separator is recognised whatever its case and kept as it was typed; no second one is
    // added.
    QTest::newRow("a separator spelt otherwise")
        << CommandLine{std::nullopt, {"lexmora", "--webengineargs", "--lang=de"}}
        << CommandLine{std::nullopt,
                       QByteArrayList{"lexmora", "--webengineargs"} + oursThen({"--lang=de"})};
    // Once the variable is set, the arguments stay as they are, even those behind a separator.
    QTest::newRow("the variable") << CommandLine{"--disable-gpu --renderer-process-limit=3",
                                                 {"lexmora", "--webEngineArgs", "--lang=de"}}
                                  << CommandLine{ours() +
                                                     " --disable-gpu --renderer-process-limit=3",
                                                 {"lexmora", "--webEngineArgs", "--lang=de"}};
    QTest::newRow("the variable set empty")
        << CommandLine{"", {"lexmora"}} << CommandLine{ours(), {"lexmora"}};
    // Blanks alone count as empty: the result is the flags exactly, with no blanks trailing after
    // them.
    QTest::newRow("the variable set blank")
        << CommandLine{"  ", {"lexmora"}} << CommandLine{ours(), {"lexmora"}};
}

void tst_WebEngineSetup::programFlagsGoBeforeTheUsers() {
    QFETCH(CommandLine, given);
    QFETCH(CommandLine, expected);
    CommandLine const result = WebEngineSetup::withProgramFlags(given);
    // The two members are compared one by one, so a failure tells which of the two places is
    // wrong.
    QCOMPARE(result.variable, expected.variable);
    QCOMPARE(result.arguments, expected.arguments);
}

// The tests work on plain values, so no application object is made.
QTEST_APPLESS_MAIN(tst_WebEngineSetup)
#include "tst_webenginesetup.moc"
