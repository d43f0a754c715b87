// Requests: their signals, accessors and instant forms, and the requests
// served by the global thread pool, cancelled or destroyed before and while
// their job runs.
//
// Pool jobs here report their progress through semaphores that the test
// acquires, so every wait is for an event, never for a time.

#include "dictionary/dictionary.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A word search fed by the test itself.
class ManualSearch : public Dictionary::WordSearchRequest {
public:
    void cancel() override { ++cancels; }
    void add(std::wstring const& word) { addMatch(Dictionary::WordMatch(word, 0)); }
    int cancels = 0;
};

// A data request fed by the test itself.
class ManualData : public Dictionary::DataRequest {
public:
    void cancel() override {}
    void add(std::string const& bytes) { appendData(bytes.data(), bytes.size()); }
};

// What a pool job shows the test, and how the test steers it.
struct Probe {
    QSemaphore started; // released when the job starts its work
    QSemaphore proceed; // the job waits for it when waitForProceed
    QSemaphore ended;   // released after the job's finish()
    QAtomicInt finishedSignals;
    QAtomicInt sawCancelAtStart;
    bool waitForProceed = false;
    bool spinUntilCancelled = false;
    bool failAfterFirstMatch = false;
};

class ProbeDictionary;

class ProbeSearch : public Dictionary::PoolWordSearchRequest {
public:
    ProbeSearch(sptr<ProbeDictionary> dictionary_, Probe& probe_);

    bool cancelRequested() const { return isCancelled(); }
    void run();

private:
    sptr<ProbeDictionary> dictionary;
    Probe& probe;
};

class ProbeDictionary : public Dictionary::Class {
public:
    ProbeDictionary(std::wstring const& headword_, Probe& probe_, std::atomic<bool>& destroyed_)
        : Class("0123456789abcdef0123456789abcdef", {})
        , headword(headword_)
        , probe(probe_)
        , destroyed(destroyed_) {}
    ~ProbeDictionary() override { destroyed = true; }

    std::string getName() override { return "probe"; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 1; }
    uint32_t getWordCount() override { return 1; }

    sptr<Dictionary::WordSearchRequest> prefixMatch(std::wstring const&, unsigned long) override {
        return Dictionary::makePoolRequest<ProbeSearch>(
            std::static_pointer_cast<ProbeDictionary>(shared_from_this()), probe);
    }

    sptr<Dictionary::DataRequest> getArticle(std::wstring const&,
                                             std::vector<std::wstring> const&) override {
        return std::make_shared<Dictionary::DataRequestInstant>(false);
    }

    std::wstring const headword;

private:
    Probe& probe;
    std::atomic<bool>& destroyed;
};

ProbeSearch::ProbeSearch(sptr<ProbeDictionary> dictionary_, Probe& probe_)
    : dictionary(std::move(dictionary_))
    , probe(probe_) {
    // Counted on the emitting thread, so no emission can be missed.
    connect(
        this, &Request::finished, this, [this] { probe.finishedSignals.ref(); },
        Qt::DirectConnection);
}

void ProbeSearch::run() {
    if (isCancelled()) {
        probe.sawCancelAtStart.ref();
        finish();
        probe.ended.release();
        return;
    }
    probe.started.release();
    if (probe.waitForProceed)
        probe.proceed.acquire();
    addMatch(Dictionary::WordMatch(dictionary->headword, 0));
    if (probe.failAfterFirstMatch) {
        probe.ended.release();
        throw Dictionary::exIndexOutOfRange();
    }
    while (probe.spinUntilCancelled && !isCancelled())
        QThread::yieldCurrentThread();
    finish();
    probe.ended.release();
}

// Keeps every thread of the global pool busy until `release` says so, so
// that a job started meanwhile waits in the pool's queue. One thread, the
// watcher, asks `release`; the others wait for the watcher, so that once the
// watcher has let go nothing touches what `release` looks at.
class PoolBlockade {
public:
    explicit PoolBlockade(std::function<bool()> release_)
        : release(std::move(release_)) {
        QThreadPool::globalInstance()->start([this] {
            running.release();
            while (!release())
                QThread::yieldCurrentThread();
            released.storeRelease(1);
            done.release();
        });
        for (int i = 1; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                running.release();
                while (!released.loadAcquire())
                    QThread::yieldCurrentThread();
                done.release();
            });
        running.acquire(threads);
    }

    ~PoolBlockade() { done.acquire(threads); }

