#include "ui/articleschemehandler.h"

#include <QMimeDatabase>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include <cstdio>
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
    // The reply lives as long as the job reads it.
    connect(job, &QObject::destroyed, reply, &QObject::deleteLater);

    // A page the manager makes always has its head: the view renders it as
    // it grows. Anything else is handed over complete, or failed.
    if (job->requestUrl().scheme().toLatin1() == pageScheme &&
        qobject_cast<ArticleResourceReply*>(reply)) {
        job->reply(contentTypeOf(*reply), reply);
        return;
    }
    QPointer<QWebEngineUrlRequestJob> const waiting(job);
    auto const answer = [waiting, reply] {
        if (!waiting)
            return;
        if (reply->error() != QNetworkReply::NoError)
            waiting->fail(QWebEngineUrlRequestJob::UrlNotFound);
        else
            waiting->reply(contentTypeOf(*reply), reply);
    };
    if (reply->isFinished())
        answer();
    else
        connect(reply, &QNetworkReply::finished, this, answer);
}
