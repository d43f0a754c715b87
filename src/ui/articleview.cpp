#include "ui/articleview.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrlQuery>
#include <QWebChannel>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

#include "engine/article_netmgr.h"
#include "engine/resources.h"
#include "text/folding.h"
#include "text/wstring_qt.h"
#include "ui/articleschemehandler.h"
#include "ui/externalviewer.h"
#include "ui/groupcombobox.h"
#include "ui/webenginesetup.h"
#include "ui_articleview.h"

// The flag pictures are compiled into the text library, which registers
// them only when it needs them itself; a static library's collection has to
// be registered outside any namespace.
static void registerFlagPictures() {
    Q_INIT_RESOURCE(flags);
}

namespace {

QString const articlePrefix = "lxfrom-";

// The view's own script in the main frame, in a script world of its own
// that the page's scripts cannot reach:
// - The user's click on a link of the page tells the view which link it
//   was, and the page does not move. Only a real click counts (the clicks
//   that page scripts make are not "trusted"), a plain one with the left
//   button, and only once the page's own handlers have not taken it. A
//   bword:// link is told as "bword:" + the percent-encoded word: the web
//   engine would parse the word as a host name (lower case, punycode,
//   nothing after a blank or a "#").
// - The link under the last context-menu click, read the same way, since
//   the web engine reports no URL for a bword:// link it cannot parse.
// - Each page of the history notes when the user activates another article.
// - Frames of web sites ("lxexpandframe-") are grown to the height their
//   own script reports, once the view has shown them.
char const mainFrameScript[] = R"JS(
(function () {
  function linkOf(node) {
    for (; node; node = node.parentNode)
      if (node.nodeType === 1 && (node.localName === 'a' || node.localName === 'area') &&
          node.hasAttribute('href'))
        return node;
    return null;
  }
  // Where a link leads, resolved against the page; an SVG link keeps its
  // address in an object of its own.
  function addressOf(link) {
    if (typeof link.href === 'string')
      return link.href;
    try { return new URL(link.getAttribute('href'), document.baseURI).href; } catch (e) {}
    return '';
  }
  function wordUrl(link) {
    var match = /^\s*bword:\/\/([^]*)$/i.exec(link.getAttribute('href'));
    if (!match)
      return null;
    var word = match[1];
    try { word = decodeURIComponent(word); } catch (e) {}
    return 'bword:' + encodeURIComponent(word);
  }
  var view = null;
  window.addEventListener('click', function (event) {
    if (!event.isTrusted || event.defaultPrevented || event.button !== 0 || event.ctrlKey ||
        event.shiftKey || event.altKey || event.metaKey || !view)
      return;
    var link = linkOf(event.target);
    if (!link)
      return;
    var url = wordUrl(link) || addressOf(link);
    if (!url || /^javascript:/i.test(url))
      return;
    event.preventDefault();
    view.linkClicked(url);
  }, false);
  document.addEventListener('contextmenu', function (event) {
    var link = linkOf(event.target);
    window.lexmoraContextLink = link ? (wordUrl(link) || addressOf(link)) : '';
  }, true);

  new QWebChannel(qt.webChannelTransport, function (channel) {
    view = channel.objects.lexmoraView;
  });
  new MutationObserver(function (mutations) {
    mutations.forEach(function (mutation) {
      var target = mutation.target;
      if (view && target.id && target.id.indexOf('lxfrom-') === 0 &&
          target.classList.contains('lxactivearticle'))
        view.articleActivated(target.id);
    });
  }).observe(document, { attributes: true, attributeFilter: ['class'], subtree: true });

  function expandFrames() {
    return document.querySelectorAll('iframe[id^="lxexpandframe-"]');
  }
  window.addEventListener('message', function (event) {
    var data = event.data;
    if (!data || typeof data.lexmoraFrameHeight !== 'number' || !isFinite(data.lexmoraFrameHeight))
      return;
    var frames = expandFrames();
    for (var i = 0; i < frames.length; ++i) {
      var frame = frames[i];
      if (frame.contentWindow !== event.source || frame.style.display !== 'block')
        continue;
      // A frame whose content grows with its own height stops growing.
      var grown = (frame.lexmoraGrown || 0) + 1;
      if (grown > 4)
        continue;
      frame.lexmoraGrown = grown;
      var height = String(Math.min(Math.max(Math.ceil(data.lexmoraFrameHeight), 1), 100000));
      if (frame.getAttribute('height') !== height)
        frame.height = height;
    }
  });
  window.lexmoraExpandFrames = function () {
    var frames = expandFrames();
    for (var i = 0; i < frames.length; ++i) {
      frames[i].height = 1;
      frames[i].style.display = 'block';
    }
    return frames.length;
  };
})();
)JS";

// The view's own script in the frames of a page: a frame of the page itself
// reports the height of its document to the page whenever it may change.
char const subFrameScript[] = R"JS(
(function () {
  if (window.top === window || window.parent !== window.top)
    return;
  function report() {
    if (document.documentElement)
      window.parent.postMessage({ lexmoraFrameHeight: document.documentElement.scrollHeight }, '*');
  }
  window.addEventListener('resize', report);
  window.addEventListener('load', function () {
    report();
    if (window.ResizeObserver)
      new ResizeObserver(report).observe(document.documentElement);
  });
})();
)JS";

// What the view reads from a page once it has loaded.
char const pageStateScript[] = "[typeof lxCurrentArticle === 'string' ? lxCurrentArticle : '',"
                               " typeof lxArticleContents === 'string' ? lxArticleContents : '',"
                               " typeof lxAudioLink === 'string']";
// Which page the main frame holds, and whether it has loaded.
char const pageLoadedScript[] = "[location.href, document.readyState]";
char const currentArticleScript[] = "typeof lxCurrentArticle === 'string' ? lxCurrentArticle : ''";
char const audioLinkScript[] = "typeof lxAudioLink === 'string' ? lxAudioLink : null";
char const clearSelectionScript[] = "window.getSelection().removeAllRanges();";
char const takeContextLinkScript[] = "(function () { var link = window.lexmoraContextLink || '';"
                                     " window.lexmoraContextLink = ''; return link; })()";

