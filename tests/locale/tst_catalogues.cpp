// The program's catalogues: every text of the Russian one translated in a
// form the program can use (the same placeholders, one accelerator, the same
// markup and key sequences, the trailing blank of texts that others are
// appended to); the compiled catalogue in the build's locale folder; the
// language names and the help pages in Russian.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <map>

#include "dictionary/dictionary.h"
#include "engine/article_maker.h"
#include "engine/instances.h"
#include "text/langcoder.h"
#include "text/language.h"

namespace {

struct Message {
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// The messages of a .ts file, in file order.
QList<Message> readCatalogue(QString const& path) {
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"message") {
            Message message{context, {}, {}, false};
            while (xml.readNextStartElement()) {
                if (xml.name() == u"source")
                    message.source = xml.readElementText();
                else if (xml.name() == u"translation") {
                    message.finished = xml.attributes().value("type").isEmpty();
                    message.translation = xml.readElementText();
                } else
                    xml.skipCurrentElement();
            }
            messages.append(message);
        }
    }
    return messages;
}

QString catalogue(QString const& name) {
    return QStringLiteral(LEXMORA_CATALOGUE_SOURCES "/") + name;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

QStringList matches(QRegularExpression const& expression, QString const& text, int group = 0) {
    QStringList found;
    for (auto const& match : expression.globalMatch(text))
        found.append(match.captured(group));
    return found;
}

// "%1", "%LXWORD%": what the program replaces in the text.
QStringList placeholders(QString const& text) {
    static QRegularExpression const expression("%(\\d+|[A-Z0-9]+%)");
    return sorted(matches(expression, text));
}

// The names of the markup's elements, opening and closing.
QStringList elements(QString const& text) {
    static QRegularExpression const expression("<(/?[a-zA-Z0-9]+)");
    return sorted(matches(expression, text, 1));
}

// The letters that a single "&" marks as accelerators ("&&" is a literal &).
int accelerators(QString const& text) {
    return int(QString(text).remove("&&").count('&'));
}

bool isKeySequence(QString const& text) {
    static QRegularExpression const expression(
        "^((Ctrl|Alt|Shift|Meta)\\+)+\\S+$|^(F\\d+|Ins|Del|Esc)$");
    return expression.match(text).hasMatch();
}

} // namespace

class CataloguesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cataloguesFollowTheSources();
    void bothCataloguesHoldTheSameTexts();
    void russianTextIsUsable_data();
    void russianTextIsUsable();
    void welcomeIsTranslatedInOneContext();
    void compiledCatalogueTranslates_data();
    void compiledCatalogueTranslates();
    void languageNamesAreRussian();
    void helpPagesFindEachOther();

private:
    QTemporaryDir home;
    QTranslator russian;
};

void CataloguesTest::initTestCase() {
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(russian.load("ru_RU", LEXMORA_CATALOGUE_BUILD));
    QVERIFY(QCoreApplication::installTranslator(&russian));
}

// A text added to or changed in the sources and not yet in the catalogues
// would show in English in a Russian window.
void CataloguesTest::cataloguesFollowTheSources() {
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start("bash", {QStringLiteral(LEXMORA_SOURCE_ROOT "/tools/update-catalogues.sh"),
                         "--check"});
    QVERIFY(check.waitForFinished(-1));
    QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
             check.readAll().constData());
}

// en_US.ts lists the texts for a translator starting a new language; it
// must not lag behind the Russian one.
void CataloguesTest::bothCataloguesHoldTheSameTexts() {
    auto const texts = [](QString const& name) {
        QStringList keys;
        for (Message const& message : readCatalogue(catalogue(name)))
            keys.append(message.context + '\n' + message.source);
        return keys;
    };
    QStringList const english = texts("en_US.ts");
    QVERIFY(english.size() > 300);
    QCOMPARE(texts("ru_RU.ts"), english);
}

void CataloguesTest::russianTextIsUsable_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::addColumn<bool>("finished");
    for (Message const& message : readCatalogue(catalogue("ru_RU.ts")))
        QTest::addRow("%s: %s", qPrintable(message.context), qPrintable(message.source.left(60)))
            << message.source << message.translation << message.finished;
}

