/*
 * Turns page and resource addresses into data requests and wraps each one in a network reply that
 * the web view can read while it fills. A GET enters createRequest(), which rewrites qrcx
 * addresses for the base class and asks getResource() about the rest; a null answer sends the
 * request on to the base class. The reply shares the data request, keeps its own read position in
 * it and relays its updated() and finished() signals. Errors are reported at the end only, once
 * the request has finished without data.
 */
#include "engine/article_netmgr.h"

#include <QUrlQuery>

#include <algorithm>
#include <cstdio>

// qrcx addresses name the flag pictures, a resource collection of the text
// library that is registered on first use; registering it again is harmless.
static void registerFlagPictures() {
    Q_INIT_RESOURCE(flags);
}

ArticleNetworkAccessManager::ArticleNetworkAccessManager(
    QObject* parent, std::vector<sptr<Dictionary::Class>> const& dictionaries_,
    ArticleMaker const& articleMaker_)
    : QNetworkAccessManager(parent)
    , dictionaries(dictionaries_)
    , articleMaker(articleMaker_) {
    // The static local runs the registration once per process, however many managers are made.
    static bool const registered = (registerFlagPictures(), true);
    Q_UNUSED(registered);
}

sptr<Dictionary::DataRequest> ArticleNetworkAccessManager::getResource(QUrl const& url,
                                                                       QString& contentType) {
    std::printf("getResource: %s\n", url.toString().toUtf8().constData());
    std::printf("scheme: %s\n", url.scheme().toUtf8().constData());
    std::printf("host: %s\n", url.host().toUtf8().constData());

    if (url.scheme() == QLatin1String("lxlookup")) {
        contentType = QStringLiteral("text/html");
        QUrlQuery const query(url);
        // Tested before the word and group, so blank=1 wins even when the address carries both.
        if (query.queryItemValue(QStringLiteral("blank")) == QLatin1String("1"))
            return articleMaker.makeEmptyPage();

        bool groupIsValid = false;
        // Full decoding is needed because the default form leaves some escapes in place:
        // word=a%26b must be looked up as a&b.
        QString const word = query.queryItemValue(QStringLiteral("word"), QUrl::FullyDecoded);
        unsigned const group =
            query.queryItemValue(QStringLiteral("group")).toUInt(&groupIsValid, 10);
        // A group that is no unsigned number, or an empty word, falls through to the null at the
        // end, so createRequest() hands the address to the base class.
        if (groupIsValid && !word.isEmpty())
            return articleMaker.makeDefinitionFor(word, group);
    }

    if ((url.scheme() == QLatin1String("bres") || url.scheme() == QLatin1String("lxau")) &&
        url.path().size()) {
        // The article view finds the dictionary for "search" itself.
        if (url.host() == QLatin1String("search"))
            return nullptr;
        std::string const id = url.host().toLatin1().toStdString();
        auto const dictionary =
            std::find_if(dictionaries.begin(), dictionaries.end(),
                         [&id](sptr<Dictionary::Class> const& d) { return d->getId() == id; });
        if (dictionary == dictionaries.end())
            return nullptr;
        // The path starts with a slash that is not part of the name: /snd/a.wav asks the
        // dictionary for snd/a.wav.
        std::string const name = url.path().mid(1).toUtf8().toStdString();
        try {
            return (*dictionary)->getResource(name);
        } catch (std::exception const& e) {
            // An archive or a file that cannot be read: the resource is
            // answered as missing.
            std::fprintf(stderr, "Can't serve %s: %s\n", url.toString().toUtf8().constData(),
                         e.what());
            // Not null, because null would send the address to the ordinary network stack; this
            // request makes the reply end with ContentNotFoundError.
            return std::make_shared<Dictionary::DataRequestInstant>(false);
        }
    }

    return nullptr;
}

QNetworkReply* ArticleNetworkAccessManager::createRequest(Operation op, QNetworkRequest const& req,
                                                          QIODevice* outgoingData) {
    if (op == GetOperation) {
        if (req.url().scheme() == QLatin1String("qrcx")) {
            // qrcx://localhost/flags/ru.png is :/flags/ru.png.
            QNetworkRequest compiledIn(req);
            QUrl url = req.url();
            url.setScheme(QStringLiteral("qrc"));
            url.setHost(QString());
            compiledIn.setUrl(url);
            return QNetworkAccessManager::createRequest(op, compiledIn, outgoingData);
        }

        QString contentType;
        sptr<Dictionary::DataRequest> const answer = getResource(req.url(), contentType);
        if (answer)
            return new ArticleResourceReply(this, req, answer, contentType);
    }
    return QNetworkAccessManager::createRequest(op, req, outgoingData);
}

