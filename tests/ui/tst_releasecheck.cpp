// The release check of the main window against an endpoint of the test's
// own: the request it sends, how it reads the answer, when it asks again,
// and the offer of a later release with its three buttons.

#include "releaseserver.h"
#include "ui/project.h"
#include "support/outputcapture.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QWindow>
#include <QPushButton>

#include <functional>

using namespace WindowTest;

namespace {

// Opens real main windows against a local release server and watches what they send, store, print
// and show. A typical test sets the server's status and body, starts a BoxWatcher, opens a window
// whose check is overdue and waits in handled() until the window has either armed its retry or
// stored a new time. The watcher has to exist before the window's event loop runs, since it
// answers the offer from a timer. Server and browser are shared by all tests, so init() resets
// them before each run, after initTestCase() has pointed the web address and the URL handlers at
// them.
constexpr qint64 twoDays = 2 * 24 * 3600 * 1000LL;
// Both spans are in milliseconds, to be compared with QTimer::interval(): 2 * 3600 * 1000 is
// 7200000.
constexpr int twoHours = 7200000;

// Ends in a blank because the test appends the version and a newline; the failure line is complete
// as it stands.
QByteArray const successLine = "Program version's check successful, current version is ";
QByteArray const failureLine = "Failed to check program version, retry in two hours\n";

QString configFile() {
    return QDir::home().filePath(".lexmora/config");
}

// Answers every message box that shows while it lives, once each, as `act`
// does; a box that `act` could not answer is closed, and the watcher fails.
struct BoxWatcher {
    QTimer timer;
    // Becomes null when the box is destroyed, so a later box that happens to get the same address
    // still counts as a new one.
    QPointer<QMessageBox> current;
    bool failed = false;

    // The function given gets a box that is already on screen and returns whether it managed to
    // answer it. It runs from a timer, which also fires in the nested event loop of a modal box,
    // while the code that opened the box is still waiting.
    explicit BoxWatcher(std::function<bool(QMessageBox*)> act) {
        QObject::connect(&timer, &QTimer::timeout, [this, act] {
            // The cast gives null without a modal widget and for a modal dialog of another kind,
            // so such dialogs are left alone.
            auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Keys reach a window only once the server shows it.
            if (!box || !box->windowHandle() || !box->windowHandle()->isExposed() ||
                current == box)
                return;
            // Noted before the box is answered: should the answer run the event loop, the next
            // tick finds the same box and leaves it.
            current = box;
            if (!act(box)) {
                failed = true;
                box->done(0);
            }
        });
        timer.start(50);
    }
};

// The browser of the test: remembers what it was asked to open.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // Has to be a slot taking one QUrl, as QDesktopServices calls its handler by name.
    void open(QUrl const& url) { opened << url; }
};

} // namespace

class tst_ReleaseCheck : public QObject {
    Q_OBJECT

    ReleaseServer server;
    Browser browser;

    // A window whose check is due: it asks the endpoint a second after start.
    Config::Class dueCheck() const {
        Config::Class cfg = configFor({});
        cfg.preferences.checkForNewReleases = true;
        // An hour in the past makes the check overdue; the preference above has to be on as well,
        // or no request goes out.
        cfg.timeForNewReleaseCheck = QDateTime::currentDateTime().addSecs(-3600);
        return cfg;
    }
    // One timer serves both waits, two days after a success and two hours after a failure, so its
    // interval tells which came last.
    static QTimer* timerOf(Window& w) { return w.part<QTimer>("updateCheckTimer"); }
    // The window's request to the release endpoint, while one is pending.
    static QNetworkReply* releaseRequest(Window& w) {
        // The search covers children at any depth, and the path is compared without the query.
        // Null therefore means that no such reply object is left under the window.
        for (QNetworkReply* const reply : w.window->findChildren<QNetworkReply*>())
            if (reply->url().path().endsWith("latest_release.php"))
                return reply;
        return nullptr;
    }
    // Waits until the check of the window has been answered and handled.
    static bool handled(Window& w, QDateTime const& before) {
        // A failure shows in the timer, a success in the stored time, which moves two days ahead
        // and so passes the mark of one day after `before`. An overdue time does not pass it, but
        // one left by an earlier check would, so a test that asks again has to clear it first.
        return QTest::qWaitFor(
            [&] {
                QTimer* const timer = timerOf(w);
                // The interval alone proves nothing, since a QTimer keeps it after it has fired or
                // stopped.
                return (timer->isActive() && timer->interval() == twoHours) ||
                       (w.cfg.timeForNewReleaseCheck.isValid() &&
                        w.cfg.timeForNewReleaseCheck > before.addDays(1));
            },
            patience);
    }

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void theAnswerDecidesTheOffer_data();
    void theAnswerDecidesTheOffer();
    void theOfferIsAnswered_data();
    void theOfferIsAnswered();
    void aSkippedReleaseIsNotOfferedAgain();
    void theStoredTimeArmsTheTimer_data();
    void theStoredTimeArmsTheTimer();
    void aNewCheckDropsThePendingOne();
    void aFailureAfterChecksAreTurnedOffIsNotRetried();
    void noRequestGoesOutWhileChecksAreOff();
};

