#pragma once
// The article view: one article page in a web view, with a find bar under
// it. Every tab of the main window holds one, and the scan popup holds one
// in popup mode.
//
// The view never builds HTML. It loads lxlookup pages, which the shared
// ArticleNetworkAccessManager answers through the web profile's scheme
// handlers, and reads and drives a loaded page only through the page
// contract of ArticleMaker: lxCurrentArticle, lxArticleContents and
// lxAudioLink, lxMakeArticleActive, the "lxfrom-" article spans and the
// "lxexpandframe-" frames. No link is followed by the web engine itself:
// every click reaches openLink(), which looks words up, moves within pages,
// fetches resources for the external player or the desktop, and hands web
// and mail links to the desktop.
//
// Page scripts run in the web engine's own process and answer later, so
// every decision taken on a value of the page (the active article, the
// sound to play) is taken in a callback, and dropped when another page has
// been loaded meanwhile; what cannot change once a page has loaded (its
// list of articles, whether it has sounds) is read when it has loaded, just
// before pageLoaded(). The GUI thread never waits for the page.
//
// GUI thread only. The manager, the dictionaries, the groups and the
// configuration belong to the owner and outlive every view; a reload of the
// dictionaries changes their contents in place. Before the application
// object exists, ArticleSchemeHandler::registerSchemes() must have run.

#include <QFrame>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "engine/instances.h"

class ArticleNetworkAccessManager;
class ArticleWebPage;
class GroupComboBox;
class QAction;
class QPrinter;
class QWebEngineLoadingInfo;
class QWebEngineView;

namespace Ui {
class ArticleView;
}

class ArticleView : public QFrame {
    Q_OBJECT

public:
    // `groupComboBox` is the main window's group selector, offered by the
    // context menu; null in the popup. Shows the empty page.
    ArticleView(QWidget* parent, ArticleNetworkAccessManager& articleNetworkManager,
                std::vector<sptr<Dictionary::Class>> const& allDictionaries,
                Instances::Groups const& runtimeGroups, bool isPopupView, Config::Class const& cfg,
                GroupComboBox const* groupComboBox = nullptr);
    ~ArticleView() override;

    void setGroupComboBox(GroupComboBox const* groupComboBox);

    // Loads the page of `word` (as given, untrimmed) in the group. A
    // non-empty `scrollTo` ("lxfrom-" + a dictionary id) becomes the URL's
    // fragment: the page opens at that dictionary's article and makes it the
    // active one.
    void showDefinition(QString const& word, unsigned group, QString const& scrollTo = QString());

    // The page URL for `word` in `group`, as showDefinition() loads it.
    static QUrl makeDefinitionUrl(QString const& word, unsigned group,
                                  QString const& scrollTo = QString());

    // The group id of an lxlookup page URL's "group" item; 0 for any other
    // URL and for a group that is no number.
    static unsigned getGroup(QUrl const& url);

    // The page's own title; empty while the page has given none.
    QString getTitle() const;

    // The page's markup as the web engine serialises it, given to `done`
    // later (the main window saves it).
    void toHtml(std::function<void(QString const&)> const& done) const;

    // Prints the page on `printer`, which must live until printFinished().
    void print(QPrinter* printer) const;

    void setZoomFactor(double factor);

    // The page's active article, "lxfrom-" + a dictionary id; empty while a
    // page loads and on pages without articles. Follows the page when the
    // user activates another article.
    QString getCurrentArticle() const;

    // The dictionary ids of the loaded page's articles, in page order.
    QStringList getArticlesList() const;

    // Makes the article with that id active, scrolling to it when
    // `moveToIt`; ignores ids that are not "lxfrom-" + one of the page's
    // articles. The history remembers it for this page.
    void setCurrentArticle(QString const& id, bool moveToIt);

    // Handles a link of the page at `referrer`, which gives the group of a
    // word lookup; `scrollTo` goes to a new lookup.
    void openLink(QUrl const& url, QUrl const& referrer, QString const& scrollTo = QString());

    // Whether the loaded page has a sound link.
    bool hasSound() const;

    // Plays the sound of the active article, or the page's first.
    void playSound();

    // Closes the find bar; false when it was closed already.
    bool closeSearch();

    // Removes the last temporary file handed to the desktop.
    void cleanupTemp();