// A real click reaches the page within this time; a navigation that comes
// later was not asked for by the user.
constexpr qint64 userInputMs = 2000;
// How often, and how many times at most, the view looks whether a page
// whose load's end the web engine did not report has loaded.
constexpr int pagePollMs = 50;
constexpr int pagePolls = 600;

// `text` as a script string literal.
QString scriptString(QString const& text) {
    QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

// Whether two page URLs differ at most in their fragments: the web engine
// then only scrolls from one to the other.
bool samePage(QUrl const& a, QUrl const& b) {
    auto const path = [](QUrl const& url) {
        return url.path().isEmpty() ? QString("/") : url.path();
    };
    return a.scheme() == b.scheme() && a.host() == b.host() && path(a) == path(b) &&
           QUrlQuery(a).queryItems(QUrl::FullyDecoded) ==
               QUrlQuery(b).queryItems(QUrl::FullyDecoded);
}

// A message box of the view. Its texts carry names from dictionaries, which
// are shown as they are, never as markup.
QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, QString const& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok) {
    QMessageBox box(icon, "Lexmora", text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return QMessageBox::StandardButton(box.exec());
}

// The longest selection shown whole in a context-menu entry, in characters.
constexpr qsizetype menuSelectionLength = 32;

// Outside text as a menu entry shows it: every "&" doubled, so that none
// marks the next letter as the entry's shortcut.
QString menuText(QString text) {
    return text.replace('&', "&&");
}

// A selection as its entries show it: on one line, and cut after
// menuSelectionLength characters (never inside one).
QString shownSelection(QString const& selection) {
    QList<uint> const characters = selection.simplified().toUcs4();
    if (characters.size() <= menuSelectionLength)
        return selection.simplified();
    return QString::fromUcs4(reinterpret_cast<char32_t const*>(characters.constData()),
                             menuSelectionLength) +
           "...";
}

// The types of resource the desktop may open without asking first.
bool isMediaType(QMimeType const& type) {
    QString const name = type.name();
    return name.startsWith("image/") || name.startsWith("audio/") || name.startsWith("video/") ||
           name == "application/pdf";
}

// Answers nothing: "bword:" navigations must reach ArticleWebPage, which
// the web engine allows only for schemes with a handler.
class WordLinkSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

// How long a view made before the web engine runs waits for its first
// paint before it makes its page anyway.
constexpr int pageWaitForPaintMs = 500;

// The web profile of the views that share one manager: off the record, with
// the manager's scheme handlers; it lives as long as the manager.
QWebEngineProfile* profileFor(ArticleNetworkAccessManager& manager) {
    auto* profile = manager.findChild<QWebEngineProfile*>(QString(), Qt::FindDirectChildrenOnly);
    if (profile)
        return profile;
    profile = new QWebEngineProfile(&manager);
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    (new ArticleSchemeHandler(manager, profile))->installOn(*profile);
    profile->installUrlSchemeHandler("bword", new WordLinkSchemeHandler(profile));

    QFile channelScript(":/qtwebchannel/qwebchannel.js");
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript main;
    main.setName("lexmora-main-frame");
    main.setInjectionPoint(QWebEngineScript::DocumentCreation);
    main.setWorldId(QWebEngineScript::ApplicationWorld);
    main.setRunsOnSubFrames(false);
    main.setSourceCode(QString::fromUtf8(channelScript.readAll()) + mainFrameScript);
    profile->scripts()->insert(main);

    QWebEngineScript frames;
    frames.setName("lexmora-sub-frames");
    frames.setInjectionPoint(QWebEngineScript::DocumentCreation);
    frames.setWorldId(QWebEngineScript::ApplicationWorld);
    frames.setRunsOnSubFrames(true);
    frames.setSourceCode(subFrameScript);
    profile->scripts()->insert(frames);
    return profile;
}

} // namespace

// What the page script calls in the view.
class ArticleViewBridge : public QObject {
    Q_OBJECT

public:
    ArticleViewBridge(std::function<void(QString const&)> activated_,
                      std::function<void(QUrl const&)> clicked_, QObject* parent)
        : QObject(parent)
        , activated(std::move(activated_))
        , clicked(std::move(clicked_)) {}

public slots:
    void articleActivated(QString const& id) { activated(id); }
    // The user clicked the link to `url`.
    void linkClicked(QString const& url) { clicked(QUrl(url)); }

private:
    std::function<void(QString const&)> activated;
    std::function<void(QUrl const&)> clicked;
};

// The view's web page. It follows no link itself: a link the user clicked
// goes to the view. Loads that the view starts, history steps, reloads and
// what the frames of a page load for themselves go ahead; every other move
// of the page is dropped.
//
// The web engine reports the moves that a page script makes (setting
// location, clicking a link of its own) as link clicks too, and tells
// nothing of the input that caused them. So the user's clicks on the links
// of the page reach the view from its own script (mainFrameScript) and no
// move of the main frame is followed. The frames of web sites, where that
// script does not run, move for a link click only when it goes where the
// link under the pointer leads, right after the user clicked in the view,
// and that click has not been used for another: a script that moves a
// frame after a key, or after a click on anything but that link, is never
// followed.
class ArticleWebPage : public QWebEnginePage {
public:
    ArticleWebPage(QWebEngineProfile* profile, QObject* parent,
                   std::function<void(QUrl const&)> linkClicked_)
        : QWebEnginePage(profile, parent)
        , linkClicked(std::move(linkClicked_)) {
        connect(this, &QWebEnginePage::linkHovered, this,
                [this](QString const& url) { hoveredLink = QUrl(url); });
    }

    // The user clicked in the view with the left button.
    void noteClick() {
        sinceClick.start();
        clickUnused = true;
    }

    // The view's own script moves the page next.
    void expectOwnNavigation(bool expected) { ownNavigationExpected = expected; }

    // Whether the last page accepted in the main frame makes a new history
    // item (rather than revisiting or reloading one).
    bool lastNavigationIsNew() const { return lastNavigationNew; }

    // Whether the load of `url` that has started or ended is a navigation
    // the page turned down: the web engine reports it as a load that stops
    // at once, while the page shown stays.
    bool isTurnedDown(QUrl const& url, bool ended) {
        auto const found = std::find(turnedDown.begin(), turnedDown.end(), url);
        if (found == turnedDown.end())
            return false;
        if (ended)
            turnedDown.erase(found);
        return true;
    }

