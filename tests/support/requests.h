#pragma once
// Waiting for a dictionary's requests in tests.

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>

#include <memory>

#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace TestSupport {

// Blocks until the request has finished, however early that happened: a
// request may finish on a pool thread before, while or after we connect.
inline void waitFor(sptr<Dictionary::Request> const& request) {
    auto const done = std::make_shared<QSemaphore>();
    QMetaObject::Connection const connection = QObject::connect(
        request.get(), &Dictionary::Request::finished, request.get(), [done] { done->release(); },
        Qt::DirectConnection);
    if (!request->isFinished())
        done->acquire();
    QObject::disconnect(connection);
}

} // namespace TestSupport
