// The script a page carries for each playable sound, the encoding that keeps
// a dictionary's sound address inert inside it, and the script's behaviour
// on a page (run with Node.js when it is installed).

#include "dictionary/audiolink.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The ids become the ends of JavaScript function names, so they must hold only characters allowed
// there. Two different ones stand for two dictionaries on one page.
std::string const idA = "aa3a791e273bce9cf4a2a7caa9028b36";
std::string const idB = "d41d8cd98f00b204e9800998ecf8427e";

// addAudioLink puts its first argument into the script as it is, so the address is encoded first
// and the quotes are added around the result.
std::string soundLink(std::string const& address, std::string const& dictionaryId) {
    return addAudioLink("\"" + encodeSoundAddress(address) + "\"", dictionaryId);
}

// The script's body without its tags.
std::string scriptBody(std::string const& html) {
    std::string const open = "<script language=\"JavaScript\">";
    std::string const close = "</script>";
    // The size test comes before the last comparison, so the subtraction in it cannot wrap around
    // on short input. Text without both tags gives an empty body.
    if (html.compare(0, open.size(), open) != 0 || html.size() < open.size() + close.size() ||
        html.compare(html.size() - close.size(), close.size(), close) != 0)
        return {};
    return html.substr(open.size(), html.size() - open.size() - close.size());
}

// Empty when node is not in the PATH; the tests that run a page skip themselves on that.
QString nodeProgram() {
    return QStandardPaths::findExecutable("node");
}

// Runs the bodies of `scripts` in turn in one global context, then
// `probe`, and returns what Node.js prints.
QString runOnPage(std::vector<std::string> const& scripts, QString const& probe) {
    // One shared context keeps `lxAudioLink` and the activation functions from one script to the
    // next, as a page would. With -e, argv[1] is the first argument after the program: the JSON
    // array of scripts, followed by the probe.
    QString program = "const vm = require('vm'); const page = vm.createContext({}); "
                      "const scripts = JSON.parse(process.argv[1]); "
                      "for (const s of scripts) vm.runInContext(s, page); "
                      "console.log(vm.runInContext(process.argv[2], page));";
    QStringList quoted;
    for (std::string const& script : scripts) {
        QString body = QString::fromStdString(scriptBody(script));
        // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
        // added for the quotes would be doubled too. Nothing else is escaped, so a body must not
        // contain raw line breaks or other control characters, which JSON strings forbid.
        body.replace('\\', "\\\\").replace('"', "\\\"");
        quoted << '"' + body + '"';
    }
    QProcess process;
    process.start(nodeProgram(), {"-e", program, '[' + quoted.join(',') + ']', probe});
    process.waitForFinished(-1);
    // Error output is appended, so an exception in a script shows up in the failed comparison
    // instead of as an empty result.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(process.readAllStandardError()).trimmed();
}

} // namespace

// The first tests compare generated text and need nothing but the library; the last two run that
// text in Node.js and skip themselves without it.
class TestAudioLink : public QObject {
    Q_OBJECT

private slots:
    void scriptTextForPlainAddress();
    void addressesAreEncoded_data();
    void addressesAreEncoded();
    void hostileAddressStaysInsideItsString();
    void firstSoundPlaysUntilAnArticleIsActivated();
    void hostileAddressDoesNothingOnThePage();
};

void TestAudioLink::scriptTextForPlainAddress() {
    // The address appears twice: in a double-quoted string that is used only while no sound is
    // set, and again inside the apostrophes of the eval. Both kinds of quote therefore have to
    // stay out of it. The typeof test keeps the function that a dictionary's first sound defined.
    QCOMPARE(addAudioLink("\"lxau://" + idA + "/hello.wav\"", idA),
             "<script language=\"JavaScript\">var lxAudioLink; if ( !lxAudioLink ) "
             "lxAudioLink=\"lxau://" +
                 idA + "/hello.wav\"; if ( typeof lxActivateAudioLink_" + idA +
                 " != 'function' ) {eval( 'function lxActivateAudioLink_" + idA +
                 "() {lxAudioLink=\"lxau://" + idA + "/hello.wav\"; }' ); }</script>");
    // This address has nothing to encode, so both ways of building the script give the same text.
    QCOMPARE(soundLink("lxau://" + idA + "/hello.wav", idA),
             addAudioLink("\"lxau://" + idA + "/hello.wav\"", idA));
}