private:
    int const threads = QThreadPool::globalInstance()->maxThreadCount();
    std::function<bool()> release;
    QAtomicInt released;
    QSemaphore running;
    QSemaphore done;
};

} // namespace

class TestRequests : public QObject {
    Q_OBJECT

private slots:
    void finishedIsSentExactlyOnce();
    void updatedOnlyWhileRunning();
    void errorTextIsKept();
    void matchesReadableWhileRunning();
    void wholeResultOnlyWhenFinished();
    void dataSlicesStayInRange_data();
    void dataSlicesStayInRange();
    void instantDataRequests_data();
    void instantDataRequests();
    void instantWordSearchIsFinishedAndIgnoresCancel();

    void poolRequestDeliversAndFinishesOnce();
    void cancelBeforeJobStarts();
    void destroyBeforeJobStarts();
    void cancelWhileJobRuns();
    void destroyWhileJobRuns();
    void requestKeepsItsDictionaryAlive();
    void escapingExceptionBecomesErrorText();
};

void TestRequests::finishedIsSentExactlyOnce() {
    ManualSearch request;
    int finished = 0;
    connect(&request, &Dictionary::Request::finished, this, [&] { ++finished; });
    QVERIFY(!request.isFinished());
    request.finish();
    request.finish();
    QVERIFY(request.isFinished());
    QCOMPARE(finished, 1);
}

void TestRequests::updatedOnlyWhileRunning() {
    ManualData request;
    int updated = 0;
    connect(&request, &Dictionary::Request::updated, this, [&] { ++updated; });
    request.update();
    QCOMPARE(updated, 1);
    request.finish();
    request.update();
    QCOMPARE(updated, 1);
}

void TestRequests::errorTextIsKept() {
    ManualSearch request;
    QVERIFY(request.getErrorString().isEmpty());
    request.setErrorString("index is broken");
    request.finish();
    QCOMPARE(request.getErrorString(), QString("index is broken"));
}

void TestRequests::matchesReadableWhileRunning() {
    ManualSearch request;
    request.add(L"first");
    request.add(L"second");
    QCOMPARE(request.matchesCount(), size_t(2));
    QCOMPARE(request[1].word, std::wstring(L"second"));
    QCOMPARE(request[1].speculative, 0);
    QVERIFY_THROWS_EXCEPTION(Dictionary::exIndexOutOfRange, request[2]);
}

void TestRequests::wholeResultOnlyWhenFinished() {
    ManualSearch search;
    search.add(L"word");
    QVERIFY_THROWS_EXCEPTION(Dictionary::exRequestUnfinished, search.getAllMatches());
    search.finish();
    QCOMPARE(search.getAllMatches().size(), size_t(1));

    ManualData data;
    data.add("<b>x</b>");
    QVERIFY_THROWS_EXCEPTION(Dictionary::exRequestUnfinished, data.getFullData());
    data.finish();
    QCOMPARE(std::string(data.getFullData().begin(), data.getFullData().end()),
             std::string("<b>x</b>"));
}

void TestRequests::dataSlicesStayInRange_data() {
    QTest::addColumn<qulonglong>("offset");
    QTest::addColumn<qulonglong>("size");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("all") << 0ULL << 10ULL << true;
    QTest::newRow("empty at the end") << 10ULL << 0ULL << true;
    QTest::newRow("one byte past the end") << 5ULL << 6ULL << false;
    QTest::newRow("offset past the end") << 11ULL << 0ULL << false;
    QTest::newRow("offset plus size wraps around") << qulonglong(SIZE_MAX) << 2ULL << false;
    QTest::newRow("size wraps around") << 2ULL << qulonglong(SIZE_MAX) << false;
}