void tst_ReleaseCheck::initTestCase() {
    QVERIFY(server.listen());
    // Has to come before the first window, whose request goes to an endpoint built from this
    // address.
    Project::replaceWebAddress(server.address());
    // Both schemes are caught, so that Download ends in the list of opened addresses and starts no
    // real browser.
    QDesktopServices::setUrlHandler("http", &browser, "open");
    QDesktopServices::setUrlHandler("https", &browser, "open");
}

void tst_ReleaseCheck::cleanupTestCase() {
    // The handler object is a member of this test, so it is unregistered before it goes.
    QDesktopServices::unsetUrlHandler("http");
    QDesktopServices::unsetUrlHandler("https");
}

void tst_ReleaseCheck::init() {
    server.requests.clear();
    server.status = 200;
    server.body.clear();
    server.holdAnswers = false;
    browser.opened.clear();
    // With the file gone at the start, its presence later proves that the window has saved its
    // configuration.
    QFile::remove(configFile());
}

void tst_ReleaseCheck::theAnswerDecidesTheOffer_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("skipped");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QString>("offered"); // the version in the box, or empty

    // Starts with a blank and ends the line, so that a version put in front of it gives a complete
    // answer.
    QByteArray const page = " https://example.org/download/\n";
    QTest::newRow("later") << 200 << "0.9.1" + page << "" << true << "0.9.1";
    QTest::newRow("the same") << 200 << "0.9.0" + page << "" << true << "";
    QTest::newRow("earlier") << 200 << "0.8.5" + page << "" << true << "";
    QTest::newRow("two digits") << 200 << "0.10.0" + page << "" << true << "0.10.0";
    QTest::newRow("major") << 200 << "1.0" + page << "" << true << "1.0";
    QTest::newRow("notes after the line")
        << 200 << "0.9.1" + page + "Many fixes\nand more\n" << "" << true << "0.9.1";
    // Such a version is accepted; the expected text runs it through toHtmlEscaped(), so the
    // brackets must show as characters and not turn the x italic.
    QTest::newRow("markup in the version")
        << 200 << "1.0<i>x</i>" + page << "" << true << "1.0<i>x</i>";
    // A skipped version still counts as a successful check with a new time; only the box stays
    // away.
    QTest::newRow("skipped") << 200 << "0.9.1" + page << "0.9.1" << true << "";
    QTest::newRow("later than the skipped") << 200 << "0.9.2" + page << "0.9.1" << true
                                            << "0.9.2";
    QTest::newRow("two blanks") << 200 << QByteArray("0.9.1  https://example.org/\n") << ""
                                << false << "";
    QTest::newRow("third field") << 200 << QByteArray("0.9.1 https://example.org/ x\n") << ""
                                 << false << "";
    QTest::newRow("empty body") << 200 << QByteArray() << "" << false << "";
    QTest::newRow("file address") << 200 << QByteArray("0.9.1 file:///etc/passwd\n") << ""
                                  << false << "";
    // The body is well formed here, so it is the status alone that makes the check fail.
    QTest::newRow("server error") << 404 << "0.9.1" + page << "" << false << "";
}

