#pragma once
// What the main window's tests share: small dictd dictionaries written by
// the test, a configuration that points at them, and the keys and windows of
// the X display driven as a person would.

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPair>
#include <QProcess>
#include <QStatusBar>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "config/config.h"
#include "support/desktop.h"
#include "ui/articleschemehandler.h"
#include "ui/articleview.h"
#include "ui/groupcombobox.h"
#include "ui/mainwindow.h"

namespace WindowTest {

using Articles = QList<QPair<QString, QString>>; // headword, article text

// The number in dictd's base-64 digits.
inline QByteArray dictdNumber(qint64 value) {
    static char const digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray result;
    do {
        result.prepend(digits[value % 64]);
        value /= 64;
    } while (value);
    return result;
}

// Writes NAME.index and NAME.dict (plain text) into `folder`.
inline bool makeDictd(QString const& folder, QString const& name, Articles const& articles) {
    QByteArray index, data;
    for (auto const& [headword, text] : articles) {
        QByteArray const body = (headword + "\n  " + text + "\n").toUtf8();
        index += headword.toUtf8() + '\t' + dictdNumber(data.size()) + '\t' +
                 dictdNumber(body.size()) + '\n';
        data += body;
    }
    QDir().mkpath(folder);
    QFile indexFile(QDir(folder).filePath(name + ".index"));
    QFile dataFile(QDir(folder).filePath(name + ".dict"));
    return indexFile.open(QIODevice::WriteOnly) && indexFile.write(index) == index.size() &&
           dataFile.open(QIODevice::WriteOnly) && dataFile.write(data) == data.size();
}

// The English words of the tests' first dictionary.
inline Articles englishArticles() {
    return {
        {"house", "A building for people to live in."},
        {"household", "The people of a house."},
        {"houseboat", "A boat to live on."},
        {"housing", "Houses as a whole."},
        {"hour", "Sixty minutes."},
        {"tree", "A tall plant with a trunk."},
        {"Q&A", "Questions and answers."},
    };
}

// A configuration without first-run probes: the given folders, no
// Hunspell, no transliteration, no online sources, no release checks.
inline Config::Class configFor(QStringList const& folders) {
    Config::Class cfg;
    for (QString const& folder : folders)
        cfg.paths.push_back({folder, true});
    cfg.preferences.checkForNewReleases = false;
    cfg.preferences.enableScanPopup = false;
    cfg.preferences.enableClipboardHotkey = false;
    cfg.preferences.enableMainWindowHotkey = false;
    cfg.preferences.enableTrayIcon = false;
    return cfg;
}

// xdotool on the window with the focus given to it first.
inline bool keys(quintptr window, QStringList const& keysToPress) {
    QString const id = QString::number(window);
    return TestSupport::xdotool({"windowfocus", "--sync", id}) &&
           TestSupport::xdotool(QStringList{"key", "--delay", "30"} + keysToPress);
}

inline bool typeText(quintptr window, QString const& text) {
    QString const id = QString::number(window);
    return TestSupport::xdotool({"windowfocus", "--sync", id}) &&
           TestSupport::xdotool({"type", "--delay", "30", text});
}

// How long the tests wait for the window and its pages: long enough for the
// sanitizer build on a busy machine.
constexpr int patience = 30000;

// The main window of a configuration, shown, with its parts found by their
// object names.
struct Window {
    Config::Class cfg;
    std::unique_ptr<MainWindow> window;

    explicit Window(Config::Class const& configuration)
        : cfg(configuration)
        , window(std::make_unique<MainWindow>(cfg)) {}

    template <class T>
    T* part(char const* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* line() const { return part<QLineEdit>("translateLine"); }
    QListWidget* list() const { return part<QListWidget>("wordList"); }
    QTabWidget* tabs() const { return part<QTabWidget>("tabWidget"); }
    GroupComboBox* groups() const { return part<GroupComboBox>("groupList"); }
    QLabel* groupLabel() const { return part<QLabel>("groupLabel"); }
    QAction* action(char const* name) const { return part<QAction>(name); }
    ArticleView* view(int index = -1) const {
        return qobject_cast<ArticleView*>(index < 0 ? tabs()->currentWidget()
                                                    : tabs()->widget(index));
    }
    QString status() const { return window->statusBar()->currentMessage(); }
    quintptr id() const { return window->winId(); }

    QStringList words() const {
        QStringList result;
        for (int i = 0; i < list()->count(); ++i)
            result << list()->item(i)->text();
        return result;
    }
};

// Runs `act` on the modal widget of type T that shows, from inside the
// modal loop that a key press starts (the test's own code does not run again
// until that loop has ended), until `act` returns true.
template <class T, class Act>
void whenModal(Act act) {
    auto* const timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* const widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (widget && widget->isVisible()) {
            timer->stop();
            if (act(widget))
                timer->deleteLater();
            else
                timer->start();
        }
    });
    timer->start(50);
}

// The background colour inside a line edit's or list's frame, away from
// text and cursor.
inline QColor backgroundOf(QWidget* widget) {
    QImage const image = widget->grab().toImage();
    return image.pixelColor(image.width() - 6, image.height() / 2);
}

// The page's markup, as the web engine serialises it.
inline QString pageHtml(ArticleView* view) {
    QString html;
    bool done = false;
    view->toHtml([&](QString const& text) {
        html = text;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, patience))
        return QString();
    return html;
}

// Runs the test object with HOME in a folder of its own and the article
// schemes registered before the application object exists.
template <class Test>
int runWindowTest(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    ArticleSchemeHandler::registerSchemes();
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace WindowTest
