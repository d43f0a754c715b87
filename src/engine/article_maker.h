#pragma once
// The HTML pages of the article views: a word looked up in a group, the
// built-in help pages, the not-found page and the empty page.
//
// Pages are UTF-8 and come as Dictionary::DataRequest objects. A word's page
// is an ArticleRequest that grows while the group's dictionaries answer:
// first the head, then each dictionary's article strictly in group order,
// then the tail, with updated() after every addition and finished() at the
// end; the URL schemes stream it to the web view as it grows.
//
// The page contract between these pages, the style sheets and the article
// view: the script function lxMakeArticleActive( id ) and the script
// variables lxCurrentArticle ("lxfrom-" + the active dictionary's id),
// lxArticleContents (the page's dictionary ids, each followed by a blank)
// and lxAudioLink (set by the articles' sound links); per dictionary the
// span "lxfrom-" + id of class "lxarticle" (with "lxactivearticle" while it
// is the active one), its heading "lxdictname" with "lxfromprefix", an error
// line "lxerrordesc", the empty "lxarticleseparator" span between articles;
// the not-found block "lxnotfound" and the close words "lxstemmedsuggestion"
// (with "lxstemmedsuggestion_head" and "lxstemmedsuggestion_body"). Links
// are "bword://" + word, lxlookup, bres, lxau and qrcx URLs.
//
// GUI thread only. The maker keeps references to the caller's dictionary
// list and groups; every page request copies the dictionaries it uses, so a
// reload never frees a dictionary that a page still reads.

#include <QObject>
#include <QString>

#include <list>
#include <set>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "engine/instances.h"

class WordFinder;

class ArticleMaker : public QObject {
    Q_OBJECT

public:
    // `displayStyle` names a built-in style ("lingvo"), empty for the default.
    ArticleMaker(std::vector<sptr<Dictionary::Class>> const& dictionaries,
                 Instances::Groups const& groups, QString const& displayStyle);

    // Pages made afterwards use the new style.
    void setDisplayStyle(QString const& displayStyle);

    // The page of `word` (trimmed) in the group with that id, over all
    // dictionaries when no group has it; with Instances::helpGroupId the help
    // page of that title. Never null.
    sptr<Dictionary::DataRequest> makeDefinitionFor(QString const& word, unsigned group) const;

    // A finished page titled "(untitled)" with an empty body.
    sptr<Dictionary::DataRequest> makeEmptyPage() const;

    // A finished page saying that `word` was not found in `group`.
    sptr<Dictionary::DataRequest> makeNotFoundTextFor(QString const& word,
                                                      QString const& group) const;

    // The head of a page up to and including "<body>": the style sheets
    // (built-in, display style, the user's own, read anew every time), the
    // title, the group's flag when `icon` is not empty, and the page script.
    std::string makeHtmlHeader(QString const& word, QString const& icon) const;

    // The not-found sentence as a "lxnotfound" block.
    static std::string makeNotFoundBody(QString const& word, QString const& group);

private:
    std::vector<sptr<Dictionary::Class>> const& dictionaries;
    Instances::Groups const& groups;
    QString displayStyle;
};

// The page of one word in one group, assembled while the dictionaries
// answer: synonyms first (every dictionary's headwords for the word), then
// every dictionary's article on the word and those synonyms, appended
// strictly in group order; when nothing is found, the not-found sentence and
// then the close words of a stemmed search. Made by ArticleMaker.
//
// Lives on the GUI thread. cancel() finishes the page as far as it got.
// Destroying it drops its sub-requests (waiting for their jobs) before the
// dictionaries it holds.
class ArticleRequest : public Dictionary::DataRequest {
    Q_OBJECT

public:
    // The page starts as `header` and the assembly starts at once.
    ArticleRequest(QString const& word, QString const& group,
                   std::vector<sptr<Dictionary::Class>> const& dictionaries,
                   std::string const& header);
    ~ArticleRequest() override;

    void cancel() override;

private slots:
    void altSearchFinished();
    void bodyFinished();
    void stemmedSearchFinished();

private:
    void append(std::string const& text);
    std::string articleWrapper(Dictionary::Class& dictionary, QString const& error);

    QString word;
    QString group;
    std::vector<sptr<Dictionary::Class>> dictionaries;
    std::set<std::wstring> alternates;
    // One call of the stage's slot for the requests finished since the last
    // one; declared before the requests, so that they outlive them.
    Dictionary::FinishedNotifier altSearchesFinished{this, &ArticleRequest::altSearchFinished,
                                                     Qt::AutoConnection};
    Dictionary::FinishedNotifier bodyRequestsFinished{this, &ArticleRequest::bodyFinished,
                                                      Qt::AutoConnection};
    std::list<sptr<Dictionary::WordSearchRequest>> altSearches;
    bool altsDone = false;
    bool bodyDone = false;
    // One per dictionary, consumed from the front: the front belongs to the
    // dictionary at dictionaries.size() - bodyRequests.size().
    std::list<sptr<Dictionary::DataRequest>> bodyRequests;
    bool foundAnyDefinitions = false;
    bool closePrevSpan = false;
    sptr<WordFinder> stemmedWordFinder;
};
