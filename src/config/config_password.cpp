#include "config/config_details.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QtGlobal>

#include <qt6keychain/keychain.h>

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

// Runs a keychain job to its end. The jobs report through signals, so this
// waits in a local loop that delivers no user input meanwhile.
QKeychain::Error run(QKeychain::Job& job, QString& errorText) {
    if (!QCoreApplication::instance()) {
        errorText = QStringLiteral("no application object");
        return QKeychain::OtherError;
    }
    job.setAutoDelete(false);
    job.setKey(keychainKey);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    errorText = job.errorString();
    return job.error();
}

} // namespace

QString readProxyPassword() {
    KeeperState& state = keeper();
    if (state.inMemoryOnly)
        return state.memoryPassword;
    QKeychain::ReadPasswordJob job(keychainService);
    QString errorText;
    switch (run(job, errorText)) {
    case QKeychain::NoError:
        state.stored = job.textData();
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
        QKeychain::DeletePasswordJob job(keychainService);
        error = run(job, errorText);
        if (error == QKeychain::EntryNotFound)
            error = QKeychain::NoError;
    } else {
        QKeychain::WritePasswordJob job(keychainService);
        job.setTextData(password);
        error = run(job, errorText);
    }
    if (error == QKeychain::NoError) {
        state.stored = password;
        return;
    }
    fallBackToMemory(errorText);
    state.memoryPassword = password;
}

} // namespace Config::Details
