#include "ui/articleschemehandler.h"

#include <QMimeDatabase>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "engine/article_netmgr.h"

namespace {

QByteArray const pageScheme = "lxlookup";
QByteArray const resourceSchemes[] = {"bres", "lxau", "qrcx"};

// The reply's own type, else one guessed from the name.
QByteArray contentTypeOf(QNetworkReply& reply) {
    QByteArray const stated = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (!stated.isEmpty())
        return stated;
    return QMimeDatabase()
        .mimeTypeForFile(reply.url().path(), QMimeDatabase::MatchExtension)
        .name()
        .toLatin1();
}

// What the engine reads one job's answer from. The engine reads it on its
// own network thread for as long as the job lives, and the job outlives the
// manager's reply when the window goes while a page is still read; so the
// engine never reads the reply itself. This device is a child of the job,
// deleted with it; it copies the reply's bytes on the GUI thread as they
// arrive, into a buffer that both threads reach under its lock.
//
// A page is handed to the job at once and read as it grows; anything else
// once the reply has finished, or the job is failed. When the reply goes
// before it has finished, the answer ends with what it had so far, and a
// job that was handed nothing yet is failed.
class JobDevice : public QIODevice {
public:
    JobDevice(QWebEngineUrlRequestJob& job, QNetworkReply& source, bool growing)
        : QIODevice(&job)
        , job(job)
        , source(&source) {
        open(ReadOnly | Unbuffered);
        connect(&source, &QIODevice::readyRead, this, &JobDevice::takeArrived);
        connect(&source, &QNetworkReply::finished, this, &JobDevice::sourceFinished);
        connect(&source, &QObject::destroyed, this, &JobDevice::sourceGone);
        takeArrived();
        if (growing)
            handOver();
        if (source.isFinished())
            sourceFinished();
    }

    ~JobDevice() override {
        if (source) {
            source->disconnect(this);
            source->deleteLater();
        }
    }

    bool isSequential() const override { return true; }

    qint64 bytesAvailable() const override {
        QMutexLocker const lock(&mutex);
        return bytes.size() - readFrom + QIODevice::bytesAvailable();
    }

    bool atEnd() const override {
        QMutexLocker const lock(&mutex);
        return ended && bytes.size() == readFrom && QIODevice::bytesAvailable() == 0;
    }

protected:
    // Called by the engine on its network thread: 0 while more is to come,
    // -1 at the end.
    qint64 readData(char* out, qint64 maxSize) override {
        QMutexLocker const lock(&mutex);
        qint64 const count = std::min<qint64>(bytes.size() - readFrom, maxSize);
        if (count <= 0)
            return ended ? -1 : 0;
        std::memcpy(out, bytes.constData() + readFrom, static_cast<size_t>(count));
        readFrom += count;
        // What was read is dropped once it is the larger part.
        if (readFrom > bytes.size() / 2) {
            bytes.remove(0, readFrom);
            readFrom = 0;
        }
        return count;
    }

    qint64 writeData(char const*, qint64) override { return -1; }

private:
    void handOver() {
        handedOver = true;
        job.reply(contentTypeOf(*source), this);
    }

    void takeArrived() {
        QByteArray const arrived = source->readAll();
        if (arrived.isEmpty())
            return;
        {
            QMutexLocker const lock(&mutex);
            bytes += arrived;
        }
        if (handedOver)
            emit readyRead();
    }

    void sourceFinished() {
        if (ending)
            return;
        takeArrived();
        if (!handedOver && source->error() == QNetworkReply::NoError)
            handOver();
        end();
    }

    // The reply is destroyed with its manager; it may have sent its last
    // bytes while it went.
    void sourceGone() {
        if (!ending)
            end();
    }

    // Ends the answer where it got to, or fails the job when it was handed
    // nothing.
    void end() {
        ending = true;
        if (!handedOver) {
            job.fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        {
            QMutexLocker const lock(&mutex);
            ended = true;
        }
        emit readyRead();
        emit readChannelFinished();
    }

    QWebEngineUrlRequestJob& job;
    QPointer<QNetworkReply> source;
    // GUI thread only.
    bool handedOver = false;
    bool ending = false;
    // Under the lock.
    mutable QMutex mutex;
    QByteArray bytes;
    qint64 readFrom = 0;
    bool ended = false;
};

} // namespace

ArticleSchemeHandler::ArticleSchemeHandler(ArticleNetworkAccessManager& manager_, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent)
    , manager(manager_) {}

void ArticleSchemeHandler::registerSchemes() {
    for (QByteArray const& name :
         {pageScheme, resourceSchemes[0], resourceSchemes[1], resourceSchemes[2]}) {
        // Host syntax, so that relative links inside help pages resolve; not
        // secure, so that online articles may show http pictures and frames.
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
        scheme.setDefaultPort(QWebEngineUrlScheme::PortUnspecified);
        scheme.setFlags(QWebEngineUrlScheme::Flags());
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    QWebEngineUrlScheme bword("bword");
    bword.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(bword);
}

void ArticleSchemeHandler::installOn(QWebEngineProfile& profile) {
    profile.installUrlSchemeHandler(pageScheme, this);
    for (QByteArray const& name : resourceSchemes)
        profile.installUrlSchemeHandler(name, this);
}

void ArticleSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    QNetworkRequest const request(job->requestUrl());
    QNetworkReply* reply = nullptr;
    try {
        reply = manager.get(request);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "Can't serve %s: %s\n",
                     job->requestUrl().toString().toUtf8().constData(), e.what());
    }
    if (!reply) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // A page the manager makes always has its head: the view renders it as
    // it grows. Anything else is handed over complete, or failed.
    bool const growing = job->requestUrl().scheme().toLatin1() == pageScheme &&
                         qobject_cast<ArticleResourceReply*>(reply);
    new JobDevice(*job, *reply, growing);
}
