// The configuration file, "config" in the per-user folder.
//
// UTF-8 XML without declaration; root element "config"; one space of
// indentation per level; an element with text on one line, an element
// without children in the empty form ("<paths/>"), an empty string as a
// start tag followed by its end tag. Values: booleans "1"/"0", numbers in
// decimal, the zoom factor with at most six significant digits, byte arrays
// in Base64, date-times in ISO 8601 to the second (empty when null), hot keys
// in the portable key-sequence text of HotKey::toKeySequence ("Ctrl+F11,
// Ctrl+F11"; a one-stroke key with modifiers as "Ctrl+X, Ctrl+").
//
// Children of "config", in this order:
//   paths                 "path" children: recursive="1|0", text = folder
//   sounddirs             "sounddir" children: name="...", text = folder
//   dictionaryOrder       group form
//   inactiveDictionaries  group form
//   groups nextId="N"     "group" children in group form
//   hunspell dictionariesPath="..."   "enabled" children: text = dictionary id
//   transliteration       enableRussianTransliteration, enableGermanTransliteration,
//                         romaji (enable, enableHepburn, enableNihonShiki,
//                         enableKunreiShiki, enableHiragana, enableKatakana)
//   mediawikis            empty "mediawiki" children: id, name, url, enabled
//   websites              empty "website" children: id, name, url, enabled
//   preferences           interfaceLanguage, displayStyle, newTabsOpenAfterCurrentOne,
//                         newTabsOpenInBackground, enableTrayIcon, startToTray,
//                         closeToTray, autoStart, zoomFactor, enableMainWindowHotkey,
//                         mainWindowHotkey, enableClipboardHotkey, clipboardHotkey,
//                         enableScanPopup, startWithScanPopupOn,
//                         enableScanPopupModifiers, scanPopupModifiers,
//                         scanPopupAltMode, scanPopupAltModeSecs, pronounceOnLoadMain,
//                         pronounceOnLoadPopup, audioPlaybackProgram,
//                         proxyserver enabled="1|0" (type, host, port, user, password),
//                         checkForNewReleases
//   lastMainGroupId, lastPopupGroupId
//   lastPopupWidth, lastPopupHeight   only when both sides are 0 or more
//   mainWindowState, mainWindowGeometry, timeForNewReleaseCheck, skippedRelease
//
// Group form: attributes id, name and (when not empty) icon; one "dictionary"
// child per reference, name="..." and text = the dictionary id.
//
// The proxy password is written empty: it lives in the keychain. A password
// found in an older file is taken, and moves to the keychain at the next save.

#include "config/config.h"
#include "config/config_details.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdio>
#include <limits>