void tst_ReleaseCheck::theAnswerDecidesTheOffer() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, skipped);
    QFETCH(bool, succeeds);
    QFETCH(QString, offered);

    server.status = status;
    server.body = body;
    Config::Class cfg = dueCheck();
    cfg.skippedRelease = skipped;
    QDateTime const stored = cfg.timeForNewReleaseCheck;

    QString shown;
    // Title and text are kept in one string, which stays empty if no box appears. Escape must
    // neither open the page nor skip the release, as the checks further down require.
    BoxWatcher watcher([&shown](QMessageBox* box) {
        shown = box->windowTitle() + "|" + box->text();
        return keys(box->winId(), {"Escape"});
    });
    QByteArray printed;
    {
        TestSupport::OutputCapture output(stdout);
        Window w(cfg);
        // Taken together with `after`, this brackets the moment of the answer: the stored time
        // must lie two days after some point between them, give or take a second.
        QDateTime const before = QDateTime::currentDateTime();
        QVERIFY(handled(w, before));
        QDateTime const after = QDateTime::currentDateTime();
        printed = output.text();

        QCOMPARE(server.requests,
                 QList<QByteArray>{"GET /latest_release.php?current=0.9.0&platform=x11 HTTP/1.1"});
        QTimer* const timer = timerOf(w);
        QVERIFY(timer->isActive());
        // Single shot, so that nothing repeats by itself: each result decides anew when the next
        // check comes.
        QVERIFY(timer->isSingleShot());
        if (succeeds) {
            QVERIFY(w.cfg.timeForNewReleaseCheck >= before.addDays(2).addSecs(-1));
            QVERIFY(w.cfg.timeForNewReleaseCheck <= after.addDays(2).addSecs(1));
            // interval() is the span that was set, not the time remaining, so it does not shrink
            // as the test runs; it has to lie above 172740000 and at most at 172800000.
            QVERIFY(timer->interval() > twoDays - 60000 && timer->interval() <= twoDays);
            // The new time is saved at once.
            QCOMPARE(Config::load().timeForNewReleaseCheck.toSecsSinceEpoch(),
                     w.cfg.timeForNewReleaseCheck.toSecsSinceEpoch());
        } else {
            // A failure leaves the overdue time as it was and writes no file; only the running
            // timer carries the retry.
            QCOMPARE(w.cfg.timeForNewReleaseCheck, stored);
            QCOMPARE(timer->interval(), twoHours);
            QVERIFY(!QFile::exists(configFile()));
        }
        QCOMPARE(w.cfg.skippedRelease, skipped);
    }

    if (succeeds)
        QVERIFY(printed.contains(successLine + body.left(body.indexOf(' ')) + "\n"));
    else
        QVERIFY(printed.contains(failureLine));
    if (offered.isEmpty()) {
        QCOMPARE(shown, QString());
    } else {
        QCOMPARE(shown, "New Release Available|Version <b>" + offered.toHtmlEscaped() +
                            "</b> of Lexmora is now available for download.<br>Click "
                            "<b>Download</b> to get to the download page.");
    }
    QVERIFY(browser.opened.isEmpty());
    QVERIFY(!watcher.failed);
}

void tst_ReleaseCheck::theOfferIsAnswered_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("skipped");

    // Each button has one effect at most: Download opens the page, Skip This Release stores the
    // version, and Cancel does neither.
    QTest::newRow("Download") << "Download" << "https://example.org/get/0.9.1" << "";
    QTest::newRow("Skip This Release") << "Skip This Release" << "" << "0.9.1";
    QTest::newRow("Cancel") << "Cancel" << "" << "";
}

void tst_ReleaseCheck::theOfferIsAnswered() {
    QFETCH(QString, button);
    QFETCH(QString, opened);
    QFETCH(QString, skipped);

    server.body = "0.9.1 https://example.org/get/0.9.1\n";
    QStringList buttons;
    QTemporaryDir shots;
    QString const screenshot = shots.filePath("release-offer.png");
    BoxWatcher watcher([&](QMessageBox* box) {
        QPushButton* chosen = nullptr;
        for (QAbstractButton* const each : box->buttons()) {
            // The ampersand marks a shortcut key and is no part of the visible label, so it is
            // dropped before comparing.
            buttons << each->text().remove('&');
            if (each->text().remove('&') == button)
                chosen = qobject_cast<QPushButton*>(each);
        }
        // Taken before the click, which closes the box.
        TestSupport::screenshot(box->winId(), screenshot);
        // If no button has the wanted label this returns false, and the watcher closes the box and
        // records the failure.
        return chosen && TestSupport::clickAt(chosen->mapToGlobal(chosen->rect().center()));
    });
    Window w(dueCheck());
    QVERIFY(handled(w, QDateTime::currentDateTime()));

    // The order of buttons in a message box depends on the platform's style, so they are compared
    // sorted.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Cancel", "Download", "Skip This Release"}));
    QCOMPARE(w.cfg.skippedRelease, skipped);
    QCOMPARE(Config::load().skippedRelease, skipped);
    QCOMPARE(browser.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)});
    QVERIFY(QFile::exists(screenshot));
    QVERIFY(!watcher.failed);
}