    // The page that the main frame went on to after the load of `ended`
    // began, when it went on; empty otherwise. While one load follows
    // another closely, the web engine reports a single start and a single
    // end for both, and the end it reports may be the first page's while
    // the next one still loads: the end of that one is then never reported.
    QUrl laterPage(QUrl const& ended) {
        auto const found = std::find_if(accepted.rbegin(), accepted.rend(),
                                        [&](QUrl const& url) { return samePage(url, ended); });
        if (found == accepted.rend())
            return {};
        QUrl const later = found == accepted.rbegin() ? QUrl() : accepted.back();
        accepted.erase(accepted.begin(), found.base());
        return later;
    }

protected:
    bool acceptNavigationRequest(QUrl const& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeBackForward || type == NavigationTypeReload) {
            if (isMainFrame) {
                lastNavigationNew = false;
                noteAccepted(url);
            }
            return true;
        }
        if (type == NavigationTypeTyped || (isMainFrame && ownNavigationExpected)) {
            if (isMainFrame) {
                ownNavigationExpected = false;
                lastNavigationNew = true;
                noteAccepted(url);
            }
            return true;
        }
        if (!isMainFrame && type != NavigationTypeLinkClicked)
            return true;
        if (isMainFrame) {
            turnedDown.push_back(url);
            if (turnedDown.size() > 16)
                turnedDown.erase(turnedDown.begin());
        }
        if (!isMainFrame && isUsersLinkClick(url, type)) {
            clickUnused = false;
            linkClicked(url);
        } else
            std::printf("ignored a move of the page without input: %s\n",
                        url.toString().toLocal8Bit().constData());
        return false;
    }

private:
    void noteAccepted(QUrl const& url) {
        accepted.push_back(url);
        if (accepted.size() > 16)
            accepted.erase(accepted.begin());
    }

    bool isUsersLinkClick(QUrl const& url, NavigationType type) const {
        return type == NavigationTypeLinkClicked && clickUnused && sinceClick.isValid() &&
               sinceClick.elapsed() < userInputMs && !hoveredLink.isEmpty() &&
               hoveredLink.toString(QUrl::FullyEncoded) == url.toString(QUrl::FullyEncoded);
    }

    std::function<void(QUrl const&)> linkClicked;
    QElapsedTimer sinceClick;
    bool clickUnused = false;
    // The link under the pointer, as the web engine reports it; empty when
    // there is none.
    QUrl hoveredLink;
    bool ownNavigationExpected = false;
    bool lastNavigationNew = true;
    std::vector<QUrl> turnedDown;
    // The last pages the main frame was sent to, oldest first; a reported
    // end drops its page and those before it.
    std::vector<QUrl> accepted;
};

struct ArticleView::ContextMenuTarget {
    QPoint pos;
    QUrl link;
    QString selection;
    QUrl pageUrl;
    QString currentArticle;
};

ArticleView::ArticleView(QWidget* parent, ArticleNetworkAccessManager& articleNetworkManager_,
                         std::vector<sptr<Dictionary::Class>> const& allDictionaries_,
                         Instances::Groups const& runtimeGroups_, bool isPopupView_,
                         Config::Class const& cfg_, GroupComboBox const* groupComboBox_)
    : QFrame(parent)
    , articleNetworkManager(articleNetworkManager_)
    , allDictionaries(allDictionaries_)
    , runtimeGroups(runtimeGroups_)
    , isPopupView(isPopupView_)
    , cfg(cfg_)
    , ui(std::make_unique<Ui::ArticleView>())
    , pasteAction(new QAction(this))
    , articleUpAction(new QAction(this))
    , articleDownAction(new QAction(this))
    , openSearchAction(new QAction(this))
    , groupComboBox(groupComboBox_) {
    static bool const registered = (registerFlagPictures(), true);
    (void)registered;
    registerEngineResources();

    ui->setupUi(this);

    ui->definition->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->definition, &QWidget::customContextMenuRequested, this,
            &ArticleView::contextMenuRequested);
    connect(ui->definition, &QWebEngineView::printFinished, this, &ArticleView::printFinished);

    struct ViewShortcut {
        QAction* action;
        QKeySequence keys;
        void (ArticleView::*slot)();
    };
    for (ViewShortcut const& shortcut :
         {ViewShortcut{pasteAction, QKeySequence(QKeySequence::Paste),
                       &ArticleView::pasteTriggered},
          ViewShortcut{articleUpAction, QKeySequence("Alt+Up"), &ArticleView::moveOneArticleUp},
          ViewShortcut{articleDownAction, QKeySequence("Alt+Down"),
                       &ArticleView::moveOneArticleDown},
          ViewShortcut{openSearchAction, QKeySequence("Ctrl+F"), &ArticleView::openSearch}}) {
        shortcut.action->setShortcut(shortcut.keys);
        ui->definition->addAction(shortcut.action);
        connect(shortcut.action, &QAction::triggered, this, shortcut.slot);
    }

    // The web view passes its input to a child widget of its own, which it
    // may replace: the view watches every child it gets.
    ui->definition->installEventFilter(this);
    for (QObject* child : ui->definition->children())
        watchWidget(child);

    // Starting the web engine, which the first page does, holds the GUI
    // thread for a tenth of a second or more: a view made before that puts
    // its page off until it has been drawn, another view has started the
    // engine or something needs the page, or at the latest for a moment (a
    // view never drawn: hidden, or in a covered window). Meanwhile the web
    // view stays hidden, since showing it would ask for a page, and where
    // the web view draws through OpenGL a hidden stand-in tells the window
    // from the start that part of it is drawn so; a window that learns this
    // only when it is on the screen is made anew, and flickers.
    if (webEngineStarted)
        createPage();
    else {
        ui->definition->hide();
        if (WebEngineSetup::viewsDrawThroughOpenGL()) {
            glStandIn = new QOpenGLWidget(this);
            glStandIn->hide();
        }
        viewsWaitingForEngine.push_back(this);
        QTimer::singleShot(pageWaitForPaintMs, this, [this] { webPage(); });
    }
}

bool ArticleView::webEngineStarted = false;
std::vector<ArticleView*> ArticleView::viewsWaitingForEngine;

ArticleWebPage* ArticleView::webPage() const {
    if (!page)
        const_cast<ArticleView*>(this)->createPage();
    return page;
}