namespace Config {

namespace {

// A configuration is a few kilobytes; anything this large is not one, and is
// refused before it is read into memory.
constexpr qint64 maxFileSize = 8 * 1024 * 1024;

// The tree is a few levels deep; the document parser slows down with the
// square of the depth, so deeper documents are refused first.
constexpr int maxDepth = 64;

QString const programDirPlaceholder = QStringLiteral("%PROGRAMDIR%");

// ---- Writing

// XML cannot hold most control characters, lone surrogates or U+FFFE and
// U+FFFF; a value carrying one (a name taken from a dictionary, say) would
// otherwise give a file that the next start-up refuses. They are dropped.
QString xmlCharactersOnly(QString const& text) {
    auto allowed = [](char32_t c) {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
               (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    };
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar const c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            result.append(c);
            result.append(text[++i]);
        } else if (!c.isSurrogate() && allowed(c.unicode())) {
            result.append(c);
        }
    }
    return result;
}

QString flagText(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

class Writer {
public:
    explicit Writer(QByteArray* out)
        : xml(out) {
        xml.setAutoFormatting(true);
        xml.setAutoFormattingIndent(1);
    }

    bool failed() const { return xml.hasError(); }

    void start(QString const& name) { xml.writeStartElement(name); }
    void end() { xml.writeEndElement(); }
    void attribute(QString const& name, QString const& value) {
        xml.writeAttribute(name, xmlCharactersOnly(value));
    }

    void characters(QString const& value) { writeText(xmlCharactersOnly(value)); }

    void text(QString const& name, QString const& value) {
        xml.writeStartElement(name);
        writeText(xmlCharactersOnly(value));
        xml.writeEndElement();
    }
    void flag(QString const& name, bool value) { text(name, flagText(value)); }
    template <class Number>
    void number(QString const& name, Number value) {
        text(name, QString::number(value));
    }

    void finish() { xml.writeEndDocument(); }

private:
    // A reader takes a carriage return in text for a line break and gives a
    // line feed; written as a character reference it reads back as itself.
    void writeText(QString const& text) {
        qsizetype start = 0;
        for (qsizetype cr; (cr = text.indexOf(QLatin1Char('\r'), start)) >= 0; start = cr + 1) {
            xml.writeCharacters(text.sliced(start, cr - start));
            xml.writeEntityReference(QStringLiteral("#13"));
        }
        xml.writeCharacters(text.sliced(start));
    }

    QXmlStreamWriter xml;
};

void saveGroup(Group const& group, Writer& w) {
    w.attribute(QStringLiteral("id"), QString::number(group.id));
    w.attribute(QStringLiteral("name"), group.name);
    if (!group.icon.isEmpty())
        w.attribute(QStringLiteral("icon"), group.icon);
    for (DictionaryRef const& ref : group.dictionaries) {
        w.start(QStringLiteral("dictionary"));
        w.attribute(QStringLiteral("name"), ref.name);
        w.characters(ref.id);
        w.end();
    }
}

void writeGroup(QString const& element, Group const& group, Writer& w) {
    w.start(element);
    saveGroup(group, w);
    w.end();
}

void writeOnlineSource(QString const& element, QString const& id, QString const& name,
                       QString const& url, bool enabled, Writer& w) {
    w.start(element);
    w.attribute(QStringLiteral("id"), id);
    w.attribute(QStringLiteral("name"), name);
    w.attribute(QStringLiteral("url"), url);
    w.attribute(QStringLiteral("enabled"), flagText(enabled));
    w.end();
}

QString hotKeyText(HotKey const& key) {
    return key.toKeySequence().toString(QKeySequence::PortableText);
}

void writePreferences(Preferences const& p, Writer& w) {
    w.start(QStringLiteral("preferences"));
    w.text(QStringLiteral("interfaceLanguage"), p.interfaceLanguage);
    w.text(QStringLiteral("displayStyle"), p.displayStyle);
    w.flag(QStringLiteral("newTabsOpenAfterCurrentOne"), p.newTabsOpenAfterCurrentOne);
    w.flag(QStringLiteral("newTabsOpenInBackground"), p.newTabsOpenInBackground);
    w.flag(QStringLiteral("enableTrayIcon"), p.enableTrayIcon);
    w.flag(QStringLiteral("startToTray"), p.startToTray);
    w.flag(QStringLiteral("closeToTray"), p.closeToTray);
    w.flag(QStringLiteral("autoStart"), p.autoStart);
    w.text(QStringLiteral("zoomFactor"), QString::number(p.zoomFactor, 'g', 6));
    w.flag(QStringLiteral("enableMainWindowHotkey"), p.enableMainWindowHotkey);
    w.text(QStringLiteral("mainWindowHotkey"), hotKeyText(p.mainWindowHotkey));
    w.flag(QStringLiteral("enableClipboardHotkey"), p.enableClipboardHotkey);
    w.text(QStringLiteral("clipboardHotkey"), hotKeyText(p.clipboardHotkey));
    w.flag(QStringLiteral("enableScanPopup"), p.enableScanPopup);
    w.flag(QStringLiteral("startWithScanPopupOn"), p.startWithScanPopupOn);
    w.flag(QStringLiteral("enableScanPopupModifiers"), p.enableScanPopupModifiers);
    w.number(QStringLiteral("scanPopupModifiers"), p.scanPopupModifiers);
    w.flag(QStringLiteral("scanPopupAltMode"), p.scanPopupAltMode);
    w.number(QStringLiteral("scanPopupAltModeSecs"), p.scanPopupAltModeSecs);
    w.flag(QStringLiteral("pronounceOnLoadMain"), p.pronounceOnLoadMain);
    w.flag(QStringLiteral("pronounceOnLoadPopup"), p.pronounceOnLoadPopup);
    w.text(QStringLiteral("audioPlaybackProgram"), p.audioPlaybackProgram);

    ProxyServer const& proxy = p.proxyServer;
    w.start(QStringLiteral("proxyserver"));
    w.attribute(QStringLiteral("enabled"), flagText(proxy.enabled));
    w.number(QStringLiteral("type"), proxy.type);
    w.text(QStringLiteral("host"), proxy.host);
    w.number(QStringLiteral("port"), proxy.port);
    w.text(QStringLiteral("user"), proxy.user);
    w.text(QStringLiteral("password"), QString());
    w.end();

    w.flag(QStringLiteral("checkForNewReleases"), p.checkForNewReleases);
    w.end();
}

QByteArray serialise(Class const& c) {
    QByteArray out;
    Writer w(&out);
    w.start(QStringLiteral("config"));

    w.start(QStringLiteral("paths"));
    for (Path const& path : c.paths) {
        w.start(QStringLiteral("path"));
        w.attribute(QStringLiteral("recursive"), flagText(path.recursive));
        w.characters(path.path);
        w.end();
    }
    w.end();

    w.start(QStringLiteral("sounddirs"));
    for (SoundDir const& dir : c.sounddirs) {
        w.start(QStringLiteral("sounddir"));
        w.attribute(QStringLiteral("name"), dir.name);
        w.characters(dir.path);
        w.end();
    }
    w.end();

    writeGroup(QStringLiteral("dictionaryOrder"), c.dictionaryOrder, w);
    writeGroup(QStringLiteral("inactiveDictionaries"), c.inactiveDictionaries, w);

    w.start(QStringLiteral("groups"));
    w.attribute(QStringLiteral("nextId"), QString::number(c.groups.nextId));
    for (Group const& group : c.groups)
        writeGroup(QStringLiteral("group"), group, w);
    w.end();

    w.start(QStringLiteral("hunspell"));
    w.attribute(QStringLiteral("dictionariesPath"), c.hunspell.dictionariesPath);
    for (QString const& id : c.hunspell.enabledDictionaries)
        w.text(QStringLiteral("enabled"), id);
    w.end();

    Transliteration const& t = c.transliteration;
    w.start(QStringLiteral("transliteration"));
    w.flag(QStringLiteral("enableRussianTransliteration"), t.enableRussianTransliteration);
    w.flag(QStringLiteral("enableGermanTransliteration"), t.enableGermanTransliteration);
    w.start(QStringLiteral("romaji"));
    w.flag(QStringLiteral("enable"), t.romaji.enable);
    w.flag(QStringLiteral("enableHepburn"), t.romaji.enableHepburn);
    w.flag(QStringLiteral("enableNihonShiki"), t.romaji.enableNihonShiki);
    w.flag(QStringLiteral("enableKunreiShiki"), t.romaji.enableKunreiShiki);
    w.flag(QStringLiteral("enableHiragana"), t.romaji.enableHiragana);
    w.flag(QStringLiteral("enableKatakana"), t.romaji.enableKatakana);
    w.end();
    w.end();

    w.start(QStringLiteral("mediawikis"));
    for (MediaWiki const& m : c.mediawikis)
        writeOnlineSource(QStringLiteral("mediawiki"), m.id, m.name, m.url, m.enabled, w);
    w.end();

    w.start(QStringLiteral("websites"));
    for (WebSite const& s : c.websites)
        writeOnlineSource(QStringLiteral("website"), s.id, s.name, s.url, s.enabled, w);
    w.end();

    writePreferences(c.preferences, w);

    w.number(QStringLiteral("lastMainGroupId"), c.lastMainGroupId);
    w.number(QStringLiteral("lastPopupGroupId"), c.lastPopupGroupId);
    if (c.lastPopupSize.width() >= 0 && c.lastPopupSize.height() >= 0) {
        w.number(QStringLiteral("lastPopupWidth"), c.lastPopupSize.width());
        w.number(QStringLiteral("lastPopupHeight"), c.lastPopupSize.height());
    }
    w.text(QStringLiteral("mainWindowState"), QString::fromLatin1(c.mainWindowState.toBase64()));
    w.text(QStringLiteral("mainWindowGeometry"),
           QString::fromLatin1(c.mainWindowGeometry.toBase64()));
    w.text(QStringLiteral("timeForNewReleaseCheck"),
           c.timeForNewReleaseCheck.isNull() ? QString()
                                             : c.timeForNewReleaseCheck.toString(Qt::ISODate));
    w.text(QStringLiteral("skippedRelease"), c.skippedRelease);

    w.end();
    w.finish();
    if (w.failed())
        throw exCantWriteConfigFile();
    // The formatting writer starts every element, the root included, on a
    // new line; the file starts with the root.
    if (out.startsWith('\n'))
        out.remove(0, 1);
    return out;
}

// ---- Reading

// Every value converts; what does not gives 0, false or empty.
unsigned toUnsigned(QString const& text) {
    return text.toUInt(nullptr, 10);
}

bool isFlagSet(QDomElement const& e) {
    return e.text() == QLatin1String("1");
}

// A flag that only "1" or "0" changes; anything else keeps the value held.
void applyBoolOption(bool& option, QDomNode const& node) {
    QString const text = node.toElement().text();
    if (text == QLatin1String("1"))
        option = true;
    else if (text == QLatin1String("0"))
        option = false;
}

// Every element of that name at any depth below the section, in document order.
std::vector<QDomElement> elementsBelow(QDomElement const& section, QString const& name) {
    QDomNodeList const list = section.elementsByTagName(name);
    std::vector<QDomElement> result;
    result.reserve(size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        result.push_back(list.item(i).toElement());
    return result;
}

Group loadGroup(QDomElement const& e, unsigned* nextId = nullptr) {
    Group group;
    if (e.hasAttribute(QStringLiteral("id")))
        group.id = toUnsigned(e.attribute(QStringLiteral("id")));
    else if (nextId)
        group.id = (*nextId)++;
    group.name = e.attribute(QStringLiteral("name"));
    group.icon = e.attribute(QStringLiteral("icon"));
    for (QDomElement const& d : elementsBelow(e, QStringLiteral("dictionary")))
        group.dictionaries.push_back({d.text(), d.attribute(QStringLiteral("name"))});
    return group;
}

void readGroups(QDomElement const& section, Groups& groups) {
    groups.nextId = toUnsigned(section.attribute(QStringLiteral("nextId"), QStringLiteral("1")));
    for (QDomElement const& e : elementsBelow(section, QStringLiteral("group")))
        groups.push_back(loadGroup(e, &groups.nextId));
    // An id read at or above the counter would be handed out again later.
    for (Group const& group : groups)
        if (group.id >= groups.nextId && group.id < std::numeric_limits<unsigned>::max())
            groups.nextId = group.id + 1;
}

template <class Source>
std::vector<Source> readOnlineSources(QDomElement const& section, QString const& name) {
    std::vector<Source> sources;
    for (QDomElement const& e : elementsBelow(section, name))
        sources.push_back({e.attribute(QStringLiteral("id")), e.attribute(QStringLiteral("name")),
                           e.attribute(QStringLiteral("url")),
                           e.attribute(QStringLiteral("enabled")) == QLatin1String("1")});
    return sources;
}

void readTransliteration(QDomElement const& section, Transliteration& t) {
    applyBoolOption(t.enableRussianTransliteration,
                    section.firstChildElement(QStringLiteral("enableRussianTransliteration")));
    applyBoolOption(t.enableGermanTransliteration,
                    section.firstChildElement(QStringLiteral("enableGermanTransliteration")));
    QDomElement const romaji = section.firstChildElement(QStringLiteral("romaji"));
    if (romaji.isNull())
        return;
    Romaji& r = t.romaji;
    applyBoolOption(r.enable, romaji.firstChildElement(QStringLiteral("enable")));
    applyBoolOption(r.enableHepburn, romaji.firstChildElement(QStringLiteral("enableHepburn")));
    applyBoolOption(r.enableNihonShiki,
                    romaji.firstChildElement(QStringLiteral("enableNihonShiki")));
    applyBoolOption(r.enableKunreiShiki,
                    romaji.firstChildElement(QStringLiteral("enableKunreiShiki")));
    applyBoolOption(r.enableHiragana, romaji.firstChildElement(QStringLiteral("enableHiragana")));
    applyBoolOption(r.enableKatakana, romaji.firstChildElement(QStringLiteral("enableKatakana")));
}

HotKey hotKeyFrom(QString const& text) {
    return HotKey(QKeySequence::fromString(text, QKeySequence::PortableText));
}

// Whether the user has set up a proxy at all, whatever the password: the
// keychain is asked only then, so that start-up never prompts users without
// a proxy, while the password of any proxy set up (an empty host included)
// is kept.
bool isSetUp(ProxyServer const& proxy) {
    ProxyServer const unset;
    return proxy.enabled != unset.enabled || proxy.type != unset.type || proxy.host != unset.host ||
           proxy.port != unset.port || proxy.user != unset.user;
}

void readProxy(QDomElement const& e, ProxyServer& proxy) {
    auto child = [&e](char const* name) { return e.firstChildElement(QLatin1String(name)).text(); };
    proxy.enabled = e.attribute(QStringLiteral("enabled")) == QLatin1String("1");
    proxy.type = int(toUnsigned(child("type")));
    proxy.host = child("host");
    proxy.port = toUnsigned(child("port"));
    proxy.user = child("user");
    proxy.password = child("password");
    // Files written since the password moved to the keychain hold it empty.
    if (proxy.password.isEmpty() && isSetUp(proxy))
        proxy.password = Details::readProxyPassword();
}

void readPreferences(QDomElement const& section, Preferences& p) {
    auto child = [&section](char const* name) {
        return section.firstChildElement(QLatin1String(name));
    };
    p.interfaceLanguage = child("interfaceLanguage").text();
    p.displayStyle = child("displayStyle").text();
    p.newTabsOpenAfterCurrentOne = isFlagSet(child("newTabsOpenAfterCurrentOne"));
    p.newTabsOpenInBackground = isFlagSet(child("newTabsOpenInBackground"));
    p.enableTrayIcon = isFlagSet(child("enableTrayIcon"));
    p.startToTray = isFlagSet(child("startToTray"));
    p.closeToTray = isFlagSet(child("closeToTray"));
    p.autoStart = isFlagSet(child("autoStart"));
    if (QDomElement const e = child("zoomFactor"); !e.isNull())
        p.zoomFactor = e.text().toDouble();
    applyBoolOption(p.enableMainWindowHotkey, child("enableMainWindowHotkey"));
    if (QDomElement const e = child("mainWindowHotkey"); !e.isNull())
        p.mainWindowHotkey = hotKeyFrom(e.text());
    applyBoolOption(p.enableClipboardHotkey, child("enableClipboardHotkey"));
    if (QDomElement const e = child("clipboardHotkey"); !e.isNull())
        p.clipboardHotkey = hotKeyFrom(e.text());
    p.enableScanPopup = isFlagSet(child("enableScanPopup"));
    p.startWithScanPopupOn = isFlagSet(child("startWithScanPopupOn"));
    p.enableScanPopupModifiers = isFlagSet(child("enableScanPopupModifiers"));
    p.scanPopupModifiers = toUnsigned(child("scanPopupModifiers").text());
    p.scanPopupAltMode = isFlagSet(child("scanPopupAltMode"));
    if (QDomElement const e = child("scanPopupAltModeSecs"); !e.isNull())
        p.scanPopupAltModeSecs = toUnsigned(e.text());
    p.pronounceOnLoadMain = isFlagSet(child("pronounceOnLoadMain"));
    p.pronounceOnLoadPopup = isFlagSet(child("pronounceOnLoadPopup"));
    QDomElement const audio = child("audioPlaybackProgram");
    p.audioPlaybackProgram = audio.isNull() ? QStringLiteral("mplayer") : audio.text();
    if (QDomElement const e = child("proxyserver"); !e.isNull())
        readProxy(e, p.proxyServer);
    if (QDomElement const e = child("checkForNewReleases"); !e.isNull())
        p.checkForNewReleases = isFlagSet(e);
}

// Fills a default record from the root element; a null root leaves every
// key absent.
Class readRecord(QDomElement const& root) {
    Class c;
    auto section = [&root](char const* name) {
        return root.firstChildElement(QLatin1String(name));
    };

    if (QDomElement const e = section("paths"); !e.isNull())
        for (QDomElement const& p : elementsBelow(e, QStringLiteral("path")))
            c.paths.push_back(
                {p.text(), p.attribute(QStringLiteral("recursive")) == QLatin1String("1")});
    if (QDomElement const e = section("sounddirs"); !e.isNull())
        for (QDomElement const& d : elementsBelow(e, QStringLiteral("sounddir")))
            c.sounddirs.push_back({d.text(), d.attribute(QStringLiteral("name"))});
    if (QDomElement const e = section("dictionaryOrder"); !e.isNull())
        c.dictionaryOrder = loadGroup(e);
    if (QDomElement const e = section("inactiveDictionaries"); !e.isNull())
        c.inactiveDictionaries = loadGroup(e);
    if (QDomElement const e = section("groups"); !e.isNull())
        readGroups(e, c.groups);
    if (QDomElement const e = section("hunspell"); !e.isNull()) {
        c.hunspell.dictionariesPath = e.attribute(QStringLiteral("dictionariesPath"));
        for (QDomElement const& d : elementsBelow(e, QStringLiteral("enabled")))
            c.hunspell.enabledDictionaries.push_back(d.text());
    }
    if (QDomElement const e = section("transliteration"); !e.isNull())
        readTransliteration(e, c.transliteration);

    QDomElement const mediawikis = section("mediawikis");
    c.mediawikis = mediawikis.isNull()
                       ? Details::makeDefaultMediaWikis(false)
                       : readOnlineSources<MediaWiki>(mediawikis, QStringLiteral("mediawiki"));
    QDomElement const websites = section("websites");
    c.websites = websites.isNull()
                     ? Details::makeDefaultWebSites()
                     : readOnlineSources<WebSite>(websites, QStringLiteral("website"));

    if (QDomElement const e = section("preferences"); !e.isNull())
        readPreferences(e, c.preferences);

    c.lastMainGroupId = toUnsigned(section("lastMainGroupId").text());
    c.lastPopupGroupId = toUnsigned(section("lastPopupGroupId").text());
    QDomElement const width = section("lastPopupWidth");
    QDomElement const height = section("lastPopupHeight");
    if (!width.isNull() && !height.isNull())
        c.lastPopupSize = QSize(int(toUnsigned(width.text())), int(toUnsigned(height.text())));
    if (QDomElement const e = section("mainWindowState"); !e.isNull())
        c.mainWindowState = QByteArray::fromBase64(e.text().toLatin1());
    if (QDomElement const e = section("mainWindowGeometry"); !e.isNull())
        c.mainWindowGeometry = QByteArray::fromBase64(e.text().toLatin1());
    if (QDomElement const e = section("timeForNewReleaseCheck"); !e.isNull())
        c.timeForNewReleaseCheck = QDateTime::fromString(e.text(), Qt::ISODate);
    c.skippedRelease = section("skippedRelease").text();
    return c;
}

[[noreturn]] void reportMalformed(QString const& message, qint64 line, qint64 column) {
    std::printf("Error: %s at %d,%d\n", message.toLocal8Bit().constData(), int(line), int(column));
    std::fflush(stdout);
    throw exMalformedConfigFile();
}

// Refuses documents nested deeper than any configuration is.
void checkDepth(QByteArray const& bytes) {
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        QXmlStreamReader::TokenType const token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            reportMalformed(QStringLiteral("elements nested too deeply"), reader.lineNumber(),
                            reader.columnNumber());
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
}

QString xmlEscaped(QString const& text) {
    QString result = text.toHtmlEscaped(); // & < > "
    result.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return result;
}

// Reads one configuration or preset file. With a program folder given, every
// "%PROGRAMDIR%" in the file's bytes becomes that folder's path, escaped for
// XML so that any path gives a well-formed document.
Class readFile(QString const& fileName, QString const* programDir) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        throw exCantReadConfigFile();
    QByteArray bytes = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxFileSize)
        throw exCantReadConfigFile();
    file.close();

    if (programDir)
        bytes.replace(programDirPlaceholder.toLatin1(), xmlEscaped(*programDir).toUtf8());

    checkDepth(bytes);
    QDomDocument dom;
    QString message;
    int line = 0;
    int column = 0;
    if (!dom.setContent(bytes, false, &message, &line, &column))
        reportMalformed(message, line, column);
    return readRecord(dom.firstChildElement(QStringLiteral("config")));
}

Class firstRunRecord(Details::FirstRunProbes const& probes, QString const& programDataDir) {
    auto isFolder = [](QString const& path) { return QFileInfo(path).isDir(); };
    Class c;
    if (isFolder(probes.stardictDir))
        c.paths.push_back({probes.stardictDir, true});
    if (isFolder(probes.dictdDir))
        c.paths.push_back({probes.dictdDir, true});
    if (isFolder(probes.soundDir))
        c.sounddirs.push_back({probes.soundDir, QStringLiteral("WyabdcRealPeopleTTS")});
    if (isFolder(probes.myspellDir))
        c.hunspell.dictionariesPath = probes.myspellDir;
    else if (isFolder(probes.hunspellDir))
        c.hunspell.dictionariesPath = probes.hunspellDir;
    QString const morphology = programDataDir + QStringLiteral("/content/morphology");
    if (isFolder(morphology))
        c.hunspell.dictionariesPath = morphology;
    c.preferences.audioPlaybackProgram = QStringLiteral("mplayer");
    c.mediawikis = Details::makeDefaultMediaWikis(true);
    c.websites = Details::makeDefaultWebSites();
    return c;
}

QString presetFileName(QString const& programDataDir) {
    return programDataDir + QStringLiteral("/content/defconfig");
}

bool existsAt(QString const& path) {
    QFileInfo const info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

void save(Class const& c) {
    QSaveFile file(getConfigFileName());
    if (!file.open(QIODevice::WriteOnly))
        throw exCantWriteConfigFile();
    // Owner only, before any byte is written and whatever the old file's mode.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw exCantWriteConfigFile();
    QByteArray const bytes = serialise(c);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw exCantWriteConfigFile();
    if (isSetUp(c.preferences.proxyServer))
        Details::storeProxyPassword(c.preferences.proxyServer.password);
}

Class load() {
    return Details::load(Details::systemProbes(), getProgramDataDir());
}

QString getConfigFileToRead() {
    return Details::configFileToRead(getProgramDataDir());
}

QString Details::configFileToRead(QString const& programDataDir) {
    QString const configName = getConfigFileName();
    if (existsAt(configName))
        return configName;
    QString const preset = presetFileName(programDataDir);
    return existsAt(preset) ? preset : configName;
}

Class Details::load(FirstRunProbes const& probes, QString const& programDataDir) {
    QString const configName = getConfigFileName();
    if (existsAt(configName))
        return readFile(configName, nullptr);

    QString const preset = presetFileName(programDataDir);
    if (existsAt(preset))
        return readFile(preset, &programDataDir);

    Class c = firstRunRecord(probes, programDataDir);
    save(c);
    return c;
}

} // namespace Config