void tst_ReleaseCheck::aSkippedReleaseIsNotOfferedAgain() {
    server.body = "0.9.1 https://example.org/get\n";
    QStringList offers;
    auto const skip = [&offers](QMessageBox* box) {
        // Cuts the version out from between the first pair of bold tags: the first call keeps what
        // follows the first opening tag, the second what stands before the closing one, leaving
        // 0.9.1.
        offers << box->text().section("<b>", 1, 1).section("</b>", 0, 0);
        for (QAbstractButton* const each : box->buttons())
            if (each->text() == "Skip This Release")
                return TestSupport::clickAt(each->mapToGlobal(each->rect().center()));
        return false;
    };
    BoxWatcher watcher(skip);
    Window w(dueCheck());
    QVERIFY(handled(w, QDateTime::currentDateTime()));
    QCOMPARE(offers, QStringList{"0.9.1"});
    QCOMPARE(w.cfg.skippedRelease, QString("0.9.1"));

    // Asked again, the same release is not offered; a later one is.
    w.cfg.timeForNewReleaseCheck = QDateTime();
    // The time was cleared because the first check left it two days ahead, and handled() would
    // have returned at once on that old value.
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "checkForNewRelease"));
    QVERIFY(handled(w, QDateTime::currentDateTime()));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 2, patience);
    QCOMPARE(offers, QStringList{"0.9.1"});

    server.body = "0.9.2 https://example.org/get\n";
    w.cfg.timeForNewReleaseCheck = QDateTime();
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "checkForNewRelease"));
    QVERIFY(handled(w, QDateTime::currentDateTime()));
    QCOMPARE(offers, (QStringList{"0.9.1", "0.9.2"}));
    // Skipping the later release replaces the version stored before; a single one is remembered.
    QCOMPARE(Config::load().skippedRelease, QString("0.9.2"));
    QVERIFY(!watcher.failed);
}

void tst_ReleaseCheck::theStoredTimeArmsTheTimer_data() {
    QTest::addColumn<bool>("checks");
    QTest::addColumn<int>("storedHours"); // from now; 0 for no stored time
    QTest::addColumn<int>("dueHours");    // when the check is due, from now
    QTest::addColumn<bool>("replaced");

    // Zero hours leave the time invalid, and the window then sets one two days ahead, 48 hours.
    QTest::newRow("no time stored") << true << 0 << 48 << true;
    // A time within the next two days is kept, and the timer is armed for what is left of it.
    QTest::newRow("a day ahead") << true << 24 << 24 << false;
    // 120 hours is beyond the two days between checks, so the stored time is replaced with one 48
    // hours ahead.
    QTest::newRow("five days ahead") << true << 120 << 48 << true;
    // With checks off the stored time stays untouched and the timer does not run.
    QTest::newRow("checks off") << false << 24 << 0 << false;
}

void tst_ReleaseCheck::theStoredTimeArmsTheTimer() {
    QFETCH(bool, checks);
    QFETCH(int, storedHours);
    QFETCH(int, dueHours);
    QFETCH(bool, replaced);

    Config::Class cfg = configFor({});
    cfg.preferences.checkForNewReleases = checks;
    QDateTime const now = QDateTime::currentDateTime();
    if (storedHours)
        cfg.timeForNewReleaseCheck = now.addSecs(storedHours * 3600);
    Window w(cfg);

    QTimer* const timer = timerOf(w);
    QCOMPARE(timer->isActive(), checks);
    if (!checks) {
        QCOMPARE(w.cfg.timeForNewReleaseCheck, cfg.timeForNewReleaseCheck);
        return;
    }
    qint64 const due = dueHours * 3600 * 1000LL;
    // `now` was taken before the window opened, so the span may fall short of the due time by what
    // the start took, up to two minutes, but never exceed it. For 24 hours, due is 86400000.
    QVERIFY2(timer->interval() > due - 120000 && timer->interval() <= due,
             qPrintable(QString::number(timer->interval())));
    if (replaced)
        QVERIFY(qAbs(w.cfg.timeForNewReleaseCheck.secsTo(now.addDays(2))) < 120);
    else
        QCOMPARE(w.cfg.timeForNewReleaseCheck, cfg.timeForNewReleaseCheck);
    // In none of these rows is the check due yet, so opening the window must not ask the server.
    QVERIFY(server.requests.isEmpty());
}