QWebEngineView* ArticleView::webView() const {
    webPage();
    return ui->definition;
}

void ArticleView::createPage() {
    if (page)
        return;
    std::erase(viewsWaitingForEngine, this);
    if (!webEngineStarted) {
        webEngineStarted = true;
        // The others need not wait any more.
        for (ArticleView* view : viewsWaitingForEngine)
            QTimer::singleShot(0, view, [view] { view->webPage(); });
    }
    page = new ArticleWebPage(profileFor(articleNetworkManager), ui->definition,
                              [this](QUrl const& url) { linkClicked(url); });
    auto* channel = new QWebChannel(page);
    channel->registerObject("lexmoraView",
                            new ArticleViewBridge(
                                [this](QString const& id) {
                                    if (articlesList.contains(id.mid(articlePrefix.size())))
                                        currentArticle = id;
                                },
                                [this](QUrl const& url) { linkClicked(url); }, channel));
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    ui->definition->setPage(page);
    if (ui->definition->isHidden()) {
        ui->definition->show();
        delete std::exchange(glStandIn, nullptr);
    }

    struct PageShortcut {
        QWebEnginePage::WebAction action;
        QKeySequence keys;
    };
    for (PageShortcut const& shortcut :
         {PageShortcut{QWebEnginePage::Back, QKeySequence("Alt+Left")},
          PageShortcut{QWebEnginePage::Forward, QKeySequence("Alt+Right")},
          PageShortcut{QWebEnginePage::Copy, QKeySequence(QKeySequence::Copy)}}) {
        QAction* action = ui->definition->pageAction(shortcut.action);
        action->setShortcut(shortcut.keys);
        ui->definition->addAction(action);
    }

    connect(page, &QWebEnginePage::loadingChanged, this, &ArticleView::loadingChanged);
    connect(page, &QWebEnginePage::titleChanged, this, &ArticleView::handleTitleChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &ArticleView::handleUrlChanged);

    QUrl const blankUrl("lxlookup://localhost?blank=1");
    QString contentType;
    sptr<Dictionary::DataRequest> const blank =
        articleNetworkManager.getResource(blankUrl, contentType);
    if (blank && blank->isFinished() && blank->dataSize() > 0) {
        std::vector<char> const& data = blank->getFullData();
        QByteArray bytes(data.data(), qsizetype(data.size()));
        qsizetype const zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        ui->definition->setHtml(QString::fromUtf8(bytes), blankUrl);
    }

    // What was asked of the view meanwhile, in the order it came in.
    if (pendingZoomFactor)
        ui->definition->setZoomFactor(*std::exchange(pendingZoomFactor, std::nullopt));
    if (pendingUrl)
        ui->definition->load(*std::exchange(pendingUrl, std::nullopt));
}

void ArticleView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (!page && !pagePlannedAfterPaint) {
        pagePlannedAfterPaint = true;
        QTimer::singleShot(0, this, [this] { webPage(); });
    }
}

ArticleView::~ArticleView() {
    std::erase(viewsWaitingForEngine, this);
    cleanupTemp();
    dropPendingRequests();
    // The page answers the scripts still running when it goes: those answers
    // belong to no page of this view any more.
    ++pageGeneration;
    delete page;
}

void ArticleView::setGroupComboBox(GroupComboBox const* groupComboBox_) {
    groupComboBox = groupComboBox_;
}

QUrl ArticleView::makeDefinitionUrl(QString const& word, unsigned group, QString const& scrollTo) {
    QUrl url;
    url.setScheme("lxlookup");
    url.setHost("localhost");
    QUrlQuery query;
    query.addQueryItem("word", word);
    query.addQueryItem("group", QString::number(group));
    url.setQuery(query);
    if (!scrollTo.isEmpty())
        url.setFragment(scrollTo);
    return url;
}

void ArticleView::showDefinition(QString const& word, unsigned group, QString const& scrollTo) {
    QUrl const url = makeDefinitionUrl(word, group, scrollTo);
    if (!page && !webEngineStarted) {
        // Loaded as soon as the page is there.
        pendingUrl = url;
        ui->definition->setCursor(Qt::WaitCursor);
        return;
    }
    if (!getCurrentArticle().isEmpty())
        rememberArticle(getCurrentArticle());
    webView()->load(url);
    if (url.hasFragment() && samePage(url, webPage()->url())) {
        // The web engine only scrolls to the article; nothing loads.
        quint64 const generation = pageGeneration;
        QTimer::singleShot(0, this, [this, generation, scrollTo] {
            if (generation != pageGeneration)
                return;
            setCurrentArticle(scrollTo, false);
            emit pageLoaded(this);
        });
        return;
    }
    ui->definition->setCursor(Qt::WaitCursor);
}

unsigned ArticleView::getGroup(QUrl const& url) {
    if (url.scheme() != "lxlookup")
        return 0;
    QUrlQuery const query(url);
    if (!query.hasQueryItem("group"))
        return 0;
    bool ok = false;
    unsigned const group = query.queryItemValue("group").toUInt(&ok);
    return ok ? group : 0;
}

bool ArticleView::isAddressTitle(QString const& title) const {
    // Until a page has given its title, the web engine names it by its
    // address: the page being loaded has no title yet.
    QUrl const named(title);
    if (!named.isValid() || named.scheme().isEmpty())
        return false;
    for (QUrl const& address : {page->url(), page->requestedUrl()})
        if (named.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash) ==
            address.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash))
            return true;
    return false;
}

QString ArticleView::getTitle() const {
    if (!page)
        return QString();
    QString const title = ui->definition->title();
    return isAddressTitle(title) ? QString() : title;
}

void ArticleView::toHtml(std::function<void(QString const&)> const& done) const {
    webPage()->toHtml(done);
}

void ArticleView::print(QPrinter* printer) const {
    webView()->print(printer);
}

void ArticleView::setZoomFactor(double factor) {
    if (!page && !webEngineStarted) {
        pendingZoomFactor = factor;
        return;
    }
    webView()->setZoomFactor(factor);
}

QString ArticleView::getCurrentArticle() const {
    return currentArticle;
}

QStringList ArticleView::getArticlesList() const {
    return articlesList;
}

