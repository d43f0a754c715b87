/*
 * Builds the main window and carries a lookup through it: typed text goes to the word finder, its
 * ranked matches fill the word list, and a chosen word is shown in the current tab's article view.
 * The loaded dictionaries and the runtime groups made from them serve the finder, the tabs and the
 * scan popup, so a reload first drops the popup and clears the finder, and afterwards come the
 * groups, the popup and the hotkeys, in that order. Settings are changed in cfg and saved after
 * the dialogs and on destruction. Events can arrive while the constructor loads, so `constructed`
 * and `quitWhenConstructed` hold back or remember what the user does meanwhile.
 */
#include "ui/mainwindow.h"

#include "dialogs/editdictionaries.h"
#include "dialogs/preferences.h"
#include "engine/loaddictionaries.h"
#include "popup/hotkeyedit.h"
#include "ui/articleview.h"
#include "ui/autostart.h"
#include "ui/configerror.h"
#include "ui/project.h"
#include "ui/releasecheck.h"
#include "ui_about.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QSaveFile>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>

namespace {

// A failed release check is asked again after two hours.
constexpr std::chrono::milliseconds releaseCheckRetry{7200000};

// The state version of the stored toolbar and dock layout.
constexpr int windowStateVersion = 1;

// Factors, not percentages: 0.7 is 70 % of the normal size. applyZoomFactor() holds the stored
// factor within the two bounds, so zoomin() and zoomout() may add or take a step without looking
// at them.
constexpr double minimumZoom = 0.7;
constexpr double maximumZoom = 3.0;
constexpr double zoomStep = 0.1;

// Tab texts show "&" as it is instead of taking it as a mnemonic.
QString tabText(QString text) {
    // The text comes by value, so replacing in place leaves the caller's string alone. "R&D"
    // becomes "R&&D", which the tab bar draws as "R&D".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A resource that cannot be opened gives an empty array, so applyQtStyleSheet() can append the
// result unchecked: a display style without a sheet of its own simply adds nothing.
QByteArray readResource(QString const& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The platform's native interface as the object it is. Its class, a
// QObject and nothing else, is declared only in the platform headers, which
// the toolkit's public ones do not include.
QObject* platformNativeObject() {
    return reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
}

// Turns the stored number into the toolkit's proxy type. A server that is switched off and a
// number outside 0 to 2 both give NoProxy, for which applyProxySettings() sets neither host nor
// credentials.
QNetworkProxy::ProxyType proxyType(Config::ProxyServer const& server) {
    if (!server.enabled)
        return QNetworkProxy::NoProxy;
    switch (server.type) {
    case 0:
        return QNetworkProxy::Socks5Proxy;
    case 1:
        return QNetworkProxy::HttpProxy;
    case 2:
        return QNetworkProxy::HttpCachingProxy;
    default:
        return QNetworkProxy::NoProxy;
    }
}

} // namespace

// The stages build on one another: widgets and actions, connections, the stored layout, the
// dictionaries, the first tab, the window on the screen, and last the popup, the hotkeys and the
// release timer. Moving a step needs care: updateTrayIcon() reads scanEnableAction, the first
// lookup needs a tab, and installHotKeys() looks at scanPopup.
MainWindow::MainWindow(Config::Class& cfg_)
    : groupLabel(&groupBar)
    , groupList(&groupBar)
    , focusTranslateLineAction(this)
    , addTabAction(this)
    , closeCurrentTabAction(this)
    , switchToNextTabAction(this)
    , switchToPrevTabAction(this)
    , trayIconMenu(this)
    , addTabButton(this)
    , cfg(cfg_)
    , articleMaker(allDictionaries, runtimeGroups, cfg.preferences.displayStyle)
    , articleNetworkManager(this, allDictionaries, articleMaker)
    , viewProfileRelease{articleNetworkManager}
    , dictionaryNetworkManager(this)
    , wordFinder(this)
    , updateCheckTimer(this) {
    // Set before setupUi() makes the widgets, so that they are styled from the start instead of
    // being restyled afterwards.
    applyQtStyleSheet(cfg.preferences.displayStyle);

    ui.setupUi(this);

    // The group bar is the search pane's title bar.
    groupLabel.setObjectName(QStringLiteral("groupLabel"));
    groupList.setObjectName(QStringLiteral("groupList"));
    groupLabel.setText(tr("Look up in:"));
    groupBarLayout.setContentsMargins(8, 5, 8, 4);
    groupBarLayout.addWidget(&groupLabel);
    groupBarLayout.addWidget(&groupList);
    groupBarLayout.addStretch();
    groupBar.setLayout(&groupBarLayout);
    ui.searchPane->setTitleBarWidget(&groupBar);

    // The stored window state finds the toolbar by its object name.
    navToolbar = addToolBar(tr("Navigation"));
    navToolbar->setObjectName(QStringLiteral("navToolbar"));
    navBackAction =
        navToolbar->addAction(QIcon(QStringLiteral(":/icons/previous.png")), tr("Back"));
    navForwardAction =
        navToolbar->addAction(QIcon(QStringLiteral(":/icons/next.png")), tr("Forward"));
    navToolbar->addSeparator();
    navToolbar->addAction(ui.print);
    navToolbar->addAction(ui.saveArticle);
    navToolbar->addSeparator();
    scanEnableAction =
        navToolbar->addAction(QIcon(QStringLiteral(":/icons/wizard.png")), tr("Scan Popup"));
    scanEnableAction->setCheckable(true);
    scanEnableAction->setVisible(cfg.preferences.enableScanPopup);
    // The starting state is set before the signal is connected, so scanEnableToggled() does not
    // run for it. makeScanPopup() reads the check mark later and starts the scanning.
    scanEnableAction->setChecked(cfg.preferences.enableScanPopup &&
                                 cfg.preferences.startWithScanPopupOn);
    connect(scanEnableAction, &QAction::toggled, this, &MainWindow::scanEnableToggled);
    navToolbar->addSeparator();
    navPronounceAction = navToolbar->addAction(QIcon(QStringLiteral(":/icons/playsound.png")),
                                               tr("Pronounce Word (Alt+S)"));
    navPronounceAction->setShortcut(QKeySequence(QStringLiteral("Alt+S")));
    // Stays off until updatePronounceAvailability() finds a current view with a sound.
    navPronounceAction->setEnabled(false);
    connect(navPronounceAction, &QAction::triggered, this, qOverload<>(&MainWindow::pronounce));
    navToolbar->addSeparator();
    zoomInAction =
        navToolbar->addAction(QIcon(QStringLiteral(":/icons/icon32_zoomin.png")), tr("Zoom In"));
    zoomOutAction =
        navToolbar->addAction(QIcon(QStringLiteral(":/icons/icon32_zoomout.png")), tr("Zoom Out"));
    zoomBaseAction = navToolbar->addAction(QIcon(QStringLiteral(":/icons/icon32_zoombase.png")),
                                           tr("Normal Size"));
    navBackAction->setObjectName(QStringLiteral("navBackAction"));
    navForwardAction->setObjectName(QStringLiteral("navForwardAction"));
    scanEnableAction->setObjectName(QStringLiteral("scanEnableAction"));
    navPronounceAction->setObjectName(QStringLiteral("navPronounceAction"));
    zoomInAction->setObjectName(QStringLiteral("zoomInAction"));
    zoomOutAction->setObjectName(QStringLiteral("zoomOutAction"));
    zoomBaseAction->setObjectName(QStringLiteral("zoomBaseAction"));
    connect(zoomInAction, &QAction::triggered, this, &MainWindow::zoomin);
    connect(zoomOutAction, &QAction::triggered, this, &MainWindow::zoomout);
    connect(zoomBaseAction, &QAction::triggered, this, &MainWindow::unzoom);

    connect(trayIconMenu.addAction(tr("Show &Main Window")), &QAction::triggered, this,
            &MainWindow::showMainWindow);
    // The toolbar's own action is used again here, so the check mark and the visibility agree in
    // both places without further code.
    trayIconMenu.addAction(scanEnableAction);
    trayIconMenu.addSeparator();
    connect(trayIconMenu.addAction(tr("&Quit")), &QAction::triggered, this,
            &MainWindow::quitApplication);

    // Window-level shortcuts, with fixed key sequences. Esc also works in a
    // floating search pane.
    auto const shortcut = [this](QAction& action, QKeySequence const& keys, auto slot) {
        // With this context the keys work while the focus is in the widget that the action is
        // added to, or in one of its children. An action therefore does nothing until it has been
        // added to a widget, as happens below.
        action.setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action.setShortcut(keys);
        connect(&action, &QAction::triggered, this, slot);
    };
    shortcut(focusTranslateLineAction, QKeySequence(Qt::Key_Escape),
             &MainWindow::focusTranslateLine);
    ui.centralWidget->addAction(&focusTranslateLineAction);
    ui.searchPaneWidget->addAction(&focusTranslateLineAction);
    // The group list sits in the pane's title bar and not inside searchPaneWidget, so it needs the
    // Esc action added to itself.
    groupList.addAction(&focusTranslateLineAction);
    shortcut(addTabAction, QKeySequence(QStringLiteral("Ctrl+T")), &MainWindow::addNewTab);
    shortcut(closeCurrentTabAction, QKeySequence(QStringLiteral("Ctrl+W")),
             &MainWindow::closeCurrentTab);
    shortcut(switchToNextTabAction, QKeySequence(QStringLiteral("Ctrl+PgDown")),
             &MainWindow::switchToNextTab);
    shortcut(switchToPrevTabAction, QKeySequence(QStringLiteral("Ctrl+PgUp")),
             &MainWindow::switchToPrevTab);
    addAction(&addTabAction);
    addAction(&closeCurrentTabAction);
    addAction(&switchToNextTabAction);
    addAction(&switchToPrevTabAction);

    // From here on the tray icon can show the window, while the
    // dictionaries load and before the first tab exists: until the
    // constructor has finished, what needs either waits.
    setWaitingActionsEnabled(false);
    // Makes the icon if the preferences want one; it also sets the tooltip to the program's name,
    // so the loading text has to be set after it.
    updateTrayIcon();
    if (trayIcon)
        trayIcon->setToolTip(tr("Loading..."));
    // A system tray can start or end while the program runs. On X11 the
    // platform's native interface tells when, by a signal of its own; the
    // File menu looks again whenever it opens.
    if (QObject* const native = platformNativeObject();
        native && native->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(native, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(systemTrayChanged()));
    connect(ui.menuFile, &QMenu::aboutToShow, this, &MainWindow::systemTrayChanged);

    connect(navBackAction, &QAction::triggered, this, &MainWindow::backClicked);
    connect(navForwardAction, &QAction::triggered, this, &MainWindow::forwardClicked);

    addTabButton.setAutoRaise(true);
    addTabButton.setIcon(QIcon(QStringLiteral(":/icons/addtab.png")));
    ui.tabWidget->clear();
    ui.tabWidget->setCornerWidget(&addTabButton, Qt::TopLeftCorner);
    ui.tabWidget->setMovable(true);
    ui.tabWidget->setDocumentMode(true);
    connect(&addTabButton, &QToolButton::clicked, this, &MainWindow::addNewTab);
    connect(ui.tabWidget, &QTabWidget::tabCloseRequested, this, &MainWindow::tabCloseRequested);
    connect(ui.tabWidget, &QTabWidget::currentChanged, this, &MainWindow::tabSwitched);
    ui.tabWidget->setTabsClosable(true);

    connect(ui.quit, &QAction::triggered, this, &MainWindow::quitApplication);
    connect(ui.dictionaries, &QAction::triggered, this, &MainWindow::editDictionaries);
    connect(ui.preferences, &QAction::triggered, this, &MainWindow::editPreferences);
    connect(ui.visitHomepage, &QAction::triggered, this, &MainWindow::visitHomepage);
    connect(ui.visitForum, &QAction::triggered, this, &MainWindow::visitForum);
    connect(ui.about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(ui.actionCloseToTray, &QAction::triggered, this,
            &MainWindow::on_actionCloseToTray_activated);
    connect(ui.print, &QAction::triggered, this, &MainWindow::on_print_activated);
    connect(ui.printPreview, &QAction::triggered, this, &MainWindow::on_printPreview_activated);
    connect(ui.pageSetup, &QAction::triggered, this, &MainWindow::on_pageSetup_activated);
    connect(ui.saveArticle, &QAction::triggered, this, &MainWindow::on_saveArticle_activated);
    connect(ui.rescanFiles, &QAction::triggered, this, &MainWindow::on_rescanFiles_activated);

    connect(&groupList, &QComboBox::currentIndexChanged, this, &MainWindow::currentGroupChanged);
    connect(ui.translateLine, &QLineEdit::textChanged, this, &MainWindow::translateInputChanged);
    connect(ui.translateLine, &QLineEdit::returnPressed, this, &MainWindow::translateInputFinished);
    connect(ui.wordList, &QListWidget::itemSelectionChanged, this,
            &MainWindow::wordListSelectionChanged);
    connect(&wordFinder, &WordFinder::updated, this, &MainWindow::prefixMatchUpdated);
    connect(&wordFinder, &WordFinder::finished, this, &MainWindow::prefixMatchFinished);
    // eventFilter() gets the keys of these two widgets before they do, which lets the arrow keys
    // move between the line and the list.
    ui.translateLine->installEventFilter(this);
    ui.wordList->installEventFilter(this);

    // Empty arrays mean that no layout has been stored, and the form's own stays. The state is
    // restored after the toolbar has been made, since restoreState() places what exists by then,
    // and it refuses a state saved under another version number.
    if (!cfg.mainWindowGeometry.isEmpty())
        restoreGeometry(cfg.mainWindowGeometry);
    if (!cfg.mainWindowState.isEmpty())
        restoreState(cfg.mainWindowState, windowStateVersion);

    // Comes before the load, which is given a network manager: requests made during it already go
    // by the chosen proxy.
    applyProxySettings();

    makeDictionaries();

    // Needed before the next statement, which uses currentView() without a null check.
    addNewTab();
    // The article maker knows its help pages by their titles in its own
    // context, so the title is asked for there.
    currentView()->showDefinition(ArticleMaker::tr("Welcome!"), Instances::helpGroupId, QString());

    ui.translateLine->setFocus();

    // The second call puts the program's name in place of the loading tooltip.
    updateTrayIcon();
    // Brings a stored factor that lies outside the bounds back into them, and sets the zoom
    // actions to match. The popup does not exist yet, which applyZoomFactor() allows for.
    applyZoomFactor();

    // Quit chosen during the load has hidden the window for good.
    if (!startsInTray() && !quitWhenConstructed) {
        show();
        focusTranslateLine();
    }

    // The window is on the screen from show() on, and drawn once the event
    // loop runs: what is not seen in it is made after show() so as not to
    // delay it. The popup comes first, as the clipboard hotkey needs it.
    makeScanPopup();
    setAutostart(cfg.preferences.autoStart);
    installHotKeys();

    updateCheckTimer.setObjectName(QStringLiteral("updateCheckTimer"));
    updateCheckTimer.setSingleShot(true);
    connect(&updateCheckTimer, &QTimer::timeout, this, &MainWindow::checkForNewRelease);
    prepareNewReleaseChecks();

    doDeferredInit(allDictionaries);

    // The window is made: what waited may run now, and what was typed
    // meanwhile is looked for in the loaded dictionaries.
    constructed = true;
    setWaitingActionsEnabled(true);
    if (!ui.translateLine->text().isEmpty())
        translateInputChanged(ui.translateLine->text());
}

MainWindow::~MainWindow() {
    cfg.mainWindowState = saveState(windowStateVersion);
    cfg.mainWindowGeometry = saveGeometry();
    // An exception that left a destructor would end the program at once, so a failed save is
    // caught and reported here. The message gets no parent, as this window is on its way out.
    try {
        Config::save(cfg);
    } catch (Config::exError const& error) {
        reportConfigError(nullptr, error);
    }

    // The tabs are deleted by hand because the members die before the base class deletes its
    // children: views left to the base class would outlive the network manager and the
    // dictionaries they were made with.
    while (ui.tabWidget->count()) {
        QWidget* const page = ui.tabWidget->widget(0);
        // removeTab() does not delete the page, hence the separate delete. It may also call
        // tabSwitched(), which copes with there being no current view after the last tab.
        ui.tabWidget->removeTab(0);
        delete page;
    }
}

int MainWindow::runUntilQuit() {
    return quitWhenConstructed ? 0 : QCoreApplication::exec();
}

void MainWindow::setWaitingActionsEnabled(bool enabled) {
    // What needs a tab or the loaded dictionaries, or would open a dialog or
    // a second load inside the first one.
    for (QAction* const action :
         {ui.saveArticle, ui.print, ui.printPreview, ui.pageSetup, ui.rescanFiles, ui.dictionaries,
          ui.preferences, &addTabAction, &closeCurrentTabAction, &switchToNextTabAction,
          &switchToPrevTabAction, navBackAction, navForwardAction})
        action->setEnabled(enabled);
    // The corner button reaches addNewTab() by a connection of its own, so disabling addTabAction
    // does not cover it.
    addTabButton.setEnabled(enabled);
}

// As a member's destructor this runs after the body of ~MainWindow() has deleted the tabs. That
// order matters, because a web engine profile has to outlive the pages that use it. When there is
// no profile, findChild() gives null and the delete does nothing.
MainWindow::ViewProfileRelease::~ViewProfileRelease() {
    delete manager.findChild<QWebEngineProfile*>(QString(), Qt::FindDirectChildrenOnly);
}

// The wish to start hidden counts only when there is a tray to start in; otherwise the constructor
// shows the window.
bool MainWindow::startsInTray() const {
    return cfg.preferences.startToTray && livesInTray();
}

bool MainWindow::livesInTray() const {
    // Without a system tray the icon shows nowhere, and a window hidden into
    // it would never be seen again.
    return cfg.preferences.enableTrayIcon && QSystemTrayIcon::isSystemTrayAvailable();
}

// The sheets are joined from general to particular: the built-in one, the display style's, then
// the user's own file. For rules of equal weight the later one wins, so the user's file can
// override the others. Called again when the preferences change the style.
void MainWindow::applyQtStyleSheet(QString const& displayStyle) {
    QByteArray css = readResource(QStringLiteral(":/qt-style.css"));
    if (!displayStyle.isEmpty())
        css += readResource(QStringLiteral(":/qt-style-st-%1.css").arg(displayStyle));
    try {
        QFile user(Config::getUserQtCssFileName());
        if (user.open(QIODevice::ReadOnly))
            css += user.readAll();
    } catch (Config::exError const&) {
        // Without a per-user folder there is no user sheet to add.
    }
    // The text ends at the first null byte, so that "a{}", a null byte and "b{}" give just "a{}".
    // Without a null byte indexOf() returns -1 and the whole text is used.
    qsizetype const end = css.indexOf('\0');
    if (end >= 0)
        css.truncate(end);
    setStyleSheet(QString::fromUtf8(css));
}

void MainWindow::applyProxySettings() {
    Config::ProxyServer const& server = cfg.preferences.proxyServer;
    QNetworkProxy proxy(proxyType(server));
    if (proxy.type() != QNetworkProxy::NoProxy) {
        proxy.setHostName(server.host);
        proxy.setPort(static_cast<quint16>(server.port));
        // An empty user name or password is left unset on the proxy object.
        if (!server.user.isEmpty())
            proxy.setUser(server.user);
        if (!server.password.isEmpty())
            proxy.setPassword(server.password);
    }
    // Set in either case: a proxy of type NoProxy replaces the one that an earlier call installed,
    // which is how switching the server off in the preferences takes effect without a restart.
    QNetworkProxy::setApplicationProxy(proxy);
}

void MainWindow::updateStatusLine() {
    uint32_t articles = 0;
    uint32_t words = 0;
    for (sptr<Dictionary::Class> const& dictionary : allDictionaries) {
        articles += dictionary->getArticleCount();
        words += dictionary->getWordCount();
    }
    // Shown without a time limit, so the counts stay until translateInputChanged() clears the
    // status bar at the next change of the text.
    statusBar()->showMessage(tr("%1 dictionaries, %2 articles, %3 words")
                                 .arg(allDictionaries.size())
                                 .arg(articles)
                                 .arg(words));
}

// Search pane and word list

std::vector<sptr<Dictionary::Class>> const& MainWindow::getActiveDicts() {
    // The combo box has one item per runtime group in the same order, so its index serves for
    // runtimeGroups too. With no selection (-1) or no groups the search runs over the whole set of
    // loaded dictionaries.
    int const index = groupList.currentIndex();
    if (runtimeGroups.empty() || index < 0 || static_cast<size_t>(index) >= runtimeGroups.size())
        return allDictionaries;
    return runtimeGroups[index].dictionaries;
}

// The style sheet's rules are not looked at again when a dynamic property changes. Taking the
// style off and putting it back makes the line show its new "noResults" value.
void MainWindow::restyleTranslateLine() {
    ui.translateLine->style()->unpolish(ui.translateLine);
    ui.translateLine->style()->polish(ui.translateLine);
}

// Runs on typing, and is also called directly with the unchanged text to repeat a search: by
// currentGroupChanged() for another group and by the constructor for what was typed during the
// load.
void MainWindow::translateInputChanged(QString const& text) {
    if (!statusBar()->currentMessage().isEmpty())
        statusBar()->clearMessage();

    // The dictionaries are not there yet; the constructor searches for the
    // text once they are.
    if (!constructed)
        return;
    QString const word = text.trimmed();
    // Text of nothing but blanks starts no search, so no finish will come to tidy up. The list,
    // the wait cursor and the "noResults" mark are therefore reset here.
    if (word.isEmpty()) {
        wordFinder.cancel();
        ui.wordList->clear();
        ui.wordList->unsetCursor();
        if (ui.translateLine->property("noResults").toBool()) {
            ui.translateLine->setProperty("noResults", false);
            restyleTranslateLine();
        }
        return;
    }
    // Stays until the finished signal leads to updateMatchResults(true), or until the line is
    // emptied.
    ui.wordList->setCursor(Qt::WaitCursor);
    wordFinder.prefixMatch(word, getActiveDicts());
}

void MainWindow::prefixMatchUpdated() {
    updateMatchResults(false);
}

void MainWindow::prefixMatchFinished() {
    updateMatchResults(true);
}

// Rewrites the rows in place instead of clearing the list, since it runs repeatedly during one
// search. With five rows and three results, rows 0 to 2 get the new words and rows 4 and 3 are
// removed from the end. Speculative matches are set in italics, and a reused row loses its italics
// when its new word is not speculative.
void MainWindow::updateMatchResults(bool finished) {
    WordFinder::SearchResults const& results = wordFinder.getRankedResults();
    QListWidget& list = *ui.wordList;

    list.setUpdatesEnabled(false);
    for (size_t i = 0; i < results.size(); ++i) {
        QString const& word = results[i].first;
        bool const speculative = results[i].second;
        if (QListWidgetItem* const item = list.item(static_cast<int>(i))) {
            if (item->text() != word)
                item->setText(word);
            QFont font = item->font();
            if (font.italic() != speculative) {
                font.setItalic(speculative);
                item->setFont(font);
            }
        } else {
            // Passing the list to the item's constructor appends it at the end, so the new item
            // lands in row i, as the rows before it exist already.
            auto* const added = new QListWidgetItem(word, &list);
            if (speculative) {
                QFont font = added->font();
                font.setItalic(true);
                added->setFont(font);
            }
        }
    }
    while (static_cast<size_t>(list.count()) > results.size())
        delete list.takeItem(list.count() - 1);
    // The rows may hold other words now, so the view goes back to the top and the selection and
    // current row are dropped. wordListSelectionChanged() then finds nothing selected and leaves
    // the article as it is.
    if (list.count()) {
        list.scrollToItem(list.item(0), QAbstractItemView::PositionAtTop);
        list.selectionModel()->clear();
    }
    list.setUpdatesEnabled(true);

    // An interim update leaves the wait cursor and the "noResults" mark alone: an empty list says
    // nothing until the search has ended.
    if (!finished)
        return;
    list.unsetCursor();
    bool const noResults = results.empty();
    // The line is restyled only when the mark really changes, not after each search.
    if (ui.translateLine->property("noResults").toBool() != noResults) {
        ui.translateLine->setProperty("noResults", noResults);
        restyleTranslateLine();
    }
    if (!wordFinder.getSearchError().isEmpty())
        statusBar()->showMessage(tr("WARNING: %1").arg(wordFinder.getSearchError()));
}

// Selecting is enough to show a word, so moving through the list with the arrow keys shows one
// article after another. A cleared selection is ignored.
void MainWindow::wordListSelectionChanged() {
    QList<QListWidgetItem*> const selected = ui.wordList->selectedItems();
    if (!selected.isEmpty())
        showTranslationFor(selected.front()->text());
}

void MainWindow::showTranslationFor(QString const& word) {
    ArticleView* const view = currentView();
    if (!view)
        return;
    // Switched off before the new lookup, so that the button does not stand for the previous
    // article's sound. It is set again below from what the view knows at that time, and once more
    // by pageLoaded().
    navPronounceAction->setEnabled(false);
    unsigned group = 0;
    // Without a valid selection the group id passed on stays 0.
    int const index = groupList.currentIndex();
    if (index >= 0 && static_cast<size_t>(index) < runtimeGroups.size())
        group = runtimeGroups[index].id;
    view->showDefinition(word, group, QString());
    updatePronounceAvailability();
}

void MainWindow::translateInputFinished() {
    QString const word = ui.translateLine->text();
    if (word.isEmpty() || !constructed)
        return;
    // Ctrl+Enter keeps the present article: addNewTab() switches to the tab it makes, so the
    // lookup below goes there.
    if (QApplication::keyboardModifiers() & Qt::ControlModifier)
        addNewTab();
    showTranslationFor(word);
    // A floating search pane is a window of its own. The main window has to become the active one
    // for the article to receive keys after the focus change.
    if (ui.searchPane->isFloating())
        activateWindow();
    focusCurrentWebView();
}

// Returning true swallows a key, and false lets the widget handle it as usual. Objects other than
// the translate line and the word list go to the base class.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    bool const ours = watched == ui.translateLine || watched == ui.wordList;
    if (!ours)
        return QMainWindow::eventFilter(watched, event);
    if (event->type() != QEvent::KeyPress)
        return false;

    auto const* const key = static_cast<QKeyEvent*>(event);
    QListWidget& list = *ui.wordList;
    if (watched == ui.translateLine) {
        // Down in the line selects the first match, which shows its article through
        // wordListSelectionChanged(). With an empty list the key stays with the line.
        if (key->matches(QKeySequence::MoveToNextLine) && list.count()) {
            list.setFocus();
            list.setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
            return true;
        }
        return false;
    }
    // Up in the first row goes back to the line. The row is deselected on the way: if it stayed
    // selected, the next Down would change no selection, send no signal and show no article.
    if (key->matches(QKeySequence::MoveToPreviousLine) && list.currentRow() == 0) {
        list.setCurrentRow(0, QItemSelectionModel::Clear);
        ui.translateLine->setFocus();
        return true;
    }
    // The selected word's article is on display already, so Enter merely moves the focus to it.
    if (key->matches(QKeySequence::InsertParagraphSeparator) && !list.selectedItems().isEmpty()) {
        if (ui.searchPane->isFloating())
            activateWindow();
        focusCurrentWebView();
        return true;
    }
    return false;
}

void MainWindow::focusTranslateLine() {
    // When closeSearch() returns true, Esc has done its work and the focus stays where it is; a
    // further press then reaches the line. The count is checked first because currentView() is
    // null without tabs.
    if (ui.tabWidget->count() && currentView()->closeSearch())
        return;
    if (ui.searchPane->isFloating())
        ui.searchPane->activateWindow();
    ui.translateLine->setFocus();
    ui.translateLine->selectAll();
}

// Takes over what is typed in an article view. A letter replaces the line's text, which starts a
// search through textChanged, and the cursor goes behind it so that typing can continue. Enter
// brings just the focus, with the old text selected.
void MainWindow::typingEvent(QString const& text) {
    if (text == QLatin1String("\n") || text == QLatin1String("\r")) {
        focusTranslateLine();
        return;
    }
    if (ui.searchPane->isFloating())
        ui.searchPane->activateWindow();
    ui.translateLine->setText(text);
    ui.translateLine->setFocus();
    ui.translateLine->setCursorPosition(static_cast<int>(text.size()));
}

// Remembers the chosen group for the next start and repeats the search for the same text in its
// dictionaries. updateGroupList() disconnects this slot while it refills the list.
void MainWindow::currentGroupChanged(int) {
    cfg.lastMainGroupId = groupList.getCurrentGroup();
    translateInputChanged(ui.translateLine->text());
}

// Tabs and article actions

ArticleView* MainWindow::currentView() const {
    // Gives null while there are no tabs, because qobject_cast() passes a null widget through.
    return qobject_cast<ArticleView*>(ui.tabWidget->currentWidget());
}

QWebEngineView* MainWindow::currentWebView() const {
    ArticleView* const view = currentView();
    return view ? view->webView() : nullptr;
}

ArticleView* MainWindow::createNewTab(bool switchToIt, QString const& name) {
    auto* const view = new ArticleView(this, articleNetworkManager, allDictionaries, runtimeGroups,
                                       false, cfg, &groupList);
    connect(view, &ArticleView::titleChanged, this, &MainWindow::titleChanged);
    connect(view, &ArticleView::iconChanged, this, &MainWindow::iconChanged);
    connect(view, &ArticleView::pageLoaded, this, &MainWindow::pageLoaded);
    connect(view, &ArticleView::openLinkInNewTab, this, &MainWindow::openLinkInNewTab);
    connect(view, &ArticleView::showDefinitionInNewTab, this, &MainWindow::showDefinitionInNewTab);
    connect(view, &ArticleView::typingEvent, this, &MainWindow::typingEvent);

    // With five tabs and the third one current (index 2), the new tab gets index 3 or, at the end,
    // index 5. Without tabs currentIndex() is -1 and both ways give 0.
    int const index = cfg.preferences.newTabsOpenAfterCurrentOne ? ui.tabWidget->currentIndex() + 1
                                                                 : ui.tabWidget->count();
    ui.tabWidget->insertTab(index, view, tabText(name));
    if (switchToIt)
        ui.tabWidget->setCurrentIndex(index);
    // Zooming reaches the tabs that exist at that moment, so a tab made later has to be given the
    // current factor.
    view->setZoomFactor(cfg.preferences.zoomFactor);
    return view;
}

void MainWindow::addNewTab() {
    createNewTab(true, tr("(untitled)"));
}

void MainWindow::showDefinitionInNewTab(QString const& word, unsigned group,
                                        QString const& fromArticle) {
    // The word serves as the tab's text until the view reports a title through titleChanged().
    createNewTab(!cfg.preferences.newTabsOpenInBackground, word)
        ->showDefinition(word, group, fromArticle);
}

void MainWindow::openLinkInNewTab(QUrl const& url, QUrl const& referrer,
                                  QString const& fromArticle) {
    createNewTab(!cfg.preferences.newTabsOpenInBackground, QString())
        ->openLink(url, referrer, fromArticle);
}

void MainWindow::titleChanged(ArticleView* view, QString const& title) {
    // Looked up by the view rather than taken from the current tab, as background tabs report
    // titles too and tabs can be moved. A view that is in no tab gives -1 and is ignored.
    int const index = ui.tabWidget->indexOf(view);
    if (index != -1)
        ui.tabWidget->setTabText(index, tabText(title));
}

void MainWindow::iconChanged(ArticleView* view, QIcon const& icon) {
    int const index = ui.tabWidget->indexOf(view);
    // When "All" is the only group, the tab gets an empty icon instead of the one reported.
    if (index != -1)
        ui.tabWidget->setTabIcon(index, runtimeGroups.size() > 1 ? icon : QIcon());
}

void MainWindow::tabCloseRequested(int index) {
    // The last tab stays open, so that lookups still have a view to go to. The test also stops
    // closeCurrentTab() from passing on an index of -1 when there are no tabs.
    if (ui.tabWidget->count() < 2)
        return;
    QWidget* const page = ui.tabWidget->widget(index);
    ui.tabWidget->removeTab(index);
    delete page;
}

void MainWindow::closeCurrentTab() {
    tabCloseRequested(ui.tabWidget->currentIndex());
}

void MainWindow::switchToNextTab() {
    int const count = ui.tabWidget->count();
    if (count < 2)
        return;
    // Wraps around at the end: with three tabs, index 2 leads to (2 + 1) % 3 = 0.
    ui.tabWidget->setCurrentIndex((ui.tabWidget->currentIndex() + 1) % count);
}

void MainWindow::switchToPrevTab() {
    int const count = ui.tabWidget->count();
    if (count < 2)
        return;
    int const current = ui.tabWidget->currentIndex();
    // The first tab is handled apart because -1 % count stays negative in C++. With three tabs,
    // index 0 leads to 2.
    ui.tabWidget->setCurrentIndex(current == 0 ? count - 1 : current - 1);
}

void MainWindow::tabSwitched(int) {
    updatePronounceAvailability();
}

void MainWindow::updatePronounceAvailability() {
    ArticleView* const view = currentView();
    navPronounceAction->setEnabled(view && view->hasSound());
}

// Null stands for the current tab's view. pageLoaded() names the view instead, since the page that
// has finished loading may be in a background tab.
void MainWindow::pronounce(ArticleView* view) {
    if (!view)
        view = currentView();
    if (view)
        view->playSound();
}

void MainWindow::pronounce() {
    pronounce(nullptr);
}

void MainWindow::pageLoaded(ArticleView* view) {
    updatePronounceAvailability();
    if (cfg.preferences.pronounceOnLoadMain)
        pronounce(view);
}

void MainWindow::focusCurrentWebView() {
    if (QWebEngineView* const webView = currentWebView())
        webView->setFocus();
}

void MainWindow::backClicked() {
    std::printf("Back\n");
    // Output to a pipe or a file is buffered in blocks; the flush makes the line appear at once.
    std::fflush(stdout);
    if (QWebEngineView* const webView = currentWebView())
        webView->back();
}

void MainWindow::forwardClicked() {
    std::printf("Forward\n");
    std::fflush(stdout);
    if (QWebEngineView* const webView = currentWebView())
        webView->forward();
}

// Made on first use and then kept, so that page setup, preview and printing work with the same
// printer settings.
QPrinter& MainWindow::getPrinter() {
    if (!printer)
        printer.emplace(QPrinter::ScreenResolution);
    return *printer;
}

void MainWindow::on_print_activated() {
    QPrinter& printer = getPrinter();
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Article"));
    // Printing goes on after this method has returned, so the view is given the printer kept by
    // the window and nothing that lives in this method. The view is looked up again because the
    // dialog has run an event loop in between.
    if (dialog.exec() == QDialog::Accepted && currentView())
        currentView()->print(&printer);
}

void MainWindow::on_printPreview_activated() {
    QPrintPreviewDialog dialog(&getPrinter(), this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
            &MainWindow::printPreviewPaintRequested);
    dialog.exec();
}

void MainWindow::printPreviewPaintRequested(QPrinter* target) {
    // The preview shows what has been painted when this returns, and the web
    // engine prints in the background.
    ArticleView* const view = currentView();
    if (!view)
        return;
    // This inner loop holds the slot back while events still get through; a wait that blocked them
    // would keep the web engine from reporting its end.
    QEventLoop printed;
    connect(view, &ArticleView::printFinished, &printed, &QEventLoop::quit);
    view->print(target);
    printed.exec();
}

void MainWindow::on_pageSetup_activated() {
    QPrinter& printer = getPrinter();
    // A printer object that is not valid, as when none is installed, gets a message in place of
    // the setup dialog.
    if (printer.isValid()) {
        QPageSetupDialog dialog(&printer, this);
        dialog.exec();
    } else {
        QMessageBox::critical(this, tr("Page Setup"),
                              tr("No printer is available. Please install one first."),
                              QMessageBox::Ok);
    }
}

void MainWindow::on_saveArticle_activated() {
    ArticleView* const view = currentView();
    if (!view)
        return;
    QFileDialog dialog(this, tr("Save Article As"), QString(), tr("Html files (*.html *.htm)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the user types a name without an ending, so "article" is saved as "article.html".
    dialog.setDefaultSuffix(QStringLiteral("html"));
    // The page's title names the file, but it may hold what no file name
    // can: the dialog would take a "/" for a folder.
    QString name = view->getTitle();
    // A page titled "AC/DC" is offered as "AC_DC.html". Null characters are replaced in the same
    // way.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
    dialog.selectFile(name + QStringLiteral(".html"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return;
    QString const fileName = dialog.selectedFiles().front();
    // The HTML arrives through a callback, by which time the window may be gone. The QPointer is
    // null then and the text is dropped; the file name is captured by value because this method
    // will have returned.
    QPointer<MainWindow> const window(this);
    view->toHtml([window, fileName](QString const& html) {
        if (window)
            window->saveArticleTo(fileName, html);
    });
}

void MainWindow::saveArticleTo(QString const& fileName, QString const& html) {
    QByteArray const bytes = html.toUtf8();
    QString error;
    // A device or a pipe is written to as it is: a save file would put a
    // plain file in its place.
    QFileInfo const target(fileName);
    if (target.exists() && !target.isFile()) {
        QFile file(fileName);
        // QFile buffers what is written, so an error of the device may show up only at the flush.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size() || !file.flush())
            error = file.errorString();
    } else {
        // The bytes go to a temporary file that takes the target's place at commit(), so a save
        // that fails halfway leaves an existing article as it was.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            error = file.errorString();
    }
    if (!error.isEmpty())
        QMessageBox::critical(this, tr("Error"), tr("Can't save article: %1").arg(error),
                              QMessageBox::Ok);
}

// Called after every change of the factor here. It works on a reference into cfg, so the corrected
// value is also what gets saved: 2.95 plus a step would be 3.05 and becomes 3.0. The zoom actions,
// the open tabs and the popup, if there is one, then follow it.
void MainWindow::applyZoomFactor() {
    double& factor = cfg.preferences.zoomFactor;
    if (factor >= maximumZoom)
        factor = maximumZoom;
    else if (factor <= minimumZoom)
        factor = minimumZoom;
    // These comparisons are exact because a factor at or past a bound has just been set to that
    // very bound.
    zoomInAction->setEnabled(factor < maximumZoom);
    zoomOutAction->setEnabled(factor > minimumZoom);
    zoomBaseAction->setEnabled(factor != 1.0);
    for (int i = 0; i < ui.tabWidget->count(); ++i)
        if (auto* const view = qobject_cast<ArticleView*>(ui.tabWidget->widget(i)))
            view->setZoomFactor(factor);
    if (scanPopup)
        scanPopup->applyZoomFactor();
}

void MainWindow::zoomin() {
    cfg.preferences.zoomFactor += zoomStep;
    applyZoomFactor();
}

void MainWindow::zoomout() {
    cfg.preferences.zoomFactor -= zoomStep;
    applyZoomFactor();
}

void MainWindow::unzoom() {
    cfg.preferences.zoomFactor = 1.0;
    applyZoomFactor();
}

// Dictionaries and groups

void MainWindow::makeDictionaries() {
    // The popup and the finder go before their dictionaries are replaced. The group list is
    // rebuilt after the load, since its groups are made from allDictionaries. The popup is not
    // made again here; that is left to the caller.
    scanPopup.reset();
    wordFinder.clear();
    loadDictionaries(this, isVisible(), cfg, allDictionaries, dictionaryNetworkManager, false);
    updateStatusLine();
    updateGroupList();
}

void MainWindow::updateGroupList() {
    bool const haveGroups = !cfg.groups.empty();
    groupList.setVisible(haveGroups);
    groupLabel.setText(haveGroups ? tr("Look up in:") : tr("Look up:"));

    // Refilling neither searches again nor changes the remembered group.
    disconnect(&groupList, &QComboBox::currentIndexChanged, this, &MainWindow::currentGroupChanged);

    // "All" comes first and the configured groups follow in their order. groupList.fill() keeps
    // that order, on which getActiveDicts() and showTranslationFor() rely when they use the list's
    // index for this vector.
    runtimeGroups.clear();
    Instances::Group all(cfg.dictionaryOrder, allDictionaries);
    all.id = Instances::allGroupId;
    all.name = tr("All");
    all.icon = QStringLiteral("folder.png");
    Instances::complementDictionaryOrder(
        all, Instances::Group(cfg.inactiveDictionaries, allDictionaries), allDictionaries);
    runtimeGroups.push_back(std::move(all));
    for (Config::Group const& group : cfg.groups)
        runtimeGroups.emplace_back(group, allDictionaries);

    Instances::updateNames(cfg, allDictionaries);

    groupList.fill(runtimeGroups);
    // Picks the group the user chose last; its id is still intact because currentGroupChanged()
    // was disconnected during the refill. If that group no longer exists, the selection made by
    // fill() stands.
    groupList.setCurrentGroup(cfg.lastMainGroupId);

    connect(&groupList, &QComboBox::currentIndexChanged, this, &MainWindow::currentGroupChanged);
}

void MainWindow::on_rescanFiles_activated() {
    // What could use the dictionaries goes first: the hotkeys that call the popup, the popup, the
    // finder, and the groups, whose lists hold the old dictionaries.
    hotkeyWrapper.reset();
    scanPopup.reset();
    wordFinder.clear();
    runtimeGroups.clear();
    loadDictionaries(this, true, cfg, allDictionaries, dictionaryNetworkManager, true);
    updateStatusLine();
    updateGroupList();
    // The popup has to come before the hotkeys, as installHotKeys() leaves the clipboard hotkey
    // out while there is no popup.
    makeScanPopup();
    installHotKeys();
}

// A failed save is reported and the program carries on with the settings it has in memory.
void MainWindow::saveConfig() {
    try {
        Config::save(cfg);
    } catch (Config::exError const& error) {
        reportConfigError(this, error);
    }
}

// Settings dialogs

void MainWindow::editPreferences() {
    // No key is grabbed while the dialog's hotkey fields take keys.
    hotkeyWrapper.reset();

    Preferences dialog(this, cfg.preferences);
    if (dialog.exec() == QDialog::Accepted) {
        Config::Preferences const chosen = dialog.getPreferences();
        // Compared before cfg.preferences is overwritten below, while the old style is still
        // known. The article maker gets the new style before the open pages are reloaded, so that
        // they are made again with it.
        if (chosen.displayStyle != cfg.preferences.displayStyle) {
            applyQtStyleSheet(chosen.displayStyle);
            articleMaker.setDisplayStyle(chosen.displayStyle);
            for (int i = 0; i < ui.tabWidget->count(); ++i)
                if (auto* const webView = ui.tabWidget->widget(i)->findChild<QWebEngineView*>(
                        QStringLiteral("definition")))
                    webView->reload();
        }
        cfg.preferences = chosen;

        scanEnableAction->setVisible(cfg.preferences.enableScanPopup);
        if (!cfg.preferences.enableScanPopup)
            scanEnableAction->setChecked(false);

        updateTrayIcon();
        applyProxySettings();
        makeScanPopup();
        setAutostart(cfg.preferences.autoStart);
        prepareNewReleaseChecks();
        saveConfig();
    }
    // Runs after Cancel as well, because the hotkeys were given up before the dialog opened.
    installHotKeys();
}

void MainWindow::editDictionaries() {
    // The editor may reload the dictionaries the popup and the finder use.
    hotkeyWrapper.reset();
    scanPopup.reset();
    wordFinder.clear();

    bool sourcesChanged = false;
    bool groupsChanged = false;
    {
        // The inner block ends the dialog before updateGroupList() rebuilds the groups it was
        // given. Its two flags are copied out first, as they go with it.
        EditDictionaries dialog(this, cfg, allDictionaries, runtimeGroups,
                                dictionaryNetworkManager);
        dialog.exec();
        sourcesChanged = dialog.sourcesChanged;
        groupsChanged = dialog.groupsChanged;
    }
    if (sourcesChanged)
        updateStatusLine();
    if (sourcesChanged || groupsChanged) {
        updateGroupList();
        saveConfig();
    }
    // Needed even when nothing was changed, since the popup and the hotkeys were dropped before
    // the editor opened.
    makeScanPopup();
    installHotKeys();
}

// Tray icon, hotkeys, scan popup, autostart and the Help menu

void MainWindow::updateTrayIcon() {
    bool const enabled = cfg.preferences.enableTrayIcon;
    // Safe to call repeatedly: an icon is made when one is wanted and missing, an existing one
    // just has its picture and tooltip refreshed, and one no longer wanted is deleted.
    if (enabled && !trayIcon) {
        trayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/programicon.png")), this);
        trayIcon->setObjectName(QStringLiteral("trayIcon"));
        trayIcon->setContextMenu(&trayIconMenu);
        trayIcon->show();
        connect(trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::trayIconActivated);
    }
    if (enabled) {
        // The picture tells whether scanning is on, which is why scanEnableToggled() calls this
        // method.
        trayIcon->setIcon(QIcon(scanEnableAction->isChecked()
                                    ? QStringLiteral(":/icons/programicon_scan.png")
                                    : QStringLiteral(":/icons/programicon.png")));
        trayIcon->setToolTip(QStringLiteral("Lexmora"));
    } else if (trayIcon) {
        delete trayIcon;
        trayIcon = nullptr;
    }
    // The enableTrayIcon preference may have changed, and the menu's close-to-tray entry depends
    // on it.
    systemTrayChanged();
}

// Quit ends the event loop at once. The toolkit's quit() first asks every
// window to close and gives up when one stays open, which the window itself
// does while it closes to the tray (and the tray icon's own window may do).
//
// While the constructor runs, no event loop runs that Quit could end but the
// load's own: the request is kept, the window hides, and runUntilQuit() ends
// the program as soon as the constructor has returned.
void MainWindow::quitApplication() {
    if (!constructed) {
        quitWhenConstructed = true;
        hide();
        return;
    }
    QCoreApplication::exit(0);
}

void MainWindow::systemTrayChanged() {
    ui.actionCloseToTray->setVisible(livesInTray());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The tray is asked for at this moment because it may have ended since the window was shown;
    // the window then really closes instead of hiding where nobody can get it back.
    if (cfg.preferences.closeToTray && livesInTray()) {
        event->ignore();
        hide();
    } else {
        event->accept();
        // Closing the only window ends the program, also while it is made.
        if (!constructed)
            quitWhenConstructed = true;
    }
}

void MainWindow::toggleMainWindow(bool onlyShow) {
    // The order of the tests matters: a minimized window still counts as visible, so it is told
    // apart only in the second test. A window that is visible but not active falls through to
    // being brought to the front.
    if (!isVisible()) {
        show();
    } else if (isMinimized()) {
        showNormal();
    } else if (isActiveWindow()) {
        if (!onlyShow)
            hide();
        // An active window is in front already, and one just hidden must not be activated again.
        return;
    }
    activateWindow();
    raise();
}

void MainWindow::on_actionCloseToTray_activated() {
    // With the window in the tray it hides when active; otherwise it is only
    // brought to the front.
    toggleMainWindow(!livesInTray());
}

void MainWindow::showMainWindow() {
    toggleMainWindow(true);
}

void MainWindow::trayIconActivated(QSystemTrayIcon::ActivationReason reason) {
    // A plain click toggles the window. Other clicks are ignored here, and the context menu opens
    // by itself.
    if (reason == QSystemTrayIcon::Trigger)
        toggleMainWindow(false);
}

void MainWindow::hotKeyActivated(int handle) {
    // The handles are those given out by installHotKeys(): 0 for the main window's key and 1 for
    // the clipboard's.
    if (handle == 0)
        on_actionCloseToTray_activated();
    else if (scanPopup)
        scanPopup->translateWordFromClipboard();
}

void MainWindow::installHotKeys() {
    // The old wrapper goes first, so the method can be called at any time to bring the keys in
    // line with the preferences. When neither hotkey is enabled, none is made again.
    hotkeyWrapper.reset();
    Config::Preferences const& preferences = cfg.preferences;
    if (!preferences.enableMainWindowHotkey && !preferences.enableClipboardHotkey)
        return;
    try {
        hotkeyWrapper = std::make_shared<HotkeyWrapper>(this);
    } catch (HotkeyWrapper::exInit const&) {
        QMessageBox::critical(this, tr("Lexmora"),
                              tr("Failed to initialize hotkeys monitoring mechanism.<br>"
                                 "Make sure your XServer has RECORD extension turned on."),
                              QMessageBox::Ok);
        // The assignment did not take place, so hotkeyWrapper is still null and the program runs
        // on without global hotkeys.
        return;
    }
    QStringList failed;
    // Collects the names of the keys that could not be registered, to report them in one message.
    // A hotkey whose key1 is 0 is not counted as a failure.
    auto const install = [&](Config::HotKey const& key, int handle) {
        if (!hotkeyWrapper->setGlobalKey(key.key1, key.key2, key.modifiers, handle) && key.key1)
            failed << HotKeyEdit::textOf(key);
    };
    if (preferences.enableMainWindowHotkey)
        install(preferences.mainWindowHotkey, 0);
    // The clipboard's word shows in the popup: without one the key stays free.
    if (preferences.enableClipboardHotkey && scanPopup)
        install(preferences.clipboardHotkey, 1);
    connect(hotkeyWrapper.get(), &HotkeyWrapper::hotkeyActivated, this,
            &MainWindow::hotKeyActivated);

    // Told once: installing the same hotkeys again (after every settings
    // dialog and rescan) says nothing more.
    QString const failure = failed.join(QStringLiteral(", "));
    if (!failure.isEmpty() && failure != reportedHotkeyFailure)
        QMessageBox::critical(this, tr("Lexmora"),
                              tr("Failed to register hotkeys: %1.<br>"
                                 "Make sure that no other program uses them and that "
                                 "the keyboard has their keys.")
                                  .arg(failure.toHtmlEscaped()),
                              QMessageBox::Ok);
    // Stored when empty too: after a round in which the keys could be registered, the same failure
    // would be reported afresh.
    reportedHotkeyFailure = failure;
}

void MainWindow::makeScanPopup() {
    scanPopup.reset();
    Config::Preferences const& preferences = cfg.preferences;
    if (!preferences.enableScanPopup && !preferences.enableClipboardHotkey)
        return;
    // The popup has no parent widget, so the shared pointer alone decides how long it lives. A
    // style sheet is passed down from parent to child, which is why this window's sheet is handed
    // over explicitly below.
    scanPopup = std::make_shared<ScanPopup>(nullptr, cfg, articleNetworkManager, allDictionaries,
                                            runtimeGroups);
    scanPopup->setStyleSheet(styleSheet());
    // Made only for the clipboard hotkey, the popup never scans.
    if (preferences.enableScanPopup && scanEnableAction->isChecked())
        scanPopup->enableScanning();
}

void MainWindow::scanEnableToggled(bool on) {
    // Turning the popup off in the preferences unchecks the action and so leads here. Nothing is
    // left to do then, as editPreferences() updates the tray icon and the popup itself.
    if (!cfg.preferences.enableScanPopup)
        return;
    if (scanPopup) {
        if (on)
            scanPopup->enableScanning();
        else
            scanPopup->disableScanning();
    }
    updateTrayIcon();
}

void MainWindow::setAutostart(bool on) {
    Autostart::set(on);
}

void MainWindow::showAbout() {
    QDialog about(this);
    Ui_About form;
    form.setupUi(&about);
    form.version->setText(QString::fromLatin1(Project::version));
    about.exec();
}

void MainWindow::visitHomepage() {
    QDesktopServices::openUrl(Project::homepage());
}

void MainWindow::visitForum() {
    QDesktopServices::openUrl(Project::forum());
}

// Release check

void MainWindow::prepareNewReleaseChecks() {
    // Stopping the timer also cancels a retry that is still waiting from the time when the checks
    // were on.
    if (!cfg.preferences.checkForNewReleases) {
        updateCheckTimer.stop();
        return;
    }
    QDateTime const now = QDateTime::currentDateTime();
    QDateTime& due = cfg.timeForNewReleaseCheck;
    // An invalid date, as latestReleaseReplyReady() leaves behind, becomes two days from now. A
    // date three or more days ahead is replaced as well, since this method sets no more than two;
    // a clock that was turned back can cause it. A date in the past has a negative distance and is
    // kept, so the check is due at once.
    if (!due.isValid() || now.daysTo(due) >= 3)
        due = now.addDays(2);
    qint64 const seconds = now.secsTo(due);
    // A date 90 seconds ahead gives 90000 ms, while one that is due or overdue gives one second.
    // The distance is under three days, which fits the timer's range.
    updateCheckTimer.start(seconds < 1 ? std::chrono::milliseconds(1000)
                                       : std::chrono::milliseconds(seconds * 1000));
}

void MainWindow::checkForNewRelease() {
    if (!cfg.preferences.checkForNewReleases)
        return;
    // An earlier request that is still under way is given up before the new one starts.
    updateCheckReply.reset();
    QNetworkReply* const reply = articleNetworkManager.get(QNetworkRequest(Project::releaseEndpoint()));
    updateCheckReply.reset(reply);
    // Queued, because latestReleaseReplyReady() lets go of the reply, which must not happen while
    // the reply is still emitting its signal.
    connect(reply, &QNetworkReply::finished, this, &MainWindow::latestReleaseReplyReady,
            Qt::QueuedConnection);
}

void MainWindow::latestReleaseReplyReady() {
    // The finish of a reply dropped for a newer one may still be queued: it
    // must not take the newer reply, which has not finished, with it.
    if (!updateCheckReply || !updateCheckReply->isFinished())
        return;
    // Stays empty after a network error or when the first line of the answer cannot be parsed;
    // both cases are treated alike below.
    std::optional<ReleaseCheck::Release> release;
    if (updateCheckReply->error() == QNetworkReply::NoError)
        release = ReleaseCheck::parseAnswer(updateCheckReply->readLine());
    updateCheckReply.reset();

    if (!release) {
        // The user may have turned the checks off while this one was on
        // its way.
        if (!cfg.preferences.checkForNewReleases)
            return;
        // The stored date is left as it is, so after a restart during these two hours the check is
        // still due.
        updateCheckTimer.start(releaseCheckRetry);
        std::printf("Failed to check program version, retry in two hours\n");
        std::fflush(stdout);
        return;
    }

    // The invalid date makes prepareNewReleaseChecks() choose a new one two days ahead. It is
    // saved straight away, so that a restart does not repeat the check.
    cfg.timeForNewReleaseCheck = QDateTime();
    prepareNewReleaseChecks();
    saveConfig();
    std::printf("Program version's check successful, current version is %s\n",
                release->version.toUtf8().constData());
    std::fflush(stdout);

    // A skipped version is passed over for good, but the next release has another version and is
    // announced again.
    if (!ReleaseCheck::isNewer(release->version, QString::fromLatin1(Project::version)) ||
        release->version == cfg.skippedRelease)
        return;

    // The version comes from the network and is shown as rich text, so it is escaped to keep its
    // characters from being read as markup.
    QMessageBox box(QMessageBox::Information, tr("New Release Available"),
                    tr("Version <b>%1</b> of Lexmora is now available for download.<br>"
                       "Click <b>Download</b> to get to the download page.")
                        .arg(release->version.toHtmlEscaped()),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::RichText);
    QPushButton* const download = box.addButton(tr("Download"), QMessageBox::AcceptRole);
    QPushButton* const skip = box.addButton(tr("Skip This Release"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();

    // Cancel and closing the box match neither branch, so the same release is offered again after
    // the next check.
    if (box.clickedButton() == download) {
        QDesktopServices::openUrl(release->downloadPage);
    } else if (box.clickedButton() == skip) {
        cfg.skippedRelease = release->version;
        saveConfig();
    }
}