void tst_ReleaseCheck::aNewCheckDropsThePendingOne() {
    server.holdAnswers = true;
    server.body = "0.9.0 https://example.org/\n";
    Window w(dueCheck());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, patience);
    QTimer* const timer = timerOf(w);
    // The timer has fired and is armed again only by a result, which the server is holding back.
    QVERIFY(!timer->isActive());

    // The timer fires again while the first request is unanswered: that one
    // is dropped, and only the second one's answer counts.
    server.holdAnswers = false;
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "checkForNewRelease"));
    QVERIFY(handled(w, QDateTime::currentDateTime()));
    QCOMPARE(server.requests.size(), 2);
    // Had the dropped request been taken for a failure, the interval would be 7200000 and this
    // would not hold.
    QVERIFY(timer->interval() > twoDays - 60000);
}

// The user turns the checks off while a request is on its way; it fails.
void tst_ReleaseCheck::aFailureAfterChecksAreTurnedOffIsNotRetried() {
    server.holdAnswers = true;
    server.status = 404;
    Window w(dueCheck());
    QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, patience);
    // Makes sure the request can be found now; otherwise the later wait for it to vanish would
    // pass without proving anything.
    QVERIFY(releaseRequest(w));

    bool accepted = false;
    // Prepared before F4 is pressed, since the dialog that the key opens is modal and has to be
    // answered while it is up.
    whenModal<QDialog>([&accepted](QDialog* dialog) {
        auto* const box = dialog->findChild<QCheckBox*>("checkForNewReleases");
        auto* const buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        // A missing widget leaves `accepted` false, so the wait after the key press fails.
        if (!box || !buttons || !buttons->button(QDialogButtonBox::Ok))
            return true;
        // The box is on a page of its own; the button is clicked.
        box->setChecked(false);
        QWidget* const ok = buttons->button(QDialogButtonBox::Ok);
        accepted = QTest::qWaitForWindowExposed(dialog) &&
                   TestSupport::clickAt(ok->mapToGlobal(ok->rect().center()));
        if (!accepted)
            dialog->reject();
        return true;
    });
    QVERIFY(keys(w.id(), {"F4"}));
    QTRY_VERIFY_WITH_TIMEOUT(accepted && !QApplication::activeModalWidget(), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!w.cfg.preferences.checkForNewReleases, patience);
    QVERIFY(!timerOf(w)->isActive());

    QByteArray printed;
    // Kept in a variable and verified after the block, once the capture of the output has ended.
    bool answered = false;
    {
        TestSupport::OutputCapture output(stdout);
        server.answerHeld();
        // The reply disappears from the window once its end has been dealt with, which is the sign
        // that a retry would have been armed by now.
        answered = QTest::qWaitFor([&w] { return !releaseRequest(w); }, patience);
        printed = output.text();
    }
    QVERIFY(answered);
    QVERIFY(!timerOf(w)->isActive());
    // With checks on, a 404 prints this line and arms the two hours; with checks off it must do
    // neither.
    QVERIFY(!printed.contains(failureLine));
    QCOMPARE(server.requests.size(), 1);
}

void tst_ReleaseCheck::noRequestGoesOutWhileChecksAreOff() {
    Config::Class cfg = dueCheck();
    cfg.preferences.checkForNewReleases = false;
    Window w(cfg);
    QVERIFY(!timerOf(w)->isActive());
    // As the timer's end would, were it still running.
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "checkForNewRelease"));
    // The event loop has not run since the call, so the server could not have seen a request yet;
    // a reply object under the window would show one at once.
    QVERIFY(!releaseRequest(w));
    QVERIFY(server.requests.isEmpty());
}

int main(int argc, char** argv) {
    return runWindowTest<tst_ReleaseCheck>(argc, argv);
}

#include "tst_releasecheck.moc"