void ArticleView::setCurrentArticle(QString const& id, bool moveToIt) {
    if (!id.startsWith(articlePrefix))
        return;
    QString const dictionaryId = id.mid(articlePrefix.size());
    if (!articlesList.contains(dictionaryId))
        return;
    if (moveToIt) {
        QUrl target = webPage()->url();
        target.setFragment(id);
        openLink(target, webPage()->url());
    }
    rememberArticle(id);
    currentArticle = id;
    runPageScript(QString("lxMakeArticleActive( %1 );").arg(scriptString(dictionaryId)), nullptr);
}

void ArticleView::moveOneArticleDown() {
    withCurrentArticle([this](QString const& current) {
        qsizetype const index = articlesList.indexOf(current.mid(articlePrefix.size()));
        if (current.isEmpty() || index < 0)
            return;
        setCurrentArticle(articlePrefix + articlesList[(index + 1) % articlesList.size()], true);
    });
}

void ArticleView::moveOneArticleUp() {
    withCurrentArticle([this](QString const& current) {
        qsizetype const index = articlesList.indexOf(current.mid(articlePrefix.size()));
        if (current.isEmpty() || index < 0)
            return;
        qsizetype const count = articlesList.size();
        setCurrentArticle(articlePrefix + articlesList[(index + count - 1) % count], true);
    });
}

void ArticleView::runPageScript(QString const& code, std::function<void(QVariant const&)> done) {
    runScript(QWebEngineScript::MainWorld, code, std::move(done));
}

void ArticleView::runViewScript(QString const& code, std::function<void(QVariant const&)> done) {
    runScript(QWebEngineScript::ApplicationWorld, code, std::move(done));
}

void ArticleView::runScript(quint32 world, QString const& code,
                            std::function<void(QVariant const&)> done) {
    quint64 const generation = pageGeneration;
    webPage()->runJavaScript(code, world,
                        [this, generation, done = std::move(done)](QVariant const& result) {
                            if (done && generation == pageGeneration)
                                done(result);
                        });
}

void ArticleView::withCurrentArticle(std::function<void(QString const&)> done) {
    runPageScript(currentArticleScript, [this, done = std::move(done)](QVariant const& result) {
        currentArticle = result.toString();
        done(currentArticle);
    });
}

void ArticleView::rememberArticle(QString const& id) {
    rememberedArticles[webPage()->history()->currentItemIndex()] = {
        webPage()->url().adjusted(QUrl::RemoveFragment), id};
}

QString ArticleView::rememberedArticle() const {
    auto const found = rememberedArticles.find(webPage()->history()->currentItemIndex());
    if (found == rememberedArticles.end() ||
        found->second.page != webPage()->url().adjusted(QUrl::RemoveFragment))
        return {};
    return found->second.article;
}

void ArticleView::loadingChanged(QWebEngineLoadingInfo const& info) {
    bool const ended = info.status() != QWebEngineLoadingInfo::LoadStartedStatus;
    if (webPage()->isTurnedDown(info.url(), ended))
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        ++pageGeneration;
        articlesList.clear();
        currentArticle.clear();
        pageHasSound = false;
        findState = {};
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus:
        // The state of a page left already would be read from the next
        // one, or not at all, and that one's end may never be reported.
        if (QUrl const later = webPage()->laterPage(info.url()); !later.isEmpty())
            awaitPage(later, pagePolls);
        else
            loadFinished(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A load that another one replaced.
        break;
    }
}

void ArticleView::awaitPage(QUrl const& url, int pollsLeft) {
    quint64 const generation = pageGeneration;
    QTimer::singleShot(pagePollMs, this, [this, generation, url, pollsLeft] {
        if (generation != pageGeneration)
            return;
        runViewScript(pageLoadedScript, [this, url, pollsLeft](QVariant const& state) {
            QVariantList const values = state.toList();
            bool const loaded = values.size() == 2 && samePage(QUrl(values[0].toString()), url) &&
                                values[1].toString() == "complete";
            if (loaded || pollsLeft <= 1)
                loadFinished(loaded);
            else
                awaitPage(url, pollsLeft - 1);
        });
    });
}

void ArticleView::loadFinished(bool) {
    if (webPage()->lastNavigationIsNew()) {
        // The items after the new one are gone from the history.
        rememberedArticles.erase(
            rememberedArticles.lower_bound(webPage()->history()->currentItemIndex()),
            rememberedArticles.end());
    }
    runPageScript(pageStateScript, [this](QVariant const& state) { pageStateRead(state); });
}

void ArticleView::pageStateRead(QVariant const& state) {
    QVariantList const values = state.toList();
    if (values.size() == 3) {
        currentArticle = values[0].toString();
        articlesList = values[1].toString().split(' ', Qt::SkipEmptyParts);
        pageHasSound = values[2].toBool();
    }

    QString const remembered = webPage()->lastNavigationIsNew() ? QString() : rememberedArticle();
    if (remembered.startsWith(articlePrefix)) {
        std::printf("has user data\n");
        std::fflush(stdout);
        setCurrentArticle(remembered, false);
    } else if (webPage()->url().fragment().startsWith(articlePrefix))
        setCurrentArticle(webPage()->url().fragment(), false);

    expandFrames();
    ui->definition->unsetCursor();
    emit pageLoaded(this);
}

void ArticleView::expandFrames() {
    runViewScript("window.lexmoraExpandFrames ? window.lexmoraExpandFrames() : 0",
                  [this](QVariant const& expanded) {
                      if (expanded.toInt() <= 0)
                          return;
                      // Lets the page lay itself out again, as a move of the
                      // mouse would.
                      QWidget* target = ui->definition->focusProxy() ? ui->definition->focusProxy()
                                                                     : ui->definition;
                      QMouseEvent move(QEvent::MouseMove, QPointF(0, 0),
                                       target->mapToGlobal(QPointF(0, 0)), Qt::NoButton,
                                       Qt::NoButton, Qt::NoModifier);
                      QCoreApplication::sendEvent(target, &move);
                  });
}

void ArticleView::handleTitleChanged(QString const& title) {
    if (!isAddressTitle(title))
        emit titleChanged(this, title);
}