    // The web view, its page made if it was not yet.
    QWebEngineView* webView() const;

public slots:
    void moveOneArticleUp();
    void moveOneArticleDown();
    void openSearch();

signals:
    void titleChanged(ArticleView*, QString const& title);
    void iconChanged(ArticleView*, QIcon const& icon);
    void pageLoaded(ArticleView*);
    void openLinkInNewTab(QUrl const& url, QUrl const& referrer, QString const& fromArticle);
    void showDefinitionInNewTab(QString const& word, unsigned group, QString const& fromArticle);
    // Printable text typed while the page has the keyboard focus; a
    // carriage return for Return.
    void typingEvent(QString const& text);
    void printFinished(bool success);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private slots:
    void loadFinished(bool ok);
    void handleTitleChanged(QString const& title);
    void handleUrlChanged(QUrl const& url);
    void linkClicked(QUrl const& url);
    void contextMenuRequested(QPoint const& pos);
    void resourceDownloadFinished();
    void pasteTriggered();
    void on_searchPrevious_clicked();
    void on_searchNext_clicked();
    void on_searchText_textEdited();
    void on_searchText_returnPressed();
    void on_searchCloseButton_clicked();

private:
    struct ContextMenuTarget;

    // The page, made on the first call. Making it is no change that the
    // view's users can see, hence const.
    ArticleWebPage* webPage() const;
    void createPage();

    // Whether `title` is only the address that the web engine shows for a
    // page without a title of its own.
    bool isAddressTitle(QString const& title) const;

    // Runs `code` in the page's own script world; `done` gets the result,
    // unless another page has started loading meanwhile.
    void runPageScript(QString const& code, std::function<void(QVariant const&)> done);
    // The same in the view's own world, out of the page's reach.
    void runViewScript(QString const& code, std::function<void(QVariant const&)> done);
    void runScript(quint32 world, QString const& code, std::function<void(QVariant const&)> done);
    void loadingChanged(QWebEngineLoadingInfo const& info);
    void pageStateRead(QVariant const& state);
    // Reads the page's state once the main frame holds `url` and has
    // loaded, looking at most `pollsLeft` times.
    void awaitPage(QUrl const& url, int pollsLeft);
    void expandFrames();
    void watchWidget(QObject* object);
    void noteClick(QEvent* event);
    void refreshCurrentArticle();
    void withCurrentArticle(std::function<void(QString const&)> done);
    void rememberArticle(QString const& id);
    QString rememberedArticle() const;
    void openWordLink(QUrl const& url, QUrl const& referrer, QString const& scrollTo);
    void openResource(QUrl const& url, QUrl const& referrer);
    void takePendingRequest(sptr<Dictionary::DataRequest> const& request);
    void dropPendingRequests();
    void playResource(std::vector<char> const& data);
    void openResourceOnDesktop(std::vector<char> const& data);
    void clearPageSelection();
    void performFindOperation(bool restart, bool backwards);
    void findStepDone(QString const& text, bool caseSensitive, bool backwards, int matches,
                      int activeMatch);
    void setNoResults(bool noResults);
    void showContextMenu(ContextMenuTarget const& target);

    ArticleNetworkAccessManager& articleNetworkManager;
    std::vector<sptr<Dictionary::Class>> const& allDictionaries;
    Instances::Groups const& runtimeGroups;
    bool isPopupView;
    Config::Class const& cfg;
    std::unique_ptr<Ui::ArticleView> ui;
    QAction* pasteAction;
    QAction* articleUpAction;
    QAction* articleDownAction;
    QAction* openSearchAction;
    bool findBarOpen = false;
    std::list<sptr<Dictionary::DataRequest>> pendingResourceRequests;
    QUrl pendingResourceUrl;
    QString openedTempFile;
    GroupComboBox const* groupComboBox;

    // Null until the page is made: at once when the web engine runs
    // already, otherwise after the view's first paint, on first use, or
    // when another view has started the engine.
    ArticleWebPage* page = nullptr;
    bool pagePlannedAfterPaint = false;
    // Stands in for the hidden web view until the page is made.
    QWidget* glStandIn = nullptr;
    // What showDefinition() and setZoomFactor() were given before that.
    std::optional<QUrl> pendingUrl;
    std::optional<double> pendingZoomFactor;
    // Whether some view has made its page, which starts the web engine, and
    // the views that put theirs off until then.
    static bool webEngineStarted;
    static std::vector<ArticleView*> viewsWaitingForEngine;
    // Counts the pages started; a script's answer is used only while the
    // page it was asked of is still there.
    quint64 pageGeneration = 0;
    // Read from the page once it has loaded.
    QStringList articlesList;
    QString currentArticle;
    bool pageHasSound = false;
    // The web engine's history items carry no data of ours: the article
    // last active on each page of the history, by the item's index, with
    // the page's URL (without fragment) to recognise the same item.
    struct Remembered {
        QUrl page;
        QString article;
    };
    std::map<int, Remembered> rememberedArticles;
    // The find bar's running search in the web engine.
    struct FindState {
        QString text;
        bool caseSensitive = false;
        int matches = 0;
        int activeMatch = 0; // 1-based; 0 when no search is running
    };
    FindState findState;
    bool findPending = false;
};