ArticleResourceReply::ArticleResourceReply(QObject* parent, QNetworkRequest const& netReq,
                                           sptr<Dictionary::DataRequest> const& dataRequest,
                                           QString const& contentType)
    : QNetworkReply(parent)
    , req(dataRequest) {
    setRequest(netReq);
    setUrl(netReq.url());
    // QIODevice refuses to read from a device that is not open, so this must precede any read.
    setOpenMode(ReadOnly);
    if (!contentType.isEmpty())
        setHeader(QNetworkRequest::ContentTypeHeader, contentType);

    // Connected before the state is tested below: a request finishing in between is then noticed
    // by the signal, the test or both, but not missed.
    connect(req.get(), &Dictionary::Request::updated, this, &ArticleResourceReply::reqUpdated);
    connect(req.get(), &Dictionary::Request::finished, this, &ArticleResourceReply::reqFinished);
    // Queued to ourselves, so that the reader can connect first.
    connect(this, &ArticleResourceReply::readyReadSignal, this,
            &ArticleResourceReply::readyReadSlot, Qt::QueuedConnection);
    connect(this, &ArticleResourceReply::finishedSignal, this, &ArticleResourceReply::finishedSlot,
            Qt::QueuedConnection);

    // What happened before the connections were made sends no further signal, so it is announced
    // here. Data in an unfinished request raises only readyRead(); a finished one raises
    // readyRead() first and then finished(), as queued calls keep their order.
    if (req->isFinished() || req->dataSize() > 0) {
        emit readyReadSignal();
        if (req->isFinished()) {
            emit finishedSignal();
            std::printf("In-place finish.\n");
        }
    }
}

ArticleResourceReply::~ArticleResourceReply() {
    req->cancel();
}

qint64 ArticleResourceReply::bytesAvailable() const {
    long const size = req->dataSize();
    if (size < 0)
        return 0;
    // Unread request bytes plus those QIODevice has already buffered: with 100 bytes in the
    // request, 60 taken and 10 of them still buffered, the result is 50.
    return size - alreadyRead + QNetworkReply::bytesAvailable();
}

void ArticleResourceReply::abort() {}

qint64 ArticleResourceReply::readData(char* out, qint64 maxSize) {
    std::printf("====reading %d bytes\n", static_cast<int>(maxSize));
    // Whether it had finished is taken before the size: bytes appended
    // meanwhile are read on the next call, never taken for the end.
    bool const finished = req->isFinished();
    long const size = req->dataSize();
    // A negative size means there is no data (yet), which is the end only if the request has
    // finished.
    if (size < 0)
        return finished ? -1 : 0;

    // With 1000 bytes present, 900 read and room for 4096, this gives 100. The next call gets 0
    // here and returns -1 if the request had finished, else 0, so the reader waits for
    // readyRead().
    qint64 const left = std::min<qint64>(size - alreadyRead, maxSize);
    if (left > 0) {
        req->getDataSlice(static_cast<size_t>(alreadyRead), static_cast<size_t>(left), out);
        alreadyRead += left;
    }
    return left == 0 && finished ? -1 : left;
}

void ArticleResourceReply::reqUpdated() {
    emit readyRead();
}

void ArticleResourceReply::reqFinished() {
    // The last bytes are announced before the end, so the reader can fetch them before finished()
    // arrives.
    emit readyRead();
    finishedSlot();
}

void ArticleResourceReply::readyReadSlot() {
    emit readyRead();
}

void ArticleResourceReply::finishedSlot() {
    // A request that finished on a pool thread while the reply was being
    // made reaches both this slot and reqFinished: one finished() is sent.
    if (finishSent)
        return;
    finishSent = true;
    // Only a negative size is an error; a request that finished with 0 bytes ends as an empty
    // success.
    if (req->dataSize() < 0) {
        setError(ContentNotFoundError, QStringLiteral("No such resource"));
        emit errorOccurred(ContentNotFoundError);
    }
    // Set before the signals, so that handlers asking isFinished() already get true.
    setFinished(true);
    emit readChannelFinished();
    emit finished();
}
