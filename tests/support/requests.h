#pragma once
// Waiting for a dictionary's requests in tests, and reading what they found.

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace TestSupport {

// Tells ThreadSanitizer, which does not see the toolkit's locking, that a
// connection made here reaches the thread that calls it.
inline char connectionHandOver;

// Blocks until the request has finished, however early that happened: a
// request may finish on a pool thread before, while or after we connect.
inline void waitFor(sptr<Dictionary::Request> const& request) {
    auto const done = std::make_shared<QSemaphore>();
    QMetaObject::Connection const connection = QObject::connect(
        request.get(), &Dictionary::Request::finished, request.get(),
        [done] {
            LX_TSAN_ACQUIRE(&connectionHandOver);
            QSemaphore& semaphore = *done;
            LX_TSAN_RELEASE(&connectionHandOver);
            semaphore.release();
        },
        Qt::DirectConnection);
    LX_TSAN_RELEASE(&connectionHandOver);
    if (!request->isFinished())
        done->acquire();
    LX_TSAN_ACQUIRE(&connectionHandOver);
    QObject::disconnect(connection);
}

// The request's data, or a null array when it has none.
inline QByteArray dataOf(Dictionary::DataRequest& request) {
    if (request.dataSize() < 0)
        return {};
    std::vector<char> const& data = request.getFullData();
    return QByteArray(data.data(), qsizetype(data.size()));
}

// The article page of `word`, empty when the dictionary found nothing.
inline QByteArray articleOf(sptr<Dictionary::Class> const& dictionary, std::wstring const& word,
                            std::vector<std::wstring> const& alts = {}) {
    sptr<Dictionary::DataRequest> const request = dictionary->getArticle(word, alts);
    waitFor(request);
    return dataOf(*request);
}

// The words a finished search found, in its order.
inline QStringList wordsOf(sptr<Dictionary::WordSearchRequest> const& request) {
    waitFor(request);
    QStringList words;
    for (Dictionary::WordMatch const& match : request->getAllMatches())
        words << QString::fromStdWString(match.word);
    return words;
}

// Remembers the names of the dictionaries a factory announces it indexes.
class RecordingInitializing : public Dictionary::Initializing {
public:
    void indexingDictionary(std::string const& name) override { names.push_back(name); }

    std::vector<std::string> names;
};

} // namespace TestSupport