void TestAudioLink::addressesAreEncoded_data() {
    QTest::addColumn<std::string>("address");
    QTest::addColumn<std::string>("encoded");
    QTest::newRow("plain address unchanged") << std::string("lxau://search/Hello-world_1.2~x.wav")
                                             << std::string("lxau://search/Hello-world_1.2~x.wav");
    // An existing percent sign is kept; encoding it again would turn %20 into %2520.
    QTest::newRow("already encoded stays")
        << std::string("lxau://search/a%20b.wav") << std::string("lxau://search/a%20b.wav");
    QTest::newRow("blank") << std::string("a b.wav") << std::string("a%20b.wav");
    QTest::newRow("quotes and apostrophe")
        << std::string("\"it's\"") << std::string("%22it%27s%22");
    QTest::newRow("backslash, angle brackets, line breaks")
        << std::string("\\<>\r\n") << std::string("%5C%3C%3E%0D%0A");
    // The letter is U+0434, two bytes in UTF-8, and each becomes its own escape: D0 B4 gives
    // %D0%B4.
    QTest::newRow("UTF-8 byte by byte") << std::string("\xd0\xb4.ogg") << std::string("%D0%B4.ogg");
    QTest::newRow("query and fragment marks")
        << std::string("a?b=c&d#e") << std::string("a%3Fb%3Dc%26d%23e");
}

void TestAudioLink::addressesAreEncoded() {
    QFETCH(std::string, address);
    QFETCH(std::string, encoded);
    QCOMPARE(encodeSoundAddress(address), encoded);
}

void TestAudioLink::hostileAddressStaysInsideItsString() {
    // Closes the string, closes the script element and opens another, and ends in a backslash that
    // would escape the closing quote.
    std::string const hostile = "x\"; alert('a'); \"</script><script>alert(\"b\")</script>\\";
    std::string const html = soundLink("lxau://" + idA + "/" + hostile, idA);
    std::string const url = "\"lxau://" + idA + "/" + encodeSoundAddress(hostile) + "\"";
    QCOMPARE(html, addAudioLink(url, idA));
    // The only quotes, apostrophes, angle brackets and backslashes are the
    // script's own.
    std::string const plain = addAudioLink("\"lxau://" + idA + "/x\"", idA);
    // A character that got through unencoded would raise its count above that of the script made
    // for the harmless address "x".
    for (char c : std::string("\"'<>\\"))
        QCOMPARE(std::count(html.begin(), html.end(), c),
                 std::count(plain.begin(), plain.end(), c));
    // The first closing tag found is the one that ends the text; "</script>" has 9 characters.
    QCOMPARE(html.find("</script>"), html.size() - 9);
}

// Two sounds of dictionary A, then one of B: A's first plays; activating B
// plays B's; activating A plays A's first again.
void TestAudioLink::firstSoundPlaysUntilAnArticleIsActivated() {
    // The order matters: the first script sets `lxAudioLink`, and the later ones find it set and
    // leave it alone.
    std::vector<std::string> const page{soundLink("lxau://" + idA + "/one.wav", idA),
                                        soundLink("lxau://" + idA + "/two.wav", idA),
                                        soundLink("lxau://" + idB + "/three.wav", idB)};
    if (nodeProgram().isEmpty())
        QSKIP("Node.js (the nodejs package) is not installed");
    QCOMPARE(runOnPage(page, "lxAudioLink"), QString::fromStdString("lxau://" + idA + "/one.wav"));
    QCOMPARE(
        runOnPage(page, QString::fromStdString("lxActivateAudioLink_" + idB + "(); lxAudioLink")),
        QString::fromStdString("lxau://" + idB + "/three.wav"));
    // A's function was defined by its first script and not replaced by the second, so it restores
    // one.wav and not two.wav.
    QCOMPARE(runOnPage(page, QString::fromStdString("lxActivateAudioLink_" + idB +
                                                    "(); lxActivateAudioLink_" + idA +
                                                    "(); lxAudioLink")),
             QString::fromStdString("lxau://" + idA + "/one.wav"));
}

void TestAudioLink::hostileAddressDoesNothingOnThePage() {
    // The first part would break out of the double-quoted string, the second out of the
    // apostrophes around the eval text.
    std::string const hostile = "x\"; globalThis.owned=1; \"'; globalThis.owned=2; '\\";
    std::vector<std::string> const page{soundLink("lxau://" + idA + "/" + hostile, idA)};
    if (nodeProgram().isEmpty())
        QSKIP("Node.js (the nodejs package) is not installed");
    // Activation runs first, so the code made by eval is exercised as well. typeof gives
    // "undefined" for a variable that was never set, where reading it directly would throw.
    QCOMPARE(runOnPage(page, QString::fromStdString("lxActivateAudioLink_" + idA +
                                                    "(); typeof owned + ' ' + lxAudioLink")),
             QString::fromStdString("undefined lxau://" + idA + "/" + encodeSoundAddress(hostile)));
}

// No windows are involved, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(TestAudioLink)
#include "tst_audiolink.moc"
