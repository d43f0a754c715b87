// Looking words up in the running program over dictionaries of every local
// kind: Debian's StarDict and dictd dictionaries, a small DSL dictionary
// with a picture and a sound written by the test, and the Hunspell
// dictionary of American English. A typed word shows its ranked words and a
// page with the articles of every format and the picture drawn; the
// pronounce key plays the article's sound through the configured player; a
// link in an article shows the linked word; a misspelt word shows the
// spelling suggestions; a second start takes every index as it is.

#include "fixtures.h"

#include "config/config.h"

using namespace EndToEnd;

namespace {

char const stardictFolder[] = "/usr/share/stardict/dic";
char const littreIfo[] = "/usr/share/stardict/dic/XMLittre.ifo";
char const dictdFolder[] = "/usr/share/dictd";
char const hunspellFolder[] = "/usr/share/hunspell";

// The picture's colour, which nothing else in the window has.
QColor const pictureColour(255, 0, 255);

// A tenth of a second of silence as 8 kHz, 8-bit mono WAV.
QByteArray soundBytes() {
    auto bytes = [](quint32 v, int size) {
        QByteArray result;
        for (int i = 0; i < size; ++i, v >>= 8)
            result += char(v & 0xff);
        return result;
    };
    auto le32 = [&](quint32 v) { return bytes(v, 4); };
    auto le16 = [&](quint32 v) { return bytes(v, 2); };
    QByteArray const samples(800, char(0x80));
    return "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
           le32(8000) + le32(8000) + le16(1) + le16(8) + "data" + le32(samples.size()) + samples;
}

// The DSL dictionary of the test, in UTF-8 with its byte-order mark.
QByteArray dslBytes() {
    return "\xEF\xBB\xBF" + QString("#NAME \"Lexmora Pictures\"\n"
                                    "#INDEX_LANGUAGE \"English\"\n"
                                    "#CONTENTS_LANGUAGE \"English\"\n"
                                    "\n"
                                    "table\n"
                                    "\t[m1][s]table.png[/s][/m]\n"
                                    "\t[m1]Pictured above; see also [ref]tableau[/ref].[/m]\n"
                                    "\t[m1]Heard here: [s]table.wav[/s][/m]\n"
                                    "\n"
                                    "tableau\n"
                                    "\t[m1]A scene of people standing still as in a picture.[/m]\n")
                                .toUtf8();
}

// The audio player of the configuration: it keeps a copy of what it is
// given to play.
QByteArray playerScript(QString const& copy) {
    return QString("#!/bin/sh\ncp \"$1\" '%1.part' && mv '%1.part' '%1'\n").arg(copy).toUtf8();
}

int count(QString const& text, QString const& part) {
    return static_cast<int>(text.count(part));
}

} // namespace

class tst_Lookup : public QObject {
    Q_OBJECT

    Home home;
    QTemporaryDir files; // the DSL dictionary and the player
    std::unique_ptr<Program> program;
    QRect picture; // where the picture shows in the window

    QString played() const { return files.filePath("played.wav"); }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void typedWordShowsRankedWordsAndEveryFormat();
    void pronounceKeyPlaysTheArticleSound();
    void linkInAnArticleShowsTheLinkedWord();
    void misspeltWordShowsSpellingSuggestions();
    void secondStartReusesEveryIndex();
};

