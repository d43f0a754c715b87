/*
 * Builds the HTML pages that show what the dictionaries hold on a word. Help, empty and not-found
 * pages are made whole and returned as instant requests, while a lookup returns an ArticleRequest
 * that grows its page in stages. It sends the header, gathers synonyms from the dictionaries, asks
 * each dictionary for its article with those synonyms, and appends the articles in dictionary
 * order. When none has anything, it looks for close words and offers them as links. The flags
 * altsDone and bodyDone keep a late call from running a stage twice.
 */
#include "engine/article_maker.h"

#include <QFile>

#include <cstdio>

#include "config/config.h"
#include "engine/resources.h"
#include "engine/wordfinder.h"
#include "text/htmlescape.h"
#include "text/wstring_qt.h"

namespace {

std::string utf8(QString const& text) {
    return text.toUtf8().toStdString();
}

// The whole file, or nothing when it cannot be opened.
std::string fileText(QString const& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

// The user's style sheet; nothing when the per-user folder is unusable.
std::string userSheet(QString (*fileName)()) {
    // The path function is passed in uncalled, so that an exError it throws is caught here and the
    // page goes without a user sheet.
    try {
        return fileText(fileName());
    } catch (Config::exError const&) {
        return {};
    }
}

// Moves the active mark to another article and then calls the page function named
// lxActivateAudioLink_ plus the id. It takes the bare dictionary id and adds "lxfrom-" itself,
// while lxCurrentArticle holds the whole element id. The first article's wrapper sets that
// variable.
char const pageScript[] =
    "<script language=\"JavaScript\">"
    "function lxMakeArticleActive( newId ) {"
    "if ( lxCurrentArticle != 'lxfrom-' + newId ) {"
    "document.getElementById( lxCurrentArticle ).className = 'lxarticle';"
    "document.getElementById( 'lxfrom-' + newId ).className = 'lxarticle lxactivearticle';"
    "lxCurrentArticle = 'lxfrom-' + newId; "
    "eval( 'lxActivateAudioLink_' + newId + '();' ); } }"
    "</script>";

char const pageEnd[] = "</body></html>";

sptr<Dictionary::DataRequest> finishedPage(std::string const& html) {
    auto page = std::make_shared<Dictionary::DataRequestInstant>(true);
    page->getData().assign(html.begin(), html.end());
    return page;
}

} // namespace

ArticleMaker::ArticleMaker(std::vector<sptr<Dictionary::Class>> const& dictionaries_,
                           Instances::Groups const& groups_, QString const& displayStyle_)
    : dictionaries(dictionaries_)
    , groups(groups_)
    , displayStyle(displayStyle_) {
    // Comes before any page is made, because makeHtmlHeader reads its style sheets from Qt
    // resource paths (":/...").
    registerEngineResources();
}

void ArticleMaker::setDisplayStyle(QString const& displayStyle_) {
    displayStyle = displayStyle_;
}

// Gives everything up to and including the opening body tag; the caller appends the content and
// pageEnd.
std::string ArticleMaker::makeHtmlHeader(QString const& word, QString const& icon) const {
    std::string result =
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">"
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";

    result += "<style type=\"text/css\" media=\"all\">\n";
    // The order of the sheets counts: among CSS rules of equal weight the later one wins, so the
    // display style can override the common sheet, and the user's sheet both.
    result += fileText(QStringLiteral(":/article-style.css"));
    if (!displayStyle.isEmpty())
        result += fileText(QStringLiteral(":/article-style-st-%1.css").arg(displayStyle));
    result += userSheet(&Config::getUserCssFileName);
    result += "</style>\n";

    result += "<style type=\"text/css\" media=\"print\">\n";
    result += fileText(QStringLiteral(":/article-style-print.css"));
    result += userSheet(&Config::getUserCssPrintFileName);
    result += "</style>\n";

    // Escaped, so that a word such as a<b shows as text and does not open a tag.
    result += "<title>" + Html::escape(utf8(word)) + "</title>";

    if (!icon.isEmpty())
        result += "<link rel=\"icon\" type=\"image/png\" href=\"qrcx://localhost/flags/" +
                  Html::escape(utf8(icon)) + "\" />\n";

    result += pageScript;
    result += "</head><body>";
    return result;
}

std::string ArticleMaker::makeNotFoundBody(QString const& word, QString const& group) {
    // The values are escaped before they go into the message, whose own tags must stay markup.
    QString const escapedWord = QString::fromUtf8(Html::escape(utf8(word)).c_str());
    QString const escapedGroup = QString::fromUtf8(Html::escape(utf8(group)).c_str());
    // Both at once, so that a "%2" inside the word stays as it is.
    return "<div class=\"lxnotfound\"><p>" +
           utf8(tr("No translation for <b>%1</b> was found in group <b>%2</b>.")
                    .arg(escapedWord, escapedGroup)) +
           "</p></div>";
}

sptr<Dictionary::DataRequest> ArticleMaker::makeDefinitionFor(QString const& inWord,
                                                              unsigned groupId) const {
    if (groupId == Instances::helpGroupId) {
        std::string body;
        // Help pages are picked by their translated titles; any other word in this group ends in
        // the not-found page.
        if (inWord == tr("Welcome!")) {
            body = utf8(
                tr("<h3 align=\"center\">Welcome to <b>Lexmora</b>!</h3>"
                   "<p>To start working with the program, first visit <b>Edit|Dictionaries</b> to "
                   "add some directory paths where to search for the dictionary files, set up "
                   "various Wikipedia sites or other sources, adjust dictionary order or create "
                   "dictionary groups.<p>And then you're ready to look up your words! You can do "
                   "that in this window by using a pane to the left, or you can <a "
                   "href=\"Working with popup\">look up words from other active applications</a>. "
                   "<p>To customize program, check out the available preferences at "
                   "<b>Edit|Preferences</b>. All settings there have tooltips, be sure to read "
                   "them if you are in doubt about anything.<p>Should you need further help, have "
                   "any questions, suggestions or just wonder what the others think, you are "
                   "welcome at the program's <a href=\"%1forum/\">forum</a>.<p>Check program's "
                   "<a href=\"%1\">website</a> for the updates. <p>(c) The Lexmora developers. "
                   "Licensed under the GNU General Public License, version 3 or later.")
                    .arg(QStringLiteral(LEXMORA_WEB_ADDRESS)));
        } else if (inWord == tr("Working with popup")) {
            body = utf8(tr("<h3 align=\"center\">Working with the popup</h3>"
                           "To look up words from other active applications, you would need to "
                           "first activate the <i>\"Scan popup functionality\"</i> in "
                           "<b>Preferences</b>, and then enable it at any time either by "
                           "triggering the 'Popup' icon above, or by clicking the tray icon down "
                           "below with your right mouse button and choosing so in the menu you've "
                           "popped. ") +
                        tr("Then just select any word you want to look up in another application "
                           "by your mouse (double-click it or swipe it with mouse with the button "
                           "pressed), and a window would pop up which would describe the word to "
                           "you."));
        } else {
            return makeNotFoundTextFor(inWord, QStringLiteral("help"));
        }
        return finishedPage(makeHtmlHeader(inWord, QString()) + body + pageEnd);
    }

    // Only dictionary lookups are trimmed; the help titles above are compared as given.
    QString const word = inWord.trimmed();
    // An unknown group id is no error: the lookup then runs over all of the maker's dictionaries,
    // with no group name and no icon.
    if (Instances::Group const* group = groups.findGroup(groupId))
        return std::make_shared<ArticleRequest>(word, group->name, group->dictionaries,
                                                makeHtmlHeader(word, group->icon));
    return std::make_shared<ArticleRequest>(word, QString(), dictionaries,
                                            makeHtmlHeader(word, QString()));
}

sptr<Dictionary::DataRequest> ArticleMaker::makeEmptyPage() const {
    return finishedPage(makeHtmlHeader(tr("(untitled)"), QString()) + pageEnd);
}

sptr<Dictionary::DataRequest> ArticleMaker::makeNotFoundTextFor(QString const& word,
                                                                QString const& group) const {
    return finishedPage(makeHtmlHeader(word, QString()) + makeNotFoundBody(word, group) + pageEnd);
}

ArticleRequest::ArticleRequest(QString const& word_, QString const& group_,
                               std::vector<sptr<Dictionary::Class>> const& dictionaries_,
                               std::string const& header)
    : word(word_)
    , group(group_)
    , dictionaries(dictionaries_) {
    // The header goes out first, so that whatever the later stages append falls inside the body.
    appendData(header.data(), header.size());

    {
        // The pool starts on the searches once they are all made.
        Dictionary::PoolBatch batch;
        for (sptr<Dictionary::Class> const& dictionary : dictionaries) {
            sptr<Dictionary::WordSearchRequest> search =
                dictionary->findHeadwordsForSynonym(lx::toWString(word));
            altSearchesFinished.watch(*search);
            altSearches.push_back(std::move(search));
        }
    }
    // Called directly too, for searches that are already finished and for an empty dictionary
    // list, which has nothing to watch. In the latter case the call runs straight on through
    // bodyFinished to the not-found text.
    altSearchFinished();
}

ArticleRequest::~ArticleRequest() {
    // No job may outlive the dictionary it reads.
    altSearches.clear();
    bodyRequests.clear();
    stemmedWordFinder.reset();
    // Cleared last, as these may be the final references to the dictionaries.
    dictionaries.clear();
}

void ArticleRequest::cancel() {
    finish();
}

void ArticleRequest::append(std::string const& text) {
    appendData(text.data(), text.size());
}

// Sweeps all the searches on each call and takes out the finished ones wherever they stand, since
// the order of synonyms does not matter here. The articles are requested only when no search is
// left.
void ArticleRequest::altSearchFinished() {
    // One call may collect several finished searches. A call that comes after the list is empty
    // would request every article again without this flag.
    if (altsDone)
        return;
    for (auto i = altSearches.begin(); i != altSearches.end();) {
        if (!(*i)->isFinished()) {
            ++i;
            continue;
        }
        // A failed synonym search still gives what it found.
        size_t const count = (*i)->matchesCount();
        for (size_t m = 0; m < count; ++m)
            alternates.insert((**i)[m].word);
        i = altSearches.erase(i);
    }
    if (!altSearches.empty())
        return;

    altsDone = true;
    std::printf("alts finished\n");
    std::vector<std::wstring> const alts(alternates.begin(), alternates.end());
    for (std::wstring const& alt : alts)
        std::printf("Alt: %ls\n", alt.c_str());

    {
        Dictionary::PoolBatch batch;
        for (sptr<Dictionary::Class> const& dictionary : dictionaries) {
            sptr<Dictionary::DataRequest> body = dictionary->getArticle(lx::toWString(word), alts);
            bodyRequestsFinished.watch(*body);
            // One request for each dictionary, in the same order; bodyFinished relies on this to
            // tell whose article it holds.
            bodyRequests.push_back(std::move(body));
        }
    }
    bodyFinished();
}

// Gives the markup that goes before one article. It closes the span of the article before, if
// there was one, and opens a new span that it leaves open: the article's text follows, and the
// next call or the tail in bodyFinished closes it.
std::string ArticleRequest::articleWrapper(Dictionary::Class& dictionary, QString const& error) {
    // The prefixed id names the element; jsId is the bare dictionary id, for the script function
    // that adds the prefix itself.
    std::string const escapedId = "lxfrom-" + Html::escape(dictionary.getId());
    std::string const jsId = Html::escapeForJavaScript(dictionary.getId());

    std::string head;
    // False means that this is the first article. It sets lxCurrentArticle and, below, gets the
    // active class, so that script and page agree from the start.
    if (closePrevSpan)
        head += "</span><span class=\"lxarticleseparator\"></span>";
    else
        head +=
            "<script language=\"JavaScript\">var lxCurrentArticle=\"" + escapedId + "\";</script>";

    // Repeating the var does not clear a value already set, so the ids pile up: after the
    // dictionaries a and b the string is "a b ".
    head += "<script language=\"JavaScript\">var lxArticleContents; if ( !lxArticleContents ) "
            "lxArticleContents = \"" +
            jsId + " \"; else lxArticleContents += \"" + jsId + " \";</script>";

    head += std::string("<span class=\"lxarticle") + (closePrevSpan ? "" : " lxactivearticle") +
            "\" id=\"" + escapedId + "\" onClick=\"lxMakeArticleActive( '" + jsId + "' );\" " +
            " onContextMenu=\"lxMakeArticleActive( '" + jsId + "' );\"" + ">";
    closePrevSpan = true;

    head += "<div class=\"lxdictname\"><span class=\"lxfromprefix\">" +
            Html::escape(utf8(tr("From "))) + "</span>" + Html::escape(dictionary.getName()) +
            "</div>";

    if (!error.isEmpty())
        head += "<div class=\"lxerrordesc\">" +
                Html::escape(utf8(tr("Query error: %1").arg(error))) + "</div>";
    return head;
}

// Takes articles only from the front of the queue, so the page keeps the dictionaries' order
// whatever order they finish in. If the second is ready before the first, it waits for the first.
void ArticleRequest::bodyFinished() {
    if (bodyDone)
        return;
    std::printf("some body finished\n");

    bool wasUpdated = false;
    while (!bodyRequests.empty()) {
        sptr<Dictionary::DataRequest> const& front = bodyRequests.front();
        if (!front->isFinished()) {
            std::printf("one not finished.\n");
            break;
        }
        std::printf("one finished.\n");

        QString const error = front->getErrorString();
        long const size = front->dataSize();
        // A negative size without an error leaves no trace on the page. An error, or a size of 0,
        // still gives a heading and counts as a definition, so that no close words are sought.
        if (size >= 0 || !error.isEmpty()) {
            // The queue shrinks from the front while the dictionaries stay, so the difference is
            // the index of the front request: with 5 dictionaries and 3 requests left it is 2, the
            // third dictionary.
            Dictionary::Class& dictionary =
                *dictionaries[dictionaries.size() - bodyRequests.size()];
            std::string piece = articleWrapper(dictionary, error);
            if (size > 0) {
                // The article is written straight into the string behind the heading's bytes, so
                // that both go out in one append.
                size_t const head = piece.size();
                piece.resize(head + static_cast<size_t>(size));
                front->getDataSlice(0, static_cast<size_t>(size), piece.data() + head);
            }
            append(piece);
            foundAnyDefinitions = true;
            wasUpdated = true;
        }
        std::printf("erasing..\n");
        // This ends the life of the reference `front`, which must not be used after it.
        bodyRequests.pop_front();
        std::printf("erase done..\n");
    }

    if (bodyRequests.empty()) {
        bodyDone = true;
        std::string tail;
        if (closePrevSpan) {
            tail += "</span>";
            closePrevSpan = false;
        }
        // With a definition the page can be closed now. Without one it stays open, since
        // stemmedSearchFinished still adds the close words and then pageEnd.
        if (foundAnyDefinitions) {
            tail += pageEnd;
        } else {
            tail += ArticleMaker::makeNotFoundBody(word, group);
            stemmedWordFinder = std::make_shared<WordFinder>(this);
            // Connected before the search starts, so that its signal is not missed, and queued, so
            // that the slot runs from the event loop. Even if the finder signals at once, the
            // not-found text below is appended before the close words.
            connect(stemmedWordFinder.get(), &WordFinder::finished, this,
                    &ArticleRequest::stemmedSearchFinished, Qt::QueuedConnection);
            stemmedWordFinder->stemmedMatch(word, dictionaries);
        }
        append(tail);
        // A finder means that the lookup goes on: the new text is only announced here, and
        // stemmedSearchFinished calls finish().
        if (stemmedWordFinder)
            update();
        else
            finish();
    } else if (wasUpdated) {
        update();
    }
}

// The last stage, reached only when no dictionary gave a definition. Without results it still
// closes the page and finishes the request.
void ArticleRequest::stemmedSearchFinished() {
    WordFinder::SearchResults const& results = stemmedWordFinder->getRankedResults();
    std::string footer;
    if (!results.empty()) {
        footer += "<div class=\"lxstemmedsuggestion\"><span class=\"lxstemmedsuggestion_head\">" +
                  Html::escape(utf8(tr("Close words: "))) +
                  "</span><span class=\"lxstemmedsuggestion_body\">";
        for (size_t i = 0; i < results.size(); ++i) {
            std::string const escaped = Html::escape(utf8(results[i].first));
            if (i)
                footer += ", ";
            footer += "<a href=\"bword://" + escaped + "\">" + escaped + "</a>";
        }
        footer += "</span></div>";
    }
    footer += pageEnd;
    append(footer);
    finish();
}
