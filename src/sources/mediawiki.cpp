#include "sources/mediawiki.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QIcon>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringView>
#include <QTimerEvent>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "dictionary/mutex.h"
#include "sources/htmlsanitizer.h"
#include "text/wstring_qt.h"

namespace MediaWiki {
namespace {

// A word search cancelled earlier than this after it was made finishes only
// when this time is over, so that a word finder that cancels and asks again
// at every key press does not flood the site with queries.
constexpr int cancelDelayMs = 200;

QLatin1String const allPagesQuery("action=query&list=allpages&aplimit=40&format=xml");
QLatin1String const parseQuery("action=parse&prop=text|revid&format=xml&redirects");

// Holds a reply for a request. Releasing the last holder deletes the reply
// through the event loop, which aborts it if it still runs: requests release
// replies inside the slots of the reply's own finished signal, where deleting
// it at once is not allowed. A reply already deleted with its manager is
// left alone.
sptr<QNetworkReply> holdReply(QNetworkReply* reply) {
    return sptr<QNetworkReply>(reply, [guard = QPointer<QNetworkReply>(reply)](QNetworkReply*) {
        if (guard)
            guard->deleteLater();
    });
}

// The address of one api.php query of the site at `site`: the fixed items of
// `fixedQuery`, then the item `name` with the value `word`. The value is
// percent-encoded in full here: QUrlQuery would leave "+" as it is, which the
// site's PHP reads as a blank, and would keep "%" and two hexadecimal digits
// as an encoded character.
QUrl apiAddress(QString const& site, QLatin1String fixedQuery, QLatin1String name,
                std::wstring const& word) {
    QUrl address(site + QLatin1String("/api.php?") + fixedQuery);
    QUrlQuery query(address);
    query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(lx::toQString(word))));
    address.setQuery(query);
    return address;
}

std::string utf8Of(std::wstring const& word) {
    return lx::toQString(word).toUtf8().toStdString();
}

// The text of `pattern` replaced by `replacement` of each match.
template <class Replacement>
QString replaced(QString const& text, QRegularExpression const& pattern,
                 Replacement const& replacement) {
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        QRegularExpressionMatch const match = it.next();
        out += QStringView(text).mid(last, match.capturedStart() - last);
        out += replacement(match);
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

// In every link written exactly as <a href="...", the underscores before the
// first "/", ":", "\"", ">" or "#" of its target become blanks. This is the
// replacement of "<a href=\"([^/:\">#]*)_" by "<a href=\"\1 " repeated until
// nothing changes, done in one pass: repeating it costs a pass over the whole
// page for every underscore of the longest such target.
void blankUnderscores(QString& html) {
    QLatin1String const start("<a href=\"");
    qsizetype at = 0;
    while ((at = html.indexOf(start, at)) >= 0) {
        for (at += start.size(); at < html.size(); ++at) {
            QChar const c = html[at];
            if (c == '/' || c == ':' || c == '"' || c == '>' || c == '#')
                break;
            if (c == '_')
                html[at] = ' ';
        }
    }
}

// Parses an api.php answer; on failure sets the error text of `request` from
// `errorFormat` ("XML parse error: %1 at %2,%3", translated) and returns false.
bool parseAnswer(QByteArray const& body, QDomDocument& document, Dictionary::Request& request,
                 QString const& errorFormat) {
    QString message;
    int line = 0;
    int column = 0;
    if (document.setContent(body, false, &message, &line, &column))
        return true;
    request.setErrorString(errorFormat.arg(message).arg(line).arg(column));
    return false;
}

class MediaWikiWordSearchRequest final : public MediaWikiWordSearchRequestSlots {
public:
    MediaWikiWordSearchRequest(std::wstring const& word, QString const& url,
                               QNetworkAccessManager& netMgr) {
        std::puts("request begin");
        QUrl const address = apiAddress(url, allPagesQuery, QLatin1String("apfrom"), word);
        netReply = holdReply(netMgr.get(QNetworkRequest(address)));
        connect(netReply.get(), &QNetworkReply::finished, this,
                &MediaWikiWordSearchRequest::downloadFinished);
        timerId = startTimer(cancelDelayMs, Qt::PreciseTimer);
    }

    ~MediaWikiWordSearchRequest() override { std::puts("request end"); }

    void cancel() override {
        isCancelling = true;
        netReply.reset();
        if (livedLongEnough)
            finish();
        else
            std::puts("not long enough");
    }

protected:
    void downloadFinished() override {
        if (isCancelling || isFinished())
            return;
        if (netReply->error() != QNetworkReply::NoError) {
            setErrorString(netReply->errorString());
            finish();
            return;
        }
        QDomDocument document;
        if (parseAnswer(netReply->readAll(), document, *this,
                        MediaWikiWordSearchRequestSlots::tr("XML parse error: %1 at %2,%3")))
            addPages(document);
        std::puts("done.");
        finish();
    }

    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timerId) {
            MediaWikiWordSearchRequestSlots::timerEvent(event);
            return;
        }
        killTimer(timerId);
        livedLongEnough = true;
        if (isCancelling)
            finish();
    }

private:
    // Every <p> below /api/query/allpages gives its title, in document order.
    void addPages(QDomDocument const& document) {
        QDomElement const allPages =
            document.firstChildElement("api").firstChildElement("query").firstChildElement(
                "allpages");
        if (allPages.isNull())
            return;
        QDomNodeList const pages = allPages.elementsByTagName("p");
        std::vector<Dictionary::WordMatch> found;
        found.reserve(size_t(pages.size()));
        for (int i = 0; i < pages.size(); ++i)
            found.emplace_back(lx::toWString(pages.item(i).toElement().attribute("title")), 0);
        Mutex::Lock lock(dataMutex);
        matches.insert(matches.end(), found.begin(), found.end());
    }

    sptr<QNetworkReply> netReply;
    bool livedLongEnough = false;
    bool isCancelling = false;
    int timerId = 0;
};