void CataloguesTest::russianTextIsUsable() {
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QFETCH(bool, finished);
    QVERIFY2(finished && !translation.isEmpty(), "not translated");
    QCOMPARE(placeholders(translation), placeholders(source));
    QCOMPARE(elements(translation), elements(source));
    if (!source.contains('<'))
        QCOMPARE(accelerators(translation), accelerators(source));
    if (isKeySequence(source))
        QCOMPARE(translation, source);
    QCOMPARE(translation.endsWith(' '), source.endsWith(' '));
}

// The main window asks for the welcome page by its translated title, which
// the article maker compares with its own translation: one text in one
// context cannot disagree with itself.
void CataloguesTest::welcomeIsTranslatedInOneContext() {
    QStringList contexts;
    for (Message const& message : readCatalogue(catalogue("ru_RU.ts")))
        if (message.source == "Welcome!")
            contexts.append(message.context);
    QCOMPARE(contexts, QStringList{"ArticleMaker"});
}

void CataloguesTest::compiledCatalogueTranslates_data() {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    struct Row {
        char const* name;
        char const* context;
        char const* source;
        char const* expected;
    };
    Row const rows[] = {
        {"welcome", "ArticleMaker", "Welcome!", "Добро пожаловать!"},
        {"loading error", "LoadDictionaries", "Error loading dictionaries",
         "Ошибка загрузки словарей"},
        {"preferences", "Preferences", "Preferences", "Настройки"},
        {"sources", "Sources", "Re&scan now", "&Пересканировать"},
        {"find bar", "ArticleView", "Find:", "Найти:"},
        {"main window", "MainWindow", "Save Article As", "Сохранить статью как"},
        {"language", "Language", "German", "Немецкий"},
        {"untranslated context", "NoSuchContext", "Welcome!", "Welcome!"},
    };
    for (Row const& row : rows)
        QTest::newRow(row.name) << QString::fromUtf8(row.context) << QString::fromUtf8(row.source)
                                << QString::fromUtf8(row.expected);
}

void CataloguesTest::compiledCatalogueTranslates() {
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(source)), expected);
}

// The table of language codes is marked for the catalogue, so that the
// dictionaries' languages show in the interface language.
void CataloguesTest::languageNamesAreRussian() {
    QCOMPARE(Language::localizedNameForId(code2toInt("de")), QString("Немецкий"));
    QCOMPARE(Language::localizedNameForId(code2toInt("ru")), QString("Русский"));
    QCOMPARE(Language::englishNameForId(code2toInt("ru")), QString("Russian"));
}

// The welcome page links to the popup page by its title; in Russian the link
// must name the Russian title, or the page says the word was not found.
void CataloguesTest::helpPagesFindEachOther() {
    std::vector<sptr<Dictionary::Class>> const dictionaries;
    Instances::Groups const groups;
    ArticleMaker const maker(dictionaries, groups, QString());
    auto const page = [&](QString const& title) {
        sptr<Dictionary::DataRequest> const request =
            maker.makeDefinitionFor(title, Instances::helpGroupId);
        return request->isFinished() ? QString::fromUtf8(request->getFullData()) : QString();
    };

    QString const welcome = page(ArticleMaker::tr("Welcome!"));
    QVERIFY(welcome.contains("Добро пожаловать в <b>Lexmora</b>!"));
    QRegularExpressionMatch const link =
        QRegularExpression("<a href=\"([^\":]+)\">").match(welcome);
    QVERIFY(link.hasMatch());
    QCOMPARE(link.captured(1), ArticleMaker::tr("Working with popup"));

    QString const popup = page(link.captured(1));
    QVERIFY(popup.contains("<h3 align=\"center\">Работа со всплывающим окном</h3>"));
    QVERIFY(!popup.contains("<div class=\"lxnotfound\">"));
}

QTEST_GUILESS_MAIN(CataloguesTest)
#include "tst_catalogues.moc"
