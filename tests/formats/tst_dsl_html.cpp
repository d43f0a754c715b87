// DSL markup to article HTML: the exact output of every tag, abbreviation
// titles, sound, picture and file links, the links that a page may follow,
// escaping and normalisation.

#include <QtTest>

#include <string>

#include "dictionary/audiolink.h"
#include "formats/dsl.h"

#include "dsl_fixture.h"

using DslFixture::Folder;
using DslFixture::Loaded;
using DslFixture::mini;

namespace {

// At 73 characters it is long enough for its title to keep plain blanks. "noun phrase", with 11,
// gets no-break spaces instead. Shortening this text could move it to the other side of that
// limit.
QString const longValue =
    "literary, as in written texts, old books and poetry rather than in speech";

} // namespace

// One dictionary is loaded once and serves the rows of both tests, which only convert text with it
// and change none of its files.
class TestDslHtml : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void markupBecomesHtml_data();
    void markupBecomesHtml();
    void soundsAreLinkedWhereTheyAre_data();
    void soundsAreLinkedWhereTheyAre();

private:
    // Declared before the dictionary and therefore destroyed after it, since members go in reverse
    // order. The dictionary's files thus outlive it.
    Folder folder;
    sptr<Dictionary::Class> dictionary;
    // Part of the addresses expected for pictures, files and sounds found. The tables write {id}
    // and the tests put this value in.
    std::string id;
};

// Qt Test calls this once before the other slots, their _data slots included. If a check fails
// here, the tests are not run, so they may rely on the dictionary being set.
void TestDslHtml::initTestCase() {
    // The article itself plays no part: the tests pass their own markup to dslToHtml(). What
    // counts is the dictionary's id, its abbreviations and the sound files around it.
    folder.writeDsl("d.dsl", mini("word\n  body\n"));
    folder.writeDsl("d_abrv.dsl",
                    mini("adj.\n  adjective\nn. ph.\n  noun phrase\nlit.\n  " + longValue + "\n"));
    folder.write("here.wav", "RIFF");
    folder.write("d.dsl.files/inside.ogg", "OggS");
    // Lies one level above d.dsl.files, just where "../outside.wav" would lead from there. The
    // file has to exist, or the row about names outside the folders would pass merely because
    // nothing was found.
    folder.write("outside.wav", "RIFF");
    // The name in the archive has capitals while the row asks for "zipped.mp3", which shows that
    // case doesn't matter there.
    QVERIFY(DslFixture::writeZip(folder.path("d.dsl.files.zip"), {{"Zipped.MP3", "ID3"}}));

    Loaded const loaded = folder.load({"d.dsl"});
    QCOMPARE(loaded.dictionaries.size(), size_t(1));
    // Keeps the dictionary alive after the local result of the load is gone.
    dictionary = loaded.dictionaries[0];
    id = dictionary->getId();
    // An empty string means success; otherwise it holds the error, which QCOMPARE then prints.
    QCOMPARE(loaded.dsl().ensureInitDone(), std::string());
}