class MediaWikiArticleRequest final : public MediaWikiDataRequestSlots {
public:
    // Listens to every reply of the shared manager before any query is sent;
    // replies of other requests are passed over.
    MediaWikiArticleRequest(QString const& url_, QNetworkAccessManager& netMgr)
        : url(url_) {
        connect(&netMgr, &QNetworkAccessManager::finished, this,
                &MediaWikiArticleRequest::requestFinished);
    }

    void addQuery(QNetworkAccessManager& netMgr, std::wstring const& word) {
        std::printf("Requesting article %s\n", utf8Of(word).c_str());
        QUrl const address = apiAddress(url, parseQuery, QLatin1String("page"), word);
        netReplies.emplace_back(holdReply(netMgr.get(QNetworkRequest(address))), false);
    }

    // The replies still out keep running; the request ignores them.
    void cancel() override { finish(); }

protected:
    // Handles the finished replies at the front of the list, in query order.
    void requestFinished(QNetworkReply* reply) override {
        std::puts("Finished.");
        if (isFinished())
            return;
        auto const entry = std::find_if(netReplies.begin(), netReplies.end(),
                                        [reply](auto const& e) { return e.first.get() == reply; });
        if (entry == netReplies.end())
            return;
        entry->second = true;
        bool appended = false;
        while (!netReplies.empty() && netReplies.front().second) {
            QNetworkReply& front = *netReplies.front().first;
            if (front.error() != QNetworkReply::NoError)
                setErrorString(front.errorString());
            else if (appendArticle(front.readAll()))
                appended = true;
            netReplies.pop_front();
        }
        if (netReplies.empty())
            finish();
        else if (appended)
            update();
    }

private:
    // Appends the page of one parse answer; false when it holds none.
    bool appendArticle(QByteArray const& body) {
        QDomDocument document;
        bool appended = false;
        if (parseAnswer(body, document, *this,
                        MediaWikiDataRequestSlots::tr("XML parse error: %1 at %2,%3"))) {
            QDomElement const parse = document.firstChildElement("api").firstChildElement("parse");
            QDomElement const text = parse.firstChildElement("text");
            if (!parse.isNull() && parse.attribute("revid") != QLatin1String("0") &&
                !text.isNull()) {
                QString const article =
                    HtmlSanitizer::sanitize(rewriteLinks(text.text(), url), QUrl(url + QChar('/')));
                QByteArray const html = article.toUtf8();
                std::printf("Article body after: %s\n", html.constData());
                QByteArray const part = "<div class=\"mwiki\">" + html + "</div>";
                appendData(part.constData(), size_t(part.size()));
                appended = true;
            }
        }
        std::puts("done.");
        return appended;
    }

    // One entry per query in the order sent: the reply and whether it has
    // finished.
    std::list<std::pair<sptr<QNetworkReply>, bool>> netReplies;
    QString url;
};

class MediaWikiDictionary final : public Dictionary::Class {
public:
    MediaWikiDictionary(std::string const& id, std::string const& name_, QString const& url_,
                        QNetworkAccessManager& netMgr_)
        : Dictionary::Class(id, {})
        , name(name_)
        , url(url_)
        , netMgr(netMgr_) {}

    std::string getName() override { return name; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 0; }
    uint32_t getWordCount() override { return 0; }
    QIcon getIcon() override { return QIcon(QStringLiteral(":/icons/icon32_wiki.png")); }

    // The site's page size is asked for whatever `maxResults` says.
    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const& word,
                                                    unsigned long) override {
        return std::make_shared<MediaWikiWordSearchRequest>(word, url, netMgr);
    }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const& word,
                                             std::vector<std::wstring> const& alts) override {
        auto const request = std::make_shared<MediaWikiArticleRequest>(url, netMgr);
        request->addQuery(netMgr, word);
        for (std::wstring const& alt : alts)
            request->addQuery(netMgr, alt);
        return request;
    }

private:
    std::string name;
    QString url;
    QNetworkAccessManager& netMgr;
};

} // namespace

std::vector<sptr<Dictionary::Class>> makeDictionaries(Dictionary::Initializing&,
                                                      std::vector<Config::MediaWiki> const& wikis,
                                                      QNetworkAccessManager& netMgr) {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    for (Config::MediaWiki const& wiki : wikis)
        if (wiki.enabled)
            dictionaries.push_back(std::make_shared<MediaWikiDictionary>(
                wiki.id.toLatin1().toStdString(), wiki.name.toUtf8().toStdString(), wiki.url,
                netMgr));
    return dictionaries;
}

QString rewriteLinks(QString const& articleHtml, QString const& siteUrl) {
    auto const options = QRegularExpression::UseUnicodePropertiesOption;
    static QRegularExpression const scriptLinks(R"(<a\shref="(/(\w*/)*index.php\?))", options);
    static QRegularExpression const siteLinks(R"(<a\shref="/([\w\.]*/)*)", options);
    QString const site = QUrl(siteUrl).toString(QUrl::RemoveUserInfo | QUrl::RemovePath |
                                                QUrl::RemoveQuery | QUrl::RemoveFragment);
    QString html = replaced(articleHtml, scriptLinks, [&](QRegularExpressionMatch const& match) {
        return QLatin1String("<a href=\"") + site + match.captured(1);
    });
    html = replaced(html, siteLinks,
                    [](QRegularExpressionMatch const&) { return QStringLiteral("<a href=\""); });
    blankUnderscores(html);
    return html;
}

} // namespace MediaWiki