void TestRequests::dataSlicesStayInRange() {
    QFETCH(qulonglong, offset);
    QFETCH(qulonglong, size);
    QFETCH(bool, inRange);
    ManualData request;
    request.add("0123456789");
    QCOMPARE(request.dataSize(), 10L);
    char buffer[16] = {};
    if (inRange) {
        request.getDataSlice(offset, size, buffer);
        QCOMPARE(std::string(buffer, size), std::string("0123456789").substr(offset, size));
    } else {
        QVERIFY_THROWS_EXCEPTION(Dictionary::exSliceOutOfRange,
                                 request.getDataSlice(offset, size, buffer));
    }
}

void TestRequests::instantDataRequests_data() {
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<long>("dataSize");
    QTest::newRow("without data") << false << -1L;
    QTest::newRow("with data but no bytes") << true << 0L;
}

void TestRequests::instantDataRequests() {
    QFETCH(bool, succeeded);
    QFETCH(long, dataSize);
    Dictionary::DataRequestInstant request(succeeded);
    QVERIFY(request.isFinished());
    QCOMPARE(request.dataSize(), dataSize);
    char buffer[1];
    if (succeeded)
        request.getDataSlice(0, 0, buffer);
    else
        QVERIFY_THROWS_EXCEPTION(Dictionary::exSliceOutOfRange, request.getDataSlice(0, 0, buffer));
    QVERIFY(request.getFullData().empty());
    request.cancel();
    QVERIFY(request.isFinished());
}

void TestRequests::instantWordSearchIsFinishedAndIgnoresCancel() {
    auto request = std::make_shared<Dictionary::WordSearchRequestInstant>();
    request->getMatches().emplace_back(L"filled before handing out", 0);
    int finished = 0;
    connect(request.get(), &Dictionary::Request::finished, this, [&] { ++finished; });
    QVERIFY(request->isFinished());
    request->cancel();
    request->finish();
    QCOMPARE(finished, 0); // it was sent before anyone could connect
    QCOMPARE(request->getAllMatches().size(), size_t(1));
}

void TestRequests::poolRequestDeliversAndFinishesOnce() {
    Probe probe;
    std::atomic<bool> destroyed{false};
    auto dictionary = std::make_shared<ProbeDictionary>(L"apple", probe, destroyed);

    sptr<Dictionary::WordSearchRequest> request = dictionary->prefixMatch(L"app", 40);
    int queuedFinished = 0;
    connect(request.get(), &Dictionary::Request::finished, this, [&] { ++queuedFinished; });
    probe.ended.acquire();
    QCoreApplication::processEvents(); // the queued finished() arrives here

    QVERIFY(request->isFinished());
    QCOMPARE(request->getAllMatches().size(), size_t(1));
    QCOMPARE(request->getAllMatches()[0].word, std::wstring(L"apple"));
    QCOMPARE(probe.finishedSignals.loadAcquire(), 1);
    QCOMPARE(queuedFinished, 1);
    QVERIFY(request->getErrorString().isEmpty());
}

void TestRequests::cancelBeforeJobStarts() {
    Probe probe;
    std::atomic<bool> destroyed{false};
    auto dictionary = std::make_shared<ProbeDictionary>(L"apple", probe, destroyed);
    std::atomic<ProbeSearch*> search{nullptr};
    sptr<Dictionary::WordSearchRequest> request;
    {
        PoolBlockade blockade([&] {
            ProbeSearch* const s = search.load();
            return s && s->cancelRequested();
        });
        request = dictionary->prefixMatch(L"app", 40);
        search = dynamic_cast<ProbeSearch*>(request.get());
        QVERIFY(!request->isFinished());
        request->cancel(); // lets the blockade go; only then can the job start
        QVERIFY(!request->isFinished());
        probe.ended.acquire();
    }
    QVERIFY(request->isFinished());
    QCOMPARE(probe.sawCancelAtStart.loadAcquire(), 1);
    QCOMPARE(request->matchesCount(), size_t(0));
    QCOMPARE(probe.finishedSignals.loadAcquire(), 1);
}