void ArticleView::handleUrlChanged(QUrl const& url) {
    webPage()->expectOwnNavigation(false);
    QIcon icon;
    if (unsigned const group = getGroup(url))
        if (Instances::Group const* found = runtimeGroups.findGroup(group))
            if (!found->icon.isEmpty())
                icon = QIcon(":/flags/" + found->icon);
    emit iconChanged(this, icon);
}

void ArticleView::watchWidget(QObject* object) {
    if (object->isWidgetType())
        object->installEventFilter(this);
}

void ArticleView::noteClick(QEvent* event) {
    // A link opens as the button goes up.
    if (event->spontaneous() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && page)
        page->noteClick();
}

bool ArticleView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->definition && event->type() == QEvent::ChildAdded)
        watchWidget(static_cast<QChildEvent*>(event)->child());

    bool const ofWebView = watched == ui->definition || watched == ui->definition->focusProxy() ||
                           (watched->isWidgetType() &&
                            static_cast<QWidget*>(watched)->parentWidget() == ui->definition);
    if (!ofWebView)
        return QFrame::eventFilter(watched, event);

    noteClick(event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        bool const modified =
            key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        bool const excluded = key->key() == Qt::Key_Space || key->key() == Qt::Key_Tab ||
                              key->key() == Qt::Key_Backspace;
        if (!modified && !excluded && !key->text().isEmpty()) {
            emit typingEvent(key->text());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ArticleView::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    if (!findBarOpen)
        ui->searchFrame->hide();
}

void ArticleView::pasteTriggered() {
    QString const text = lx::toQString(Folding::trimWhitespaceOrPunct(
        lx::toWString(QGuiApplication::clipboard()->text(QClipboard::Clipboard))));
    if (!text.isEmpty())
        showDefinition(text, getGroup(webPage()->url()), getCurrentArticle());
}

// Links and resources

void ArticleView::linkClicked(QUrl const& url) {
    QUrl const referrer = webPage()->url();
    withCurrentArticle(
        [this, url, referrer](QString const& article) { openLink(url, referrer, article); });
}

void ArticleView::openLink(QUrl const& url, QUrl const& referrer, QString const& scrollTo) {
    std::printf("clicked %s\n", url.toString().toLocal8Bit().constData());
    std::fflush(stdout);

    QString const scheme = url.scheme();
    if (scheme == "bword")
        openWordLink(url, referrer, scrollTo);
    else if (scheme == "lxlookup") {
        if (url.hasFragment()) {
            // Within the page the script only scrolls; to another page it
            // navigates, which the page must then let through.
            if (!samePage(url, webPage()->url()))
                webPage()->expectOwnNavigation(true);
            runPageScript(QString("window.location = %1")
                              .arg(scriptString(QString::fromUtf8(url.toEncoded()))),
                          nullptr);
        } else
            showDefinition(url.path().mid(1), getGroup(referrer), scrollTo);
    } else if (scheme == "bres" || scheme == "lxau")
        openResource(url, referrer);
    else if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto")
        QDesktopServices::openUrl(url);
}

void ArticleView::openWordLink(QUrl const& url, QUrl const& referrer, QString const& scrollTo) {
    // "bword://WORD" keeps the word as the host, and what follows a slash as
    // the path; "bword:WORD", which the page's clicks become, as the path.
    // The first part of a word written in the ASCII form of host names is
    // shown in its own letters.
    QString word = url.host() + url.path();
    if (word.startsWith("xn--")) {
        qsizetype const slash = word.indexOf('/');
        QString const head = word.left(slash);
        QString const decoded = QUrl::fromAce(head.toLatin1(), QUrl::IgnoreIDNWhitelist);
        if (!decoded.isEmpty())
            word = decoded + (slash < 0 ? QString() : word.mid(slash));
    }
    showDefinition(word, getGroup(referrer), scrollTo);
}

void ArticleView::dropPendingRequests() {
    for (sptr<Dictionary::DataRequest> const& request : pendingResourceRequests)
        disconnect(request.get(), nullptr, this, nullptr);
    pendingResourceRequests.clear();
}

// Keeps a request of the current resource fetch that is still running.
void ArticleView::takePendingRequest(sptr<Dictionary::DataRequest> const& request) {
    pendingResourceRequests.push_back(request);
    connect(request.get(), &Dictionary::Request::finished, this,
            &ArticleView::resourceDownloadFinished, Qt::QueuedConnection);
}

void ArticleView::openResource(QUrl const& url, QUrl const& referrer) {
    dropPendingRequests();
    pendingResourceUrl = url;

    // A dictionary that fails to produce a request answers nothing.
    auto const ask = [](auto&& makeRequest) -> sptr<Dictionary::DataRequest> {
        try {
            return makeRequest();
        } catch (std::exception const& e) {
            std::fprintf(stderr, "Resource request failed: %s\n", e.what());
            return {};
        }
    };

    if (url.scheme() == "lxau" && url.host() == "search") {
        std::vector<sptr<Dictionary::Class>> const* dictionaries = &allDictionaries;
        if (!runtimeGroups.empty()) {
            Instances::Group const* group = runtimeGroups.findGroup(getGroup(referrer));
            static std::vector<sptr<Dictionary::Class>> const none;
            dictionaries = group ? &group->dictionaries : &none;
        }
        std::string const name = url.path().mid(1).toUtf8().toStdString();
        for (sptr<Dictionary::Class> const& dictionary : *dictionaries) {
            sptr<Dictionary::DataRequest> const request =
                ask([&] { return dictionary->getResource(name); });
            if (!request)
                continue;
            if (request->isFinished()) {
                if (request->dataSize() >= 0) {
                    dropPendingRequests();
                    pendingResourceRequests.push_back(request);
                    resourceDownloadFinished();
                    return;
                }
                continue;
            }
            takePendingRequest(request);
        }
    } else {
        QString contentType;
        sptr<Dictionary::DataRequest> const request =
            ask([&] { return articleNetworkManager.getResource(url, contentType); });
        if (request && request->isFinished() && request->dataSize() >= 0) {
            pendingResourceRequests.push_back(request);
            resourceDownloadFinished();
            return;
        }
        if (request && !request->isFinished())
            takePendingRequest(request);
    }

    if (pendingResourceRequests.empty())
        message(this, QMessageBox::Critical, tr("The referenced resource doesn't exist."));
    else
        resourceDownloadFinished();
}

void ArticleView::resourceDownloadFinished() {
    if (pendingResourceRequests.empty())
        return;
    sptr<Dictionary::DataRequest> taken;
    for (auto i = pendingResourceRequests.begin(); i != pendingResourceRequests.end();) {
        if (!(*i)->isFinished()) {
            ++i;
            continue;
        }
        if ((*i)->dataSize() < 0) {
            disconnect(i->get(), nullptr, this, nullptr);
            i = pendingResourceRequests.erase(i);
            continue;
        }
        taken = *i;
        break;
    }

    if (!taken) {
        if (pendingResourceRequests.empty())
            message(this, QMessageBox::Critical, tr("The referenced resource failed to download."));
        return;
    }

    std::vector<char> const data = taken->getFullData();
    dropPendingRequests();
    if (pendingResourceUrl.scheme() == "lxau")
        playResource(data);
    else
        openResourceOnDesktop(data);
}

void ArticleView::playResource(std::vector<char> const& data) {
    ExternalViewer* viewer = nullptr;
    try {
        viewer = new ExternalViewer(this, data, "wav", cfg.preferences.audioPlaybackProgram);
        viewer->start();
    } catch (ExternalViewer::Ex const& e) {
        delete viewer;
        message(this, QMessageBox::Critical,
                tr("Failed to run a player to play sound file: %1")
                    .arg(QString::fromLocal8Bit(e.what())));
    }
}

void ArticleView::openResourceOnDesktop(std::vector<char> const& data) {
    cleanupTemp();

    // The desktop picks the program by the file's name: a picture, sound,
    // video or PDF gets a name that says what its bytes are, and anything
    // else is opened only when the user agrees.
    QMimeType const type = QMimeDatabase().mimeTypeForData(
        QByteArray::fromRawData(data.data(), qsizetype(data.size())));
    QString name = pendingResourceUrl.path().section('/', -1);
    name.replace(QRegularExpression("[\\x00-\\x1f]"), "_");
    bool const media = isMediaType(type);
    if (media && !type.suffixes().contains(QFileInfo(name).suffix(), Qt::CaseInsensitive) &&
        !type.preferredSuffix().isEmpty())
        name += "." + type.preferredSuffix();
    if (!media && message(this, QMessageBox::Question,
                          tr("The resource %1 is not a picture, sound, video or PDF file. "
                             "Open it with the program your desktop chooses?")
                              .arg(name),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    QTemporaryFile file(QDir::temp().filePath("XXXXXX-" + name));
    if (!file.open() || file.write(data.data(), qint64(data.size())) != qint64(data.size())) {
        message(this, QMessageBox::Critical, tr("Failed to create temporary file."));
        return;
    }
    file.setAutoRemove(false);
    openedTempFile = QFileInfo(file.fileName()).absoluteFilePath();
    file.close();

    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(openedTempFile)))
        message(
            this, QMessageBox::Critical,
            tr("Failed to auto-open resource file, try opening manually: %1.").arg(openedTempFile));
}

bool ArticleView::hasSound() const {
    return pageHasSound;
}

void ArticleView::playSound() {
    QUrl const referrer = webPage()->url();
    runPageScript(audioLinkScript, [this, referrer](QVariant const& link) {
        if (link.typeId() == QMetaType::QString)
            openLink(QUrl::fromEncoded(link.toString().toUtf8()), referrer);
    });
}

void ArticleView::cleanupTemp() {
    if (openedTempFile.isEmpty())
        return;
    QFile::remove(openedTempFile);
    openedTempFile.clear();
}

// The find bar

void ArticleView::openSearch() {
    if (!findBarOpen) {
        ui->searchFrame->show();
        ui->searchText->setText(getTitle());
        findBarOpen = true;
    }
    ui->searchText->setFocus();
    ui->searchText->selectAll();
    if (webView()->hasSelection())
        clearPageSelection();
    setNoResults(false);
}

bool ArticleView::closeSearch() {
    if (!findBarOpen)
        return false;
    ui->searchFrame->hide();
    ui->definition->setFocus();
    findBarOpen = false;
    // Ends the web engine's search: its marks go, the occurrence found last
    // stays selected.
    webPage()->findText(QString());
    findState = {};
    return true;
}

void ArticleView::on_searchCloseButton_clicked() {
    closeSearch();
}

void ArticleView::on_searchText_textEdited() {
    performFindOperation(true, false);
}

void ArticleView::on_searchNext_clicked() {
    performFindOperation(false, false);
}

void ArticleView::on_searchText_returnPressed() {
    performFindOperation(false, false);
}

void ArticleView::on_searchPrevious_clicked() {
    performFindOperation(false, true);
}

void ArticleView::clearPageSelection() {
    runPageScript(clearSelectionScript, nullptr);
}

// The web engine runs one search at a time, always wraps around the ends of
// the page and marks every occurrence. A step is the next or previous
// occurrence of that search; a step that wraps around an end finds nothing
// and goes back to where it was, as a search that does not wrap would.
void ArticleView::performFindOperation(bool restart, bool backwards) {
    QString const text = ui->searchText->text();
    bool const caseSensitive = ui->searchCaseSensitive->isChecked();

    if (restart || text != findState.text || caseSensitive != findState.caseSensitive) {
        if (findState.activeMatch > 0 || !findState.text.isEmpty())
            webPage()->findText(QString());
        findState = {};
        if (restart)
            clearPageSelection();
    }

    if (text.isEmpty()) {
        setNoResults(false);
        return;
    }

    if (backwards && findState.activeMatch == 0 && !webView()->hasSelection()) {
        // Backwards from the top of the page.
        setNoResults(true);
        return;
    }

    QWebEnginePage::FindFlags flags;
    if (caseSensitive)
        flags |= QWebEnginePage::FindCaseSensitively;
    if (backwards)
        flags |= QWebEnginePage::FindBackward;
    quint64 const generation = pageGeneration;
    webPage()->findText(
        text, flags,
        [this, generation, text, caseSensitive, backwards](QWebEngineFindTextResult const& result) {
            if (generation == pageGeneration)
                findStepDone(text, caseSensitive, backwards, result.numberOfMatches(),
                             result.activeMatch());
        });
}

void ArticleView::findStepDone(QString const& text, bool caseSensitive, bool backwards, int matches,
                               int activeMatch) {
    if (text != ui->searchText->text() || caseSensitive != ui->searchCaseSensitive->isChecked())
        return; // a later search has replaced this one

    int const previous = findState.text == text ? findState.activeMatch : 0;
    bool found = matches > 0 && activeMatch > 0;
    if (found && previous > 0 && (backwards ? activeMatch >= previous : activeMatch <= previous)) {
        // Wrapped around: step back to the occurrence it left.
        found = false;
        QWebEnginePage::FindFlags flags;
        if (caseSensitive)
            flags |= QWebEnginePage::FindCaseSensitively;
        if (!backwards)
            flags |= QWebEnginePage::FindBackward;
        webPage()->findText(text, flags);
        activeMatch = previous;
    }
    findState = {text, caseSensitive, matches, matches > 0 ? activeMatch : 0};
    setNoResults(!found);
}

void ArticleView::setNoResults(bool noResults) {
    if (ui->searchText->property("noResults").toBool() == noResults)
        return;
    ui->searchText->setProperty("noResults", noResults);
    // The window's style sheet colours the field by that property; setting
    // the sheet again makes the toolkit read the property anew.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (!widget->styleSheet().isEmpty()) {
            widget->setStyleSheet(widget->styleSheet());
            break;
        }
}