void TestDslHtml::markupBecomesHtml_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html"); // {id} stands for the dictionary's id

    QString const nbsp = QString(QChar(0xA0));

    QTest::newRow("plain text") << "x"
                                << "<p>x</p>";
    // The line feed stays inside the paragraph it ends. The last line has none, so its paragraph
    // closes right after the text.
    QTest::newRow("two lines") << "first\nsecond"
                               << "<p>first\n</p><p>second</p>";
    QTest::newRow("carriage return stays") << "a\r\nb"
                                           << "<p>a\r\n</p><p>b</p>";
    QTest::newRow("bold") << "[b]x[/b]"
                          << "<p><b class=\"dsl_b\">x</b></p>";
    QTest::newRow("italic") << "[i]x[/i]"
                            << "<p><i class=\"dsl_i\">x</i></p>";
    QTest::newRow("underline") << "[u]x[/u]"
                               << "<p><span class=\"dsl_u\">x</span></p>";
    // The blank inside the tag stays, and another is put before the span, so the output has two.
    QTest::newRow("underline after a blank") << "a[u] x[/u]"
                                             << "<p>a <span class=\"dsl_u\"> x</span></p>";
    QTest::newRow("default colour") << "[c]x[/c]"
                                    << "<p><font color=\"c_default_color\">x</font></p>";
    QTest::newRow("colour") << "[c blue]x[/c]"
                            << "<p><font color=\"blue\">x</font></p>";
    // Blanks between the tag name and the value are skipped; those after the value are passed on.
    QTest::newRow("colour keeps trailing blanks") << "[c  dark red ]x[/c]"
                                                  << "<p><font color=\"dark red \">x</font></p>";
    // Unescaped, the quote would end the color attribute and make onclick an attribute of its own.
    QTest::newRow("colour is escaped") << "[c red\"onclick=x]y[/c]"
                                       << "<p><font color=\"red&quot;onclick=x\">y</font></p>";
    QTest::newRow("optional") << "[*]x[/*]"
                              << "<p><span class=\"dsl_opt\">x</span></p>";
    QTest::newRow("margin") << "[m3]x[/m3]"
                            << "<p><div class=\"dsl_m3\">x</div></p>";
    // A closing [/m] without a digit ends a margin opened with one. The row above shows that [/m3]
    // does so too.
    QTest::newRow("margin zero") << "[m0]x[/m]"
                                 << "<p><div class=\"dsl_m0\">x</div></p>";
    // Without a digit, m is no margin tag and is treated like a name the converter doesn't know.
    // Two letters, as in the next row, fare the same.
    QTest::newRow("lone m") << "[m]x[/m]"
                            << "<p><span class=\"dsl_unknown\">x</span></p>";
    QTest::newRow("mm") << "[mm]x[/mm]"
                        << "<p><span class=\"dsl_unknown\">x</span></p>";
    QTest::newRow("translation") << "[trn]x[/trn]"
                                 << "<p><span class=\"dsl_trn\">x</span></p>";
    QTest::newRow("example") << "[ex]x[/ex]"
                             << "<p><span class=\"dsl_ex\">x</span></p>";
    QTest::newRow("comment") << "[com]x[/com]"
                             << "<p><span class=\"dsl_com\">x</span></p>";
    QTest::newRow("not indexed") << "[!trs]x[/!trs]"
                                 << "<p><span class=\"dsl_trs\">x</span></p>";
    // The combining acute accent follows the letter and stays separate. Text from the article is
    // composed, as the row on normalisation shows, but this pair is not.
    QTest::newRow("stress") << "[']a[/']"
                            << "<p><span class=\"dsl_stress\">a\u0301</span></p>";
    QTest::newRow("language") << "[lang id=1033]x[/lang]"
                              << "<p><span class=\"dsl_lang\">x</span></p>";
    QTest::newRow("subscript") << "H[sub]2[/sub]O"
                               << "<p>H<sub>2</sub>O</p>";
    QTest::newRow("superscript") << "x[sup]2[/sup]"
                                 << "<p>x<sup>2</sup></p>";
    // Inside this tag the digit 1 stands for an e with a combining tilde, again left as two
    // characters.
    QTest::newRow("transcription") << "[t]1[/t]"
                                   << "<p><span class=\"dsl_t\">e\u0303</span></p>";
    QTest::newRow("unknown tag") << "[foo bar]x[/foo]"
                                 << "<p><span class=\"dsl_unknown\">x</span></p>";
    QTest::newRow("tag names are case-sensitive") << "[B]x[/B]"
                                                  << "<p><span class=\"dsl_unknown\">x</span></p>";
    QTest::newRow("nested") << "[m1][b]a[/b] [i]b[/i][/m]"
                            << "<p><div class=\"dsl_m1\"><b class=\"dsl_b\">a</b> <i "
                               "class=\"dsl_i\">b</i></div></p>";
    // HTML elements must nest. Closing b therefore closes the inner i first, and i is opened again
    // for the "y", so both letters keep the italics that the article asked for.
    QTest::newRow("misnested") << "[b][i]x[/b]y[/i]"
                               << "<p><b class=\"dsl_b\"><i class=\"dsl_i\">x</i></b><i "
                                  "class=\"dsl_i\">y</i></p>";

    QTest::newRow("abbreviation") << "[p]adj.[/p]"
                                  << "<p><span class=\"dsl_p\" title=\"adjective\">adj.</span></p>";
    // The blank in the title becomes a no-break space; the one in the visible "n. ph." stays
    // plain.
    QTest::newRow("short abbreviation keeps to one line")
        << "[p]n. ph.[/p]"
        << "<p><span class=\"dsl_p\" title=\"noun" + nbsp + "phrase\">n. ph.</span></p>";
    QTest::newRow("long abbreviation may wrap")
        << "[p]lit.[/p]"
        << "<p><span class=\"dsl_p\" title=\"" + longValue + "\">lit.</span></p>";
    // The abbreviation file has no such entry. The span is still written, but without a title
    // attribute, not with an empty one.
    QTest::newRow("unknown abbreviation") << "[p]pl.[/p]"
                                          << "<p><span class=\"dsl_p\">pl.</span></p>";

    QTest::newRow("reference") << "[ref]some word[/ref]"
                               << "<p><a class=\"dsl_ref\" href=\"lxlookup://localhost/"
                                  "some%20word\">some word</a></p>";
    QTest::newRow("link") << "<<some word>>"
                          << "<p><a class=\"dsl_ref\" href=\"lxlookup://localhost/some%20word\">"
                             "some word</a></p>";
    // Two steps, in this order: percent-encoding for the URL, then escaping for HTML. The # and ?
    // must be encoded, or they would begin a fragment and a query. The & passes the first step and
    // becomes &amp; in the second.
    QTest::newRow("link with characters of URLs")
        << "<<C# & ?x>>"
        << "<p><a class=\"dsl_ref\" href=\"lxlookup://localhost/C%23%20&amp;%20%3Fx\">C# &amp; "
           "?x</a></p>";
    // The address holds the UTF-8 bytes of the word. Five Cyrillic letters of two bytes each make
    // ten percent codes, the first letter being %D1%81.
    QTest::newRow("link to a word of another script")
        << "<<слово>>"
        << "<p><a class=\"dsl_ref\" href=\"lxlookup://localhost/"
           "%D1%81%D0%BB%D0%BE%D0%B2%D0%BE\">слово</a></p>";

    QTest::newRow("web link") << "[url]https://example.org/a?b=1&c=2[/url]"
                              << "<p><a class=\"dsl_url\" href=\"https://example.org/"
                                 "a?b=1&amp;c=2\">https://example.org/a?b=1&amp;c=2</a></p>";
    // The scheme is recognised whatever its case, and the address is written as it stood.
    QTest::newRow("mail link") << "[url]MAILTO:a@example.org[/url]"
                               << "<p><a class=\"dsl_url\" href=\"MAILTO:a@example.org\">"
                                  "MAILTO:a@example.org</a></p>";
    QTest::newRow("ftp link") << "[url]ftp://example.org/f[/url]"
                              << "<p><a class=\"dsl_url\" href=\"ftp://example.org/f\">"
                                 "ftp://example.org/f</a></p>";
    // Only some schemes become links. Otherwise the tag is dropped and its content stays as text,
    // so the reader still sees what the article says.
    QTest::newRow("script link is text") << "[url]javascript:alert(1)[/url]"
                                         << "<p>javascript:alert(1)</p>";
    // URL parsers skip leading blanks and ignore the case of the scheme, so neither may turn this
    // into a link. The blank itself stays in the text.
    QTest::newRow("script link in capitals is text") << "[url] JavaScript:x[/url]"
                                                     << "<p> JavaScript:x</p>";
    QTest::newRow("data link is text") << "[url]data:text/html,<b>[/url]"
                                       << "<p>data:text/html,&lt;b&gt;</p>";
    QTest::newRow("file link is text") << "[url]file:///etc/passwd[/url]"
                                       << "<p>file:///etc/passwd</p>";

    // No such file was written in initTestCase(). The address is made from the name and the
    // ending, without looking for the file, unlike the sound links tested below.
    QTest::newRow("picture") << "[s]pic.png[/s]"
                             << "<p><img src=\"bres://{id}/pic.png\" alt=\"pic.png\"/></p>";
    // One name, two kinds of escaping: percent codes in the address, HTML entities in the
    // alternative text.
    QTest::newRow("picture with a blank and a quote")
        << "[s]my \"pic\".jpg[/s]"
        << "<p><img src=\"bres://{id}/my%20%22pic%22.jpg\" alt=\"my &quot;pic&quot;.jpg\"/></p>";
    QTest::newRow("other file") << "[s]readme.txt[/s]"
                                << "<p><a class=\"dsl_s\" href=\"bres://{id}/readme.txt\">"
                                   "readme.txt</a></p>";

    QTest::newRow("escaping") << "a<b & \"q\" >"
                              << "<p>a&lt;b &amp; &quot;q&quot; &gt;</p>";
    // An e and a combining acute accent become the single character U+00E9.
    QTest::newRow("normalised to composed form") << "e\u0301"
                                                 << "<p>\u00E9</p>";
    QTest::newRow("escaped brackets") << "\\[x\\]"
                                      << "<p>[x]</p>";
    QTest::newRow("no-break space") << "a\\ b"
                                    << "<p>a" + nbsp + "b</p>";
    QTest::newRow("empty") << ""
                           << "<p></p>";
}

