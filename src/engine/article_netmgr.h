#pragma once
// The program's own URL schemes: lxlookup (article pages), bres and lxau (a
// dictionary's resources and sounds) and qrcx (compiled-in resources).
//
// ArticleNetworkAccessManager answers them with in-process replies and
// passes every other URL to the ordinary network stack. Its answers are
// data requests; ArticleResourceReply streams one into its reader as a
// network reply while the request still grows, so that a page shows its
// first articles before the slow dictionaries answer.
//
//   lxlookup://localhost?word=WORD&group=ID   the page of WORD in group ID
//   lxlookup://localhost?blank=1              the empty page
//   bres://DICTIONARY-ID/NAME, lxau://...     NAME of that dictionary
//   qrcx://localhost/PATH                     the compiled-in :/PATH
//
// GUI thread only. The manager keeps references to the caller's list of
// dictionaries and to its article maker, which outlive it.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "engine/article_maker.h"

class ArticleNetworkAccessManager : public QNetworkAccessManager {
    Q_OBJECT

public:
    ArticleNetworkAccessManager(QObject* parent,
                                std::vector<sptr<Dictionary::Class>> const& dictionaries,
                                ArticleMaker const& articleMaker);

    // The answer to one of the program's own URLs, with its content type
    // ("text/html" for pages, empty for resources); null when the URL is not
    // the program's to answer (another scheme, a malformed page address, a
    // dictionary that is not loaded, the host "search"). A dictionary that
    // fails to serve a resource gives a finished request without data.
    sptr<Dictionary::DataRequest> getResource(QUrl const& url, QString& contentType);

protected:
    QNetworkReply* createRequest(Operation op, QNetworkRequest const& req,
                                 QIODevice* outgoingData) override;

private:
    std::vector<sptr<Dictionary::Class>> const& dictionaries;
    ArticleMaker const& articleMaker;
};

// A network reply that reads a data request while it grows: readyRead() as
// bytes arrive, finished() once the request has finished, preceded by
// error(ContentNotFoundError) when it ended without data. Reading returns 0
// while more is to come and -1 at the end. Destroying the reply cancels the
// request.
class ArticleResourceReply : public QNetworkReply {
    Q_OBJECT

public:
    ArticleResourceReply(QObject* parent, QNetworkRequest const& req,
                         sptr<Dictionary::DataRequest> const& dataRequest,
                         QString const& contentType);
    ~ArticleResourceReply() override;

    qint64 bytesAvailable() const override;

    // Does nothing: the request goes on until the reply is destroyed.
    void abort() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

signals:
    void readyReadSignal();
    void finishedSignal();

private slots:
    void reqUpdated();
    void reqFinished();
    void readyReadSlot();
    void finishedSlot();

private:
    sptr<Dictionary::DataRequest> req;
    qint64 alreadyRead = 0;
    bool finishSent = false;
};
