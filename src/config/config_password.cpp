#include "config/config_details.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>
#include <QThread>
#include <QtGlobal>

#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>
#include <optional>

namespace Config::Details {

namespace {

QString const keychainService = QStringLiteral("Lexmora");
QString const keychainKey = QStringLiteral("proxyserver");

// What this run knows about the keychain. Only the GUI thread touches it.
struct KeeperState {
    bool inMemoryOnly = false;     // no keychain service answered this run
    QString memoryPassword;        // the password while inMemoryOnly
    std::optional<QString> stored; // what the keychain is known to hold
};

KeeperState& keeper() {
    static KeeperState state;
    return state;
}

void fallBackToMemory(QString const& reason) {
    KeeperState& state = keeper();
    if (state.inMemoryOnly)
        return;
    state.inMemoryOnly = true;
    qWarning("No keychain service answers (%s): the proxy password is kept in memory for this "
             "run only.",
             qUtf8Printable(reason));
}

// The thread that every keychain job of the run runs on, with the event loop
// the jobs report through. One thread for the whole run, because the keychain
// library keeps its connection to the service bound to the loop of the thread
// that first used it. It is stopped when the application object goes.
class KeychainThread {
public:
    static QObject* context() {
        static KeychainThread* running = nullptr;
        if (!running) {
            running = new KeychainThread;
            qAddPostRoutine([] {
                delete running;
                running = nullptr;
            });
        }
        return &running->receiver;
    }

private:
    KeychainThread() {
        receiver.moveToThread(&thread);
        thread.start();
    }
    ~KeychainThread() {
        thread.quit();
        thread.wait();
        receiver.moveToThread(QThread::currentThread());
    }

    QThread thread;
    QObject receiver;
};

// Runs a keychain job to its end on the keychain thread while the calling
// thread waits without an event loop of its own. A local loop here would
// deliver timers and network replies in the middle of a load or save, and one
// of them could start a second save while the first is under way. `make`
// creates the job and `done` reads its result, both on the keychain thread.
QKeychain::Error run(std::function<QKeychain::Job*()> const& make,
                     std::function<void(QKeychain::Job&)> const& done, QString& errorText) {
    if (!QCoreApplication::instance()) {
        errorText = QStringLiteral("no application object");
        return QKeychain::OtherError;
    }
    QKeychain::Error error = QKeychain::OtherError;
    QSemaphore finished;
    QMetaObject::invokeMethod(KeychainThread::context(), [&] {
        QKeychain::Job* const job = make();
        job->setAutoDelete(false);
        job->setKey(keychainKey);
        QObject::connect(job, &QKeychain::Job::finished, job, [&, job] {
            error = job->error();
            errorText = job->errorString();
            if (error == QKeychain::NoError && done)
                done(*job);
            job->deleteLater();
            finished.release();
        });
        job->start();
    });
    finished.acquire();
    return error;
}

} // namespace

QString readProxyPassword() {
    KeeperState& state = keeper();
    if (state.inMemoryOnly)
        return state.memoryPassword;
    QString errorText;
    QString password;
    auto const make = [] { return new QKeychain::ReadPasswordJob(keychainService); };
    auto const read = [&](QKeychain::Job& job) {
        password = static_cast<QKeychain::ReadPasswordJob&>(job).textData();
    };
    switch (run(make, read, errorText)) {
    case QKeychain::NoError:
        state.stored = password;
        return *state.stored;
    case QKeychain::EntryNotFound:
        state.stored = QString();
        return QString();
    default:
        fallBackToMemory(errorText);
        return state.memoryPassword;
    }
}

void storeProxyPassword(QString const& password) {
    KeeperState& state = keeper();
    if (state.inMemoryOnly) {
        state.memoryPassword = password;
        return;
    }
    if (state.stored && *state.stored == password)
        return;
    QString errorText;
    QKeychain::Error error;
    if (password.isEmpty()) {
        error = run([] { return new QKeychain::DeletePasswordJob(keychainService); }, nullptr,
                    errorText);
        if (error == QKeychain::EntryNotFound)
            error = QKeychain::NoError;
    } else {
        auto const make = [&] {
            auto* const job = new QKeychain::WritePasswordJob(keychainService);
            job->setTextData(password);
            return job;
        };
        error = run(make, nullptr, errorText);
    }
    if (error == QKeychain::NoError) {
        state.stored = password;
        return;
    }
    fallBackToMemory(errorText);
    state.memoryPassword = password;
}

} // namespace Config::Details