void tst_Lookup::initTestCase() {
    for (char const* tool : {"xdotool", "import"})
        if (!TestSupport::haveProgram(tool))
            QSKIP(qPrintable(QString("%1 is not installed").arg(tool)));
    if (!QFile::exists(littreIfo))
        QSKIP("stardict-xmlittre is not installed");
    if (!QFile::exists(QString(dictdFolder) + "/gcide.index"))
        QSKIP("dict-gcide is not installed");
    if (!QFile::exists(QString(hunspellFolder) + "/en_US.aff"))
        QSKIP("hunspell-en-us is not installed");
    QVERIFY(home.isValid() && files.isValid());

    QString const dsl = files.filePath("pictures/lexmora.dsl");
    QVERIFY(writeFile(dsl, dslBytes()));
    QVERIFY(writeFile(dsl + ".files/table.png", pictureBytes(pictureColour)));
    QVERIFY(writeFile(dsl + ".files/table.wav", soundBytes()));
    QString const player = files.filePath("player");
    QVERIFY(writeFile(player, playerScript(played())));
    QVERIFY(QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // The configuration a user would have made: the DSL folder first, so
    // that its article heads the page, then the system folders and the
    // Hunspell dictionary; no online sources, popup, hotkeys or release
    // checks.
    home.useForConfiguration();
    Config::Class cfg = quietConfiguration();
    cfg.paths = {{files.filePath("pictures"), true}, {stardictFolder, true}, {dictdFolder, true}};
    cfg.hunspell.dictionariesPath = hunspellFolder;
    cfg.hunspell.enabledDictionaries = {"en_US"};
    cfg.preferences.audioPlaybackProgram = player;
    Config::save(cfg);

    program = std::make_unique<Program>(home);
    QVERIFY2(program->start(), "no main window");
}

void tst_Lookup::cleanupTestCase() {
    program.reset();
}

void tst_Lookup::typedWordShowsRankedWordsAndEveryFormat() {
    QVERIFY(program->type("table"));
    // Down takes the first ranked word into the page once the list has it.
    Program::SavedPage page;
    QVERIFY(waitUntil([&] {
        if (!program->keys({"Down"}))
            return false;
        page = program->savePage();
        if (page.title != "table")
            program->keys({"Up"});
        return page.title == "table";
    }));
    // Every dictionary's article is headed by its name; a dictd database is
    // named by its file.
    auto const from = [](QString const& name) {
        return QString("<span class=\"lxfromprefix\">From </span>%1<").arg(name);
    };
    page = program->savePageWhen([&](Program::SavedPage const& page) {
        return page.html.contains(from("Lexmora Pictures")) &&
               page.html.contains(from("XMLittre")) && page.html.contains(from("gcide")) &&
               page.html.contains(from("wn"));
    });
    QVERIFY2(page.html.contains(from("Lexmora Pictures")), "no DSL article");
    QVERIFY2(page.html.contains(from("XMLittre")), "no StarDict article");
    QVERIFY2(page.html.contains(from("gcide")), "no dictd article");
    QVERIFY2(page.html.contains(from("wn")), "no dictd article of WordNet");
    QVERIFY(page.html.contains("bres://"));
    QVERIFY(page.html.contains("table.png"));
    QVERIFY(page.html.contains("lxau://"));
    QVERIFY(count(page.html, "class=\"lxdictname\"") >= 3);

    // The picture is drawn on the page.
    QImage const shot =
        program->shotWhen(resultPath("table.png"), [](QImage const& image) {
            return areaOf(image, pictureColour).size() == pictureSize;
        });
    picture = areaOf(shot, pictureColour);
    QCOMPARE(picture.size(), pictureSize);

    // The next ranked word extends the typed one.
    QVERIFY(program->keys({"Down"}));
    Program::SavedPage const second = program->savePageWhen([](Program::SavedPage const& page) {
        return !page.title.isEmpty() && page.title.compare("table", Qt::CaseInsensitive) != 0;
    });
    QVERIFY2(second.title.startsWith("table", Qt::CaseInsensitive) &&
                 second.title.compare("table", Qt::CaseInsensitive) != 0,
             qPrintable(second.title));
    QVERIFY(program->keys({"Up", "Up"}));
    QVERIFY(program->keys({"Down"}));
    QCOMPARE(program
                 ->savePageWhen([](Program::SavedPage const& page) {
                     return page.title == "table" && page.html.contains("table.png");
                 })
                 .title,
             QString("table"));
}

void tst_Lookup::pronounceKeyPlaysTheArticleSound() {
    QVERIFY(!picture.isEmpty());
    // The word shown once more from the search line, in one load: the page
    // reached by moving quickly through the list may not know its sound.
    QVERIFY(program->keys({"Escape"}));
    QVERIFY(program->type("table"));
    QVERIFY(program->keys({"Return"}));
    program->shotWhen(resultPath("before-sound.png"),
                      [&](QImage const& image) { return areaOf(image, pictureColour) == picture; });
    // A press fetches the sound from the dictionaries and then starts the
    // player on it; a press before that is done starts the fetch anew, so a
    // person pressing again and again on a busy machine may never hear it.
    // The key is pressed again only after a long while, in case the first
    // press came before the page knew its sound.
    QVERIFY(waitUntil([&] {
        return program->keys({"alt+s"}) && waitUntil([&] { return QFile::exists(played()); }, step);
    }));
    QCOMPARE(fileBytes(played()), soundBytes());
}

void tst_Lookup::linkInAnArticleShowsTheLinkedWord() {
    QVERIFY(!picture.isEmpty());
    // The link of the DSL article is the first blue text below its picture.
    QImage const shot = program->shotWhen(resultPath("before-link.png"), [&](QImage const& image) {
        return areaOf(image, pictureColour) == picture;
    });
    std::optional<QPoint> const link =
        firstLinkPixel(shot, QRect(picture.left(), picture.bottom() + 1, shot.width(), 100));
    QVERIFY2(link, "no link below the picture");
    QVERIFY(program->clickAt(*link));
    Program::SavedPage const page = program->savePageWhen([](Program::SavedPage const& page) {
        return page.title == "tableau" && page.html.contains("standing still");
    });
    QCOMPARE(page.title, QString("tableau"));
    QVERIFY(page.html.contains("standing still"));
    program->shotDrawn(resultPath("tableau.png"));
}

void tst_Lookup::misspeltWordShowsSpellingSuggestions() {
    QVERIFY(program->keys({"Escape"}));
    QVERIFY(program->type("tabel"));
    QVERIFY(program->keys({"Return"}));
    Program::SavedPage const page = program->savePageWhen([](Program::SavedPage const& page) {
        return page.title == "tabel" && page.html.contains("lxspellsuggestion");
    });
    QCOMPARE(page.title, QString("tabel"));
    QVERIFY(page.html.contains("Spelling suggestions: "));
    QVERIFY(page.html.contains("bword://table\""));
    program->shotDrawn(resultPath("tabel.png"));
}

void tst_Lookup::secondStartReusesEveryIndex() {
    QVERIFY(program->quit());
    FileTimes const indexes = fileTimes(home.indexDir());
    QVERIFY(!indexes.isEmpty());

    program = std::make_unique<Program>(home);
    QVERIFY2(program->start(), "no main window");
    QVERIFY2(!program->loadingDialogShown(), "the loading dialog showed with every index fresh");
    QVERIFY(program->quit());
    QCOMPARE(fileTimes(home.indexDir()), indexes);
}

QTEST_MAIN(tst_Lookup)
#include "tst_lookup.moc"
