#pragma once
// MediaWiki sites as dictionaries, through their action API ("api.php" with
// XML answers). A headword search asks the site for its list of pages from
// the typed word on, one page of 40; an article asks the site's parser for
// the rendered page of the word and of each alternate writing, rewrites the
// page's links into word links, filters the HTML through HtmlSanitizer and
// wraps each page in <div class="mwiki">. Nothing is stored on disk.
//
// Everything here runs on the GUI thread: the requests are fed by replies of
// the network manager given to makeDictionaries, and their timers fire there.
// A cancelled word search finishes no earlier than 200 ms after it was made;
// a cancelled article request finishes at once. Requests copy the address
// they need and may outlive their dictionary; replies are deleted through
// the event loop, never inside their own signals. Progress lines go to the
// standard output. Nothing here throws.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace MediaWiki {

// One dictionary per enabled record of `wikis`, in their order; its id is the
// record's id. Every request is sent through `netMgr`, which must outlive
// the dictionaries. Nothing is indexed, so `initializing` hears nothing.
std::vector<sptr<Dictionary::Class>> makeDictionaries(Dictionary::Initializing& initializing,
                                                      std::vector<Config::MediaWiki> const& wikis,
                                                      QNetworkAccessManager& netMgr);

// The links of one article page from the site at `siteUrl` made into links
// the article view follows: links into the site's index.php become absolute
// links to the site; other links that begin with "/" lose their leading
// folders and so name the page relatively; in relative page names the
// underscores before the first "/", ":", "#" or quote become blanks.
QString rewriteLinks(QString const& articleHtml, QString const& siteUrl);

// The slots of the word-search request, which is private to the module.
class MediaWikiWordSearchRequestSlots : public Dictionary::WordSearchRequest {
    Q_OBJECT

protected slots:
    virtual void downloadFinished() {}
};

// The slots of the article request, which is private to the module.
class MediaWikiDataRequestSlots : public Dictionary::DataRequest {
    Q_OBJECT

protected slots:
    virtual void requestFinished(QNetworkReply*) {}
};

} // namespace MediaWiki
