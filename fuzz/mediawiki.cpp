// A MediaWiki source whose site answers with the input. The input is a flag
// byte and then, separated by Fuzz::sectionSeparator, the answers to the
// allpages query for "word" and to the parse queries for "word", "alt one"
// and "alt two". The answers arrive through an in-process network manager in
// the order the flags give:
//   bits 0-2  the order of the three parse answers (one of six)
//   bits 3-5  which parse answers fail with a network error
//   bit 6     the allpages answer fails with a network error
//   bit 7     the article request is cancelled after the first parse answer
// Both requests must finish, and the article page must come back unchanged
// from the HTML filter: every part of it has been filtered already.

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "sources/htmlsanitizer.h"
#include "sources/mediawiki.h"

#include "exercise.h"
#include "fuzzinput.h"

namespace {

QString const siteUrl = QStringLiteral("http://wiki.example/w");
QStringList const writings = {"word", "alt one", "alt two"};

// A reply that delivers a fixed body when told to finish.
class CannedReply : public QNetworkReply {
public:
    CannedReply(QNetworkRequest const& request, QByteArray const& body_, bool failing_,
                QObject* parent)
        : QNetworkReply(parent)
        , body(body_)
        , failing(failing_) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        open(QIODevice::ReadOnly);
    }

    void finishNow() {
        if (isFinished())
            return;
        if (failing) {
            setError(ConnectionRefusedError, QStringLiteral("Connection refused"));
            emit errorOccurred(ConnectionRefusedError);
        } else {
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        }
        setFinished(true);
        emit readyRead();
        emit finished();
    }

    void abort() override {
        if (isFinished())
            return;
        setError(OperationCanceledError, QStringLiteral("Operation canceled"));
        setFinished(true);
        emit finished();
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        return (isFinished() && !failing ? body.size() - offset : 0) +
               QNetworkReply::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (!isFinished() || failing || offset >= body.size())
            return isFinished() ? -1 : 0;
        qint64 const count = std::min<qint64>(maxSize, body.size() - offset);
        std::memcpy(data, body.constData() + offset, size_t(count));
        offset += count;
        return count;
    }

private:
    QByteArray body;
    bool failing;
    qint64 offset = 0;
};

// Answers every query with the input's answer for its action and word.
class CannedNetwork : public QNetworkAccessManager {
public:
    CannedNetwork(std::vector<std::string_view> const& answers_, uint8_t flags_)
        : answers(answers_)
        , flags(flags_) {}

    // The reply to the allpages query, then those to the parse queries in
    // the order of `writings`.
    QPointer<CannedReply> search;
    std::array<QPointer<CannedReply>, 3> parses;

protected:
    QNetworkReply* createRequest(Operation, QNetworkRequest const& request, QIODevice*) override {
        QUrlQuery const query(request.url());
        if (query.queryItemValue("action") == "query") {
            search = new CannedReply(request, answer(0), flags & 0x40, this);
            return search;
        }
        qsizetype const index = writings.indexOf(query.queryItemValue("page", QUrl::FullyDecoded));
        if (index < 0)
            std::abort();
        auto* reply =
            new CannedReply(request, answer(size_t(index) + 1), flags & (0x08 << index), this);
        parses[size_t(index)] = reply;
        return reply;
    }

private:
    QByteArray answer(size_t index) const {
        if (index >= answers.size())
            return {};
        return QByteArray(answers[index].data(), qsizetype(answers[index].size()));
    }

    std::vector<std::string_view> answers;
    uint8_t flags;
};

void finishLater(QPointer<CannedReply> const& reply) {
    QTimer::singleShot(0, reply, [reply] {
        if (reply)
            reply->finishNow();
    });
}

void runUntilFinished(Dictionary::Request& request) {
    QEventLoop loop;
    QObject::connect(&request, &Dictionary::Request::finished, &loop, &QEventLoop::quit);
    // Every answer is queued already; a request still running once the
    // queue is empty would never finish.
    QTimer::singleShot(0, &loop, [&] {
        QCoreApplication::processEvents();
        if (!request.isFinished())
            std::abort();
    });
    if (!request.isFinished())
        loop.exec();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_mediawiki";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);

    if (size == 0)
        return 0;
    uint8_t const flags = data[0];
    std::vector<std::string_view> const answers = Fuzz::sections(data + 1, size - 1, 4);

    CannedNetwork network(answers, flags);
    Fuzz::QuietInitializing initializing;
    std::vector<sptr<Dictionary::Class>> const dictionaries = MediaWiki::makeDictionaries(
        initializing,
        {Config::MediaWiki{"0123456789abcdef0123456789abcdef", "Fuzz", siteUrl, true}}, network);
    sptr<Dictionary::WordSearchRequest> const search = dictionaries[0]->prefixMatch(L"word", 40);
    sptr<Dictionary::DataRequest> const article =
        dictionaries[0]->getArticle(L"word", {L"alt one", L"alt two"});

    static int const orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                     {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    int const* order = orders[(flags & 0x07) % 6];
    finishLater(network.search);
    finishLater(network.parses[size_t(order[0])]);
    if (flags & 0x80)
        QTimer::singleShot(0, article.get(), [&] { article->cancel(); });
    finishLater(network.parses[size_t(order[1])]);
    finishLater(network.parses[size_t(order[2])]);

    runUntilFinished(*search);
    runUntilFinished(*article);
    search->getErrorString();
    for (size_t i = 0; i < search->matchesCount(); ++i)
        (*search)[i];
    article->getErrorString();
    if (article->dataSize() >= 0) {
        std::vector<char> const& page = article->getFullData();
        QString const html = QString::fromUtf8(page.data(), qsizetype(page.size()));
        if (HtmlSanitizer::sanitize(html, QUrl(siteUrl + "/")) != html)
            std::abort();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