void TestDslHtml::markupBecomesHtml() {
    QFETCH(QString, text);
    QFETCH(QString, html);

    // Keeps whatever the conversion writes to stderr out of the test's own output. The captured
    // text is not examined.
    TestSupport::OutputCapture quiet(stderr);
    // A cast to a reference throws when the type is wrong, so no check for null is needed.
    auto& dsl = dynamic_cast<Dsl::DslDictionary&>(*dictionary);
    QCOMPARE(QString::fromStdString(dsl.dslToHtml(text.toStdWString())),
             QString(html).replace("{id}", QString::fromStdString(id)));
}

// The host part tells the two outcomes apart: the dictionary's id when the sound is found in one
// of its places, "search" when it is not.
void TestDslHtml::soundsAreLinkedWhereTheyAre_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address"); // {id} stands for the dictionary's id

    QTest::newRow("next to the data file") << "here.wav"
                                           << "lxau://{id}/here.wav";
    QTest::newRow("in the files folder") << "inside.ogg"
                                         << "lxau://{id}/inside.ogg";
    QTest::newRow("in the archive, another case") << "zipped.mp3"
                                                  << "lxau://{id}/zipped.mp3";
    QTest::newRow("nowhere") << "absent.wav"
                             << "lxau://search/absent.wav";
    // The file exists, but the name leads out of the files folder, so it is treated as not found
    // and the name is passed on unchanged.
    QTest::newRow("outside the folders") << "../outside.wav"
                                         << "lxau://search/../outside.wav";
    // The folder's path is known here because initTestCase() has already run. It is expected
    // unencoded, which holds as long as it has no characters that need percent codes.
    QTest::newRow("absolute name")
        << QString(folder.path("here.wav")) << "lxau://search/" + folder.path("here.wav");
    // Both kinds of quote are encoded, so the address can stand between quotes in the page without
    // ending them early.
    QTest::newRow("quotes and blanks") << "it's \"x\".wav"
                                       << "lxau://search/it%27s%20%22x%22.wav";
}

void TestDslHtml::soundsAreLinkedWhereTheyAre() {
    QFETCH(QString, name);
    QFETCH(QString, address);

    auto& dsl = dynamic_cast<Dsl::DslDictionary&>(*dictionary);
    // The quotes belong to the value: addAudioLink() and the href attribute below both take the
    // address already quoted.
    std::string const link =
        "\"" + QString(address).replace("{id}", QString::fromStdString(id)).toStdString() + "\"";
    // Built with the same addAudioLink() that the product offers, so this test covers the address
    // and the place of the script, not the script's own wording.
    std::string const expected =
        "<p>" + addAudioLink(link, id) + "<span class=\"dsl_s_wav\"><a href=" + link +
        "><img src=\"qrcx://localhost/icons/playsound.png\" border=\"0\" align=\"absmiddle\" "
        "alt=\"Play\"/></a></span></p>";
    QCOMPARE(dsl.dslToHtml(("[s]" + name + "[/s]").toStdWString()), expected);
}

QTEST_GUILESS_MAIN(TestDslHtml)
#include "tst_dsl_html.moc"