// The context menu

void ArticleView::contextMenuRequested(QPoint const& pos) {
    QWebEngineContextMenuRequest const* request = webView()->lastContextMenuRequest();
    ContextMenuTarget target;
    target.pos = pos;
    if (request)
        target.link = request->linkUrl();
    if (webView()->hasSelection())
        target.selection = webView()->selectedText();
    target.pageUrl = webPage()->url();

    runViewScript(takeContextLinkScript, [this, target](QVariant const& link) mutable {
        if (!link.toString().isEmpty())
            target.link = QUrl(link.toString());
        withCurrentArticle([this, target](QString const& article) mutable {
            target.currentArticle = article;
            showContextMenu(target);
        });
    });
}

void ArticleView::showContextMenu(ContextMenuTarget const& target) {
    QMenu menu(this);

    QAction* followLink = nullptr;
    QAction* followLinkNewTab = nullptr;
    if (target.link.isValid() && !target.link.isEmpty()) {
        followLink = menu.addAction(tr("&Open Link"));
        if (!isPopupView)
            followLinkNewTab =
                menu.addAction(QIcon(":/icons/addtab.png"), tr("Open Link in New &Tab"));
        QString const scheme = target.link.scheme();
        if (scheme == "http" || scheme == "https" || scheme == "ftp" || scheme == "mailto")
            menu.addAction(webView()->pageAction(QWebEnginePage::CopyLinkToClipboard));
    }

    QAction* lookUpSelection = nullptr;
    QAction* lookUpSelectionNewTab = nullptr;
    QAction* lookUpSelectionInGroup = nullptr;
    QAction* lookUpSelectionInGroupNewTab = nullptr;
    unsigned const pageGroup = getGroup(target.pageUrl);
    unsigned const comboGroup = groupComboBox ? groupComboBox->getCurrentGroup() : 0;
    // The selection is looked up without the blanks around it, as the
    // search line and the popup look up theirs; a selection of blanks only
    // is looked up nowhere, but can still be copied.
    QString const selection = target.selection.trimmed();
    QString const shown = menuText(shownSelection(selection));
    if (!selection.isEmpty()) {
        lookUpSelection = menu.addAction(tr("&Look up \"%1\"").arg(shown));
        if (!isPopupView)
            lookUpSelectionNewTab = menu.addAction(QIcon(":/icons/addtab.png"),
                                                   tr("Look up \"%1\" in &New Tab").arg(shown));
        Instances::Group const* group = groupComboBox && comboGroup != pageGroup
                                            ? runtimeGroups.findGroup(comboGroup)
                                            : nullptr;
        if (group) {
            QIcon const icon = group->icon.isEmpty() ? QIcon() : QIcon(":/flags/" + group->icon);
            QString const groupName = menuText(group->name);
            lookUpSelectionInGroup =
                menu.addAction(icon, tr("Look up \"%1\" in %2").arg(shown, groupName));
            if (!isPopupView)
                lookUpSelectionInGroupNewTab =
                    menu.addAction(QIcon(":/icons/addtab.png"),
                                   tr("Look up \"%1\" in %2 in &New Tab").arg(shown, groupName));
        }
    }
    if (!target.selection.isEmpty())
        menu.addAction(webView()->pageAction(QWebEnginePage::Copy));

    std::map<QAction*, QString> dictionaryEntries;
    constexpr qsizetype maxDictionaryEntries = 20;
    if (!menu.isEmpty() && !articlesList.isEmpty())
        menu.addSeparator();
    for (qsizetype i = 0; i < articlesList.size() && i < maxDictionaryEntries; ++i) {
        std::string const id = articlesList[i].toStdString();
        for (auto d = allDictionaries.rbegin(); d != allDictionaries.rend(); ++d)
            if ((*d)->getId() == id) {
                QAction* entry = menu.addAction((*d)->getIcon(),
                                                menuText(QString::fromStdString((*d)->getName())));
                dictionaryEntries[entry] = articlesList[i];
                break;
            }
    }
    if (articlesList.size() > maxDictionaryEntries)
        menu.addAction(".........");

    if (menu.isEmpty())
        return;
    QAction* chosen = menu.exec(ui->definition->mapToGlobal(target.pos));
    if (!chosen)
        return;

    if (chosen == followLink)
        linkClicked(target.link);
    else if (chosen == followLinkNewTab)
        emit openLinkInNewTab(target.link, target.pageUrl, target.currentArticle);
    else if (chosen == lookUpSelection)
        showDefinition(selection, pageGroup, target.currentArticle);
    else if (chosen == lookUpSelectionNewTab)
        emit showDefinitionInNewTab(selection, pageGroup, target.currentArticle);
    else if (chosen == lookUpSelectionInGroup)
        showDefinition(selection, comboGroup);
    else if (chosen == lookUpSelectionInGroupNewTab)
        emit showDefinitionInNewTab(selection, comboGroup, QString());
    else if (auto const entry = dictionaryEntries.find(chosen); entry != dictionaryEntries.end())
        setCurrentArticle(articlePrefix + entry->second, true);
}

#include "articleview.moc"
