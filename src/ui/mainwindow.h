#pragma once
// The program's main window and the owner of everything that lives for the
// whole run besides the configuration: the loaded dictionaries, the runtime
// groups, the page maker, the two network managers, the word finder of the
// input line, the printer and the article tabs.
//
// The search pane on the left holds the input line and the ranked word list;
// every change of the input searches the selected group, and choosing a word
// shows its page in the current tab. Every tab is an ArticleView, and at
// least one exists once the constructor has returned.
//
// With the tray icon on, closing the window hides it and the tray icon or the
// main-window hotkey brings it back. The window makes the scan popup and the
// hotkey monitor, drops both while a settings dialog is open or the
// dictionaries reload and makes them again afterwards, popup first. With
// release checks on, it asks the project's release endpoint every two days
// whether a later version exists.
//
// GUI thread only. `cfg` is main's record: the window reads and writes it in
// place and saves it after a settings dialog changed it, after a release
// check and when it is destroyed. Members are made in declaration order and
// released in the reverse order.

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPrinter>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include <optional>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "engine/article_maker.h"
#include "engine/article_netmgr.h"
#include "engine/instances.h"
#include "engine/wordfinder.h"
#include "popup/hotkeywrapper.h"
#include "popup/scanpopup.h"
#include "ui/articleview.h"
#include "ui/groupcombobox.h"
#include "ui_mainwindow.h"

class QListWidgetItem;
class QToolBar;
class QWebEngineView;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Builds the window, loads the dictionaries and shows the welcome page;
    // shows the window unless it starts in the tray.
    explicit MainWindow(Config::Class& cfg);
    // Stores the window's geometry and state and saves the configuration.
    ~MainWindow() override;

    // Runs the application's event loop until Quit and returns its value;
    // returns 0 at once when Quit was chosen, or the window closed, while
    // the constructor ran (the tray icon shows the window during the load).
    int runUntilQuit();

protected:
    bool eventFilter(QObject*, QEvent*) override;
    void closeEvent(QCloseEvent*) override;

private slots:
    void quitApplication();
    // A system tray has come or gone.
    void systemTrayChanged();
    // Search pane and word list.
    void translateInputChanged(QString const& text);
    void translateInputFinished();
    void wordListSelectionChanged();
    void prefixMatchUpdated();
    void prefixMatchFinished();
    void showTranslationFor(QString const& word);
    void focusTranslateLine();
    void typingEvent(QString const& text);
    void currentGroupChanged(int index);

    // Tabs and article actions.
    void addNewTab();
    ArticleView* createNewTab(bool switchToIt, QString const& name);
    void tabCloseRequested(int index);
    void closeCurrentTab();
    void switchToNextTab();
    void switchToPrevTab();
    void tabSwitched(int index);
    void titleChanged(ArticleView*, QString const& title);
    void iconChanged(ArticleView*, QIcon const& icon);
    void pageLoaded(ArticleView*);
    void openLinkInNewTab(QUrl const& url, QUrl const& referrer, QString const& fromArticle);
    void showDefinitionInNewTab(QString const& word, unsigned group, QString const& fromArticle);
    void backClicked();
    void forwardClicked();
    void pronounce(ArticleView* view);
    void pronounce();
    void zoomin();
    void zoomout();
    void unzoom();
    void printPreviewPaintRequested(QPrinter*);

    // Settings dialogs.
    void editDictionaries();
    void editPreferences();

    // Tray icon, hotkeys, scan popup, autostart and the Help menu.
    void trayIconActivated(QSystemTrayIcon::ActivationReason reason);
    void showMainWindow();
    void hotKeyActivated(int handle);
    void scanEnableToggled(bool on);
    void setAutostart(bool on);
    void showAbout();
    void visitHomepage();
    void visitForum();

    // Release check.
    void prepareNewReleaseChecks();
    void checkForNewRelease();
    void latestReleaseReplyReady();

private:
    // The File menu's actions, connected to the actions of the same names.
    void on_print_activated();
    void on_printPreview_activated();
    void on_pageSetup_activated();
    void on_saveArticle_activated();
    void on_rescanFiles_activated();
    void on_actionCloseToTray_activated();

    void applyQtStyleSheet(QString const& displayStyle);
    void applyProxySettings();
    void updateStatusLine();

    std::vector<sptr<Dictionary::Class>> const& getActiveDicts();
    void updateMatchResults(bool finished);
    // Makes a changed `noResults` of the input line take effect.
    void restyleTranslateLine();

    QPrinter& getPrinter();
    ArticleView* currentView() const;
    // The current tab's web view, `definition`.
    QWebEngineView* currentWebView() const;
    void focusCurrentWebView();
    void updatePronounceAvailability();
    void applyZoomFactor();
    void saveArticleTo(QString const& fileName, QString const& html);

    // The first load: dictionaries, status line and groups. The constructor
    // makes the scan popup after the window is shown.
    void makeDictionaries();
    void updateGroupList();

    // Enables or disables what waits while the window is made.
    void setWaitingActionsEnabled(bool enabled);

    void updateTrayIcon();
    void toggleMainWindow(bool onlyShow);
    void makeScanPopup();
    void installHotKeys();
    void saveConfig();

    // Whether the window stays hidden at start-up, living only in the tray.
    bool startsInTray() const;
    // Whether the tray icon is on and a system tray shows it: only then do
    // closing, Close To Tray and the main-window hotkey hide the window.
    bool livesInTray() const;

    QSystemTrayIcon* trayIcon = nullptr;
    Ui_MainWindow ui;
    QWidget groupBar;
    QHBoxLayout groupBarLayout;
    QLabel groupLabel;
    GroupComboBox groupList;
    QAction focusTranslateLineAction;
    QAction addTabAction;
    QAction closeCurrentTabAction;
    QAction switchToNextTabAction;
    QAction switchToPrevTabAction;
    QToolBar* navToolbar = nullptr;
    QAction* navBackAction = nullptr;
    QAction* navForwardAction = nullptr;
    QAction* navPronounceAction = nullptr;
    QAction* scanEnableAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;
    QAction* zoomBaseAction = nullptr;
    QMenu trayIconMenu;
    QToolButton addTabButton;
    Config::Class& cfg;
    std::vector<sptr<Dictionary::Class>> allDictionaries;
    Instances::Groups runtimeGroups;
    ArticleMaker articleMaker;
    ArticleNetworkAccessManager articleNetworkManager;
    // The web profile of every article view, the popup's included, is a child
    // of the manager and answers through it: it must go after the last view
    // and before the manager, or a late request of a page reaches a manager
    // that is half destroyed.
    struct ViewProfileRelease {
        ArticleNetworkAccessManager& manager;
        ~ViewProfileRelease();
    } viewProfileRelease;
    QNetworkAccessManager dictionaryNetworkManager;
    WordFinder wordFinder;
    // A window of its own, without parent: it shows while this one is hidden.
    sptr<ScanPopup> scanPopup;
    sptr<HotkeyWrapper> hotkeyWrapper;
    QString reportedHotkeyFailure; // the hotkeys last told as failed
    QTimer updateCheckTimer;
    sptr<QNetworkReply> updateCheckReply;
    // Made on first use: asking the print system for its printers at
    // start-up would delay the window.
    std::optional<QPrinter> printer;

    // Whether the constructor has finished. Before, the tray icon can
    // already show the window while the dictionaries load, but the window
    // has no tab and no dictionaries: what needs either, or would open a
    // dialog or a second load inside the first, waits (its actions are
    // disabled, the input line only takes text).
    bool constructed = false;
    // Quit chosen, or the window closed, while the constructor ran.
    bool quitWhenConstructed = false;
};