// Dropping the last pointer of a request whose job waits in the pool's
// queue: the destructor's cancel flag lets the blockade go, the job starts,
// sees the flag and finishes, and only then does the destructor return.
void TestRequests::destroyBeforeJobStarts() {
    Probe probe;
    std::atomic<bool> destroyed{false};
    auto dictionary = std::make_shared<ProbeDictionary>(L"apple", probe, destroyed);
    std::atomic<ProbeSearch*> search{nullptr};
    {
        PoolBlockade blockade([&] {
            ProbeSearch* const s = search.load();
            return s && s->cancelRequested();
        });
        sptr<Dictionary::WordSearchRequest> request = dictionary->prefixMatch(L"app", 40);
        search = dynamic_cast<ProbeSearch*>(request.get());
        request.reset();
        QVERIFY(probe.ended.tryAcquire()); // the job ended before the destructor returned
    }
    QCOMPARE(probe.sawCancelAtStart.loadAcquire(), 1);
    QCOMPARE(probe.finishedSignals.loadAcquire(), 1);
}

void TestRequests::cancelWhileJobRuns() {
    Probe probe;
    probe.spinUntilCancelled = true;
    std::atomic<bool> destroyed{false};
    auto dictionary = std::make_shared<ProbeDictionary>(L"apple", probe, destroyed);

    sptr<Dictionary::WordSearchRequest> request = dictionary->prefixMatch(L"app", 40);
    probe.started.acquire();
    request->cancel();
    probe.ended.acquire();
    QVERIFY(request->isFinished());
    QCOMPARE(request->matchesCount(), size_t(1)); // what it found before the cancel stays
    QCOMPARE(probe.sawCancelAtStart.loadAcquire(), 0);
    QCOMPARE(probe.finishedSignals.loadAcquire(), 1);
}

void TestRequests::destroyWhileJobRuns() {
    Probe probe;
    probe.spinUntilCancelled = true;
    std::atomic<bool> destroyed{false};
    auto dictionary = std::make_shared<ProbeDictionary>(L"apple", probe, destroyed);

    sptr<Dictionary::WordSearchRequest> request = dictionary->prefixMatch(L"app", 40);
    probe.started.acquire();
    request.reset(); // returns only once the spinning job has seen the flag
    QVERIFY(probe.ended.tryAcquire());
    QCOMPARE(probe.finishedSignals.loadAcquire(), 1);
}

// Replacing the list of loaded dictionaries while a job runs must not free
// the dictionary the job reads.
void TestRequests::requestKeepsItsDictionaryAlive() {
    Probe probe;
    probe.waitForProceed = true;
    std::atomic<bool> destroyed{false};
    auto dictionary = std::make_shared<ProbeDictionary>(L"apple", probe, destroyed);

    sptr<Dictionary::WordSearchRequest> request = dictionary->prefixMatch(L"app", 40);
    probe.started.acquire();
    dictionary.reset();
    QVERIFY(!destroyed);
    probe.proceed.release(); // the job now reads the dictionary's headword
    probe.ended.acquire();
    QCOMPARE((*request)[0].word, std::wstring(L"apple"));
    QVERIFY(!destroyed);
    request.reset();
    QVERIFY(destroyed);
}

void TestRequests::escapingExceptionBecomesErrorText() {
    Probe probe;
    probe.failAfterFirstMatch = true;
    std::atomic<bool> destroyed{false};
    auto dictionary = std::make_shared<ProbeDictionary>(L"apple", probe, destroyed);

    sptr<Dictionary::WordSearchRequest> request = dictionary->prefixMatch(L"app", 40);
    probe.ended.acquire(); // released just before the job throws
    while (!request->isFinished())
        QThread::yieldCurrentThread();
    QCOMPARE(request->getErrorString(), QString("The supplied index is out of range"));
    QCOMPARE(request->matchesCount(), size_t(1));
    request.reset(); // waits until the job, and so its finished(), has ended
    QCOMPARE(probe.finishedSignals.loadAcquire(), 1);
}

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
