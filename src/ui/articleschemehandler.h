#pragma once
// The bridge between the web views and ArticleNetworkAccessManager: one
// handler, installed on a web profile for each of the program's schemes
// (lxlookup, bres, lxau, qrcx), answers every request of a view with the
// manager's reply. A page is handed over at once and rendered as it grows;
// a resource once it is complete, or failed as not found. The engine reads
// each answer on a thread of its own, from a copy that the request's job
// owns: a manager may go, with its window, while its pages are still read,
// and they end where they got to.
//
// registerSchemes() must run before the application object exists. GUI
// thread only; the manager outlives the handler.

#include <QObject>
#include <QWebEngineUrlSchemeHandler>

class ArticleNetworkAccessManager;
class QWebEngineProfile;
class QWebEngineUrlRequestJob;

class ArticleSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    ArticleSchemeHandler(ArticleNetworkAccessManager& manager, QObject* parent = nullptr);

    // Registers lxlookup, bres, lxau and qrcx (host syntax, neither secure
    // nor allowed to read local files) and bword (path syntax: the links
    // that look a word up, which the article view takes over).
    static void registerSchemes();

    // Answers lxlookup, bres, lxau and qrcx in `profile`'s views.
    void installOn(QWebEngineProfile& profile);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    ArticleNetworkAccessManager& manager;
};
