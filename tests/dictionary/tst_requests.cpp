// Requests: their signals, accessors and instant forms, and the requests
// served by the global thread pool, cancelled or destroyed before and while
// their job runs, many at once and in batches, with the same results as
// when asked one by one.
//
// Pool jobs here report their progress through semaphores that the test
// acquires, so every wait is for an event, never for a time.

#include "dictionary/dictionary.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <climits>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "dictionary/btreeidx.h"
#include "dictionary/file.h"
#include "support/bareindex.h"
#include "support/outputcapture.h"
#include "support/requests.h"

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
// The hand-overs through the pool and the semaphores are told to
// ThreadSanitizer, which does not see the toolkit's own, through this
// address.
[[maybe_unused]] char blockadeHandOver;

class PoolBlockade {
public:
    explicit PoolBlockade(std::function<bool()> release_)
        : release(std::move(release_)) {
        LX_TSAN_RELEASE(&blockadeHandOver);
        QThreadPool::globalInstance()->start([this] {
            LX_TSAN_ACQUIRE(&blockadeHandOver);
            running.release();
            while (!release())
                QThread::yieldCurrentThread();
            released.storeRelease(1);
            LX_TSAN_RELEASE(&blockadeHandOver);
            done.release();
        });
        for (int i = 1; i < threads; ++i)
            QThreadPool::globalInstance()->start([this] {
                LX_TSAN_ACQUIRE(&blockadeHandOver);
                running.release();
                while (!released.loadAcquire())
                    QThread::yieldCurrentThread();
                LX_TSAN_RELEASE(&blockadeHandOver);
                done.release();
            });
        running.acquire(threads);
    }

    ~PoolBlockade() {
        done.acquire(threads);
        LX_TSAN_ACQUIRE(&blockadeHandOver);
    }

private:
    int const threads = QThreadPool::globalInstance()->maxThreadCount();
    std::function<bool()> release;
    QAtomicInt released;
    QSemaphore running;
    QSemaphore done;
};

// What the jobs of many numbered requests report, each by its number.
struct Tally {
    explicit Tally(size_t requests)
        : runs(requests)
        , sawCancel(requests)
        , finishedSignals(requests) {}

    std::vector<std::atomic<int>> runs;
    std::vector<std::atomic<int>> sawCancel;
    std::vector<std::atomic<int>> finishedSignals;
    QSemaphore finished; // released once for every finished()
    QSemaphore firstStarted;
    QSemaphore firstProceeds; // request 0 waits for it when gateFirst
    bool gateFirst = false;
    // When not 0, each job waits, for a while at most, until this many
    // have begun; a job that waited in vain is counted in `alone`, and
    // the jobs after it no longer wait.
    size_t together = 0;
    std::atomic<size_t> begun{0};
    std::atomic<int> alone{0};
};

// A pool request that finds one word, "word" and its number.
class NumberedSearch : public Dictionary::PoolWordSearchRequest {
public:
    NumberedSearch(Tally& tally_, size_t number_)
        : tally(tally_)
        , number(number_) {
        connect(
            this, &Request::finished, this,
            [this] {
                tally.finishedSignals[number]++;
                tally.finished.release();
            },
            Qt::DirectConnection);
    }

    bool cancelRequested() const { return isCancelled(); }

    void run() {
        tally.runs[number]++;
        if (isCancelled()) {
            tally.sawCancel[number]++;
            finish();
            return;
        }
        if (tally.together) {
            tally.begun++;
            QDeadlineTimer const deadline(2000);
            while (tally.begun.load() < tally.together && !tally.alone.load() &&
                   !deadline.hasExpired())
                QThread::yieldCurrentThread();
            if (tally.begun.load() < tally.together)
                tally.alone++;
        }
        if (number == 0 && tally.gateFirst) {
            tally.firstStarted.release();
            tally.firstProceeds.acquire();
        }
        addMatch(Dictionary::WordMatch(L"word" + std::to_wstring(number), 0));
        finish();
    }

private:
    Tally& tally;
    size_t const number;
};

using Requests = std::vector<sptr<Dictionary::WordSearchRequest>>;

Requests numberedSearches(Tally& tally, size_t count) {
    Requests requests;
    for (size_t i = 0; i < count; ++i)
        requests.push_back(Dictionary::makePoolRequest<NumberedSearch>(tally, i));
    return requests;
}

// The same, made inside one batch when `batched`.
Requests numberedSearches(Tally& tally, size_t count, bool batched) {
    if (!batched)
        return numberedSearches(tally, count);
    Dictionary::PoolBatch batch;
    return numberedSearches(tally, count);
}

// Each request ran once, finished once, and found its word unless it was
// cancelled before its job started.
void checkEachFinishedOnce(Tally const& tally, Requests const& requests) {
    for (size_t i = 0; i < requests.size(); ++i) {
        QCOMPARE(tally.runs[i].load(), 1);
        QCOMPARE(tally.finishedSignals[i].load(), 1);
        QVERIFY(requests[i]->isFinished());
        if (tally.sawCancel[i])
            QCOMPARE(requests[i]->matchesCount(), size_t(0));
        else
            QCOMPARE((*requests[i])[0].word, L"word" + std::to_wstring(i));
    }
}

// Headwords made from numbers, a different share of them in each index, so
// that a prefix finds something in some indexes and not in others.
QStringList headwordsOf(int index) {
    QStringList words;
    for (int i = 0; i < 600; ++i)
        if ((i * 7 + index) % 5 != 0)
            words << QString::asprintf("%c%c%03d%s", 'a' + i % 7, 'a' + i / 7 % 5, i,
                                       i % 3 ? "" : " extra");
    return words;
}

sptr<TestSupport::BareIndex> indexOf(QTemporaryDir const& dir, int index) {
    BtreeIndexing::IndexedWords words;
    uint32_t address = 0;
    for (QString const& word : headwordsOf(index))
        words.addWord(word.toStdWString(), address++);
    std::string const path = dir.filePath(QString("index%1").arg(index)).toStdString();
    BtreeIndexing::IndexInfo info;
    {
        TestSupport::OutputCapture quiet(stdout); // the build's progress line
        File::Class file(path, "wb");
        file.write("HEADER", 6);
        info = BtreeIndexing::buildIndex(words, file);
    }
    return std::make_shared<TestSupport::BareIndex>(path, info);
}

// One prefix or stemmed search of one index.
struct Search {
    size_t index;
    std::wstring word;
    bool stemmed;
};

sptr<Dictionary::WordSearchRequest> ask(std::vector<sptr<TestSupport::BareIndex>> const& indexes,
                                        Search const& search) {
    Dictionary::Class& index = *indexes[search.index];
    return search.stemmed ? index.stemmedMatch(search.word, 3, 3, 30)
                          : index.prefixMatch(search.word, 40);
}

QStringList wordsOf(Dictionary::WordSearchRequest& request) {
    QStringList words;
    for (Dictionary::WordMatch const& match : request.getAllMatches())
        words << QString::fromStdWString(match.word);
    return words;
}

// Counts the calls that a notifier makes.
class Receiver : public QObject {
public:
    void requestsFinished() { ++calls; }
    int calls = 0;
};

// A pool request that notes the thread its job ran on, and lets the test
// know when it has finished.
class ThreadProbe : public Dictionary::PoolWordSearchRequest {
public:
    ThreadProbe() {
        connect(
            this, &Request::finished, this, [this] { ended.release(); }, Qt::DirectConnection);
    }

    void run() {
        thread = QThread::currentThread();
        finish();
    }

    std::atomic<QThread*> thread{nullptr};
    std::binary_semaphore ended{0};
};

// Runs one ThreadProbe to its end and returns the thread it ran on, once
// its job has ended.
QThread* probeThread() {
    auto probe = Dictionary::makePoolRequest<ThreadProbe>();
    probe->ended.acquire();
    QThread* const thread = probe->thread;
    probe.reset(); // waits for the job's end
    return thread;
}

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

    void manyRequestsFinishExactlyOnce_data();
    void manyRequestsFinishExactlyOnce();
    void batchHoldsItsJobsUntilItEnds();
    void requestDestroyedInsideItsBatchLeavesIt();
    void cancellingOneOfABatch();
    void destroyingRequestsWhileTheirBatchWaits();
    void destroyingRequestsWhileTheirBatchRuns();
    void jobsRunWhileALongJobHoldsARunnable_data();
    void jobsRunWhileALongJobHoldsARunnable();
    void aFewJobsOfABatchRunAtOnce();
    void aJobRightAfterAnotherNeedsNoThreadWoken();
    void jobCostFollowsTheTimesRecorded_data();
    void jobCostFollowsTheTimesRecorded();
    void oneJobOfAKindInSixteenIsTimed();
    void resultsAreThoseOfOneByOne_data();
    void resultsAreThoseOfOneByOne();
    void notifierCallsOnceForRequestsFinishedTogether_data();
    void notifierCallsOnceForRequestsFinishedTogether();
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

void TestRequests::manyRequestsFinishExactlyOnce_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("batched");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("one in a batch") << 1 << true;
    QTest::newRow("as many as pool threads")
        << QThreadPool::globalInstance()->maxThreadCount() << false;
    QTest::newRow("500 one after another") << 500 << false;
    QTest::newRow("500 in a batch") << 500 << true;
    QTest::newRow("3000 in a batch") << 3000 << true;
}

void TestRequests::manyRequestsFinishExactlyOnce() {
    QFETCH(int, count);
    QFETCH(bool, batched);
    Tally tally{size_t(count)};
    Requests requests = numberedSearches(tally, size_t(count), batched);
    tally.finished.acquire(count);
    checkEachFinishedOnce(tally, requests);
    requests.clear();
    QVERIFY(!tally.finished.tryAcquire()); // destroying finished nothing twice
}

// A request made from another thread while the batch is open is queued at
// once and ends, while the batch's own, made before it, have not started.
void TestRequests::batchHoldsItsJobsUntilItEnds() {
    Tally tally(20);
    Requests requests;
    {
        Dictionary::PoolBatch batch;
        requests = numberedSearches(tally, 19);
        Tally outsideTally(1);
        std::thread([&] {
            auto outside = Dictionary::makePoolRequest<NumberedSearch>(outsideTally, size_t(0));
            outsideTally.finished.acquire();
        }).join();
        QCOMPARE(outsideTally.runs[0].load(), 1);
        for (size_t i = 0; i < requests.size(); ++i)
            QCOMPARE(tally.runs[i].load(), 0);
    }
    tally.finished.acquire(19);
    checkEachFinishedOnce(tally, requests);
}

// A request destroyed while its batch is still open leaves the batch for
// the queue, and its job runs on the pool, sees the flag and finishes,
// while the batch holds the others.
void TestRequests::requestDestroyedInsideItsBatchLeavesIt() {
    Tally tally(3);
    Requests requests;
    {
        Dictionary::PoolBatch batch;
        requests = numberedSearches(tally, 3);
        requests[1].reset();
        QCOMPARE(tally.runs[1].load(), 1);
        QCOMPARE(tally.sawCancel[1].load(), 1);
        QCOMPARE(tally.finishedSignals[1].load(), 1);
        QCOMPARE(tally.runs[0].load(), 0);
    }
    tally.finished.acquire(3);
    QCOMPARE(tally.runs[1].load(), 1); // the pool never ran it again
    QCOMPARE((*requests[0])[0].word, std::wstring(L"word0"));
    QCOMPARE((*requests[2])[0].word, std::wstring(L"word2"));
}

void TestRequests::cancellingOneOfABatch() {
    Tally tally(50);
    Requests requests;
    {
        Dictionary::PoolBatch batch;
        requests = numberedSearches(tally, 50);
        requests[17]->cancel();
        QVERIFY(!requests[17]->isFinished()); // cancelling does not finish it
    }
    tally.finished.acquire(50);
    checkEachFinishedOnce(tally, requests);
    QCOMPARE(tally.sawCancel[17].load(), 1);
    for (size_t i = 0; i < requests.size(); ++i)
        QCOMPARE(tally.sawCancel[i].load(), i == 17 ? 1 : 0);
}

// With every pool thread busy, the batch's jobs wait in the queue. The
// request destroyed first lets the pool go by its cancel flag; its job
// moves to the queue's front, starts, sees the flag and finishes before the
// destructor returns. The others, destroyed while runnables take the rest,
// end exactly once each, whichever way they are met.
void TestRequests::destroyingRequestsWhileTheirBatchWaits() {
    Tally tally(40);
    Requests requests;
    std::atomic<NumberedSearch*> first{nullptr};
    {
        PoolBlockade blockade([&] {
            NumberedSearch* const search = first.load();
            return search && search->cancelRequested();
        });
        {
            Dictionary::PoolBatch batch;
            requests = numberedSearches(tally, 40);
        }
        first = dynamic_cast<NumberedSearch*>(requests.back().get());
        requests.back().reset();
        QCOMPARE(tally.runs[39].load(), 1);
        QCOMPARE(tally.sawCancel[39].load(), 1);
        QCOMPARE(tally.finishedSignals[39].load(), 1);
    }
    for (size_t i = requests.size() - 1; i--;) {
        requests[i].reset();
        QCOMPARE(tally.runs[i].load(), 1);
        QCOMPARE(tally.finishedSignals[i].load(), 1);
    }
}

// While the first job of a batch holds a pool thread, the others are taken
// by other runnables or still wait; destroying them, in whatever state,
// returns only once each has finished, exactly once.
void TestRequests::destroyingRequestsWhileTheirBatchRuns() {
    if (QThreadPool::globalInstance()->maxThreadCount() < 2)
        QSKIP("needs a pool thread besides the one that the first job holds");
    Tally tally(300);
    tally.gateFirst = true;
    Requests requests;
    {
        Dictionary::PoolBatch batch;
        requests = numberedSearches(tally, 300);
    }
    tally.firstStarted.acquire();
    for (size_t i = requests.size(); --i;) {
        requests[i].reset();
        QCOMPARE(tally.runs[i].load(), 1);
        QCOMPARE(tally.finishedSignals[i].load(), 1);
    }
    QCOMPARE(tally.finishedSignals[0].load(), 0);
    tally.firstProceeds.release();
    requests[0].reset(); // waits for the job that holds it
    QCOMPARE(tally.finishedSignals[0].load(), 1);
    QCOMPARE(tally.sawCancel[0].load(), 0);
}

void TestRequests::jobsRunWhileALongJobHoldsARunnable_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("batched");
    QTest::newRow("one on its own") << 1 << false;
    QTest::newRow("a few in a batch") << 5 << true;
    QTest::newRow("500 in a batch") << 500 << true;
    QTest::newRow("500 one after another") << 500 << false;
}

// While a job that has just begun holds its runnable for as long as the
// test likes, requests made later run and finish without anyone waiting
// for them: quick work does not queue up behind a job that turns out long.
void TestRequests::jobsRunWhileALongJobHoldsARunnable() {
    if (QThreadPool::globalInstance()->maxThreadCount() < 2)
        QSKIP("needs a pool thread besides the one that the long job holds");
    QFETCH(int, count);
    QFETCH(bool, batched);
    {
        // Timed, the kind of job is known to be quick.
        Tally warmUp(64);
        Requests const quick = numberedSearches(warmUp, 64);
        warmUp.finished.acquire(64);
    }
    Tally longTally(1);
    longTally.gateFirst = true;
    Requests const longJob = numberedSearches(longTally, 1);
    longTally.firstStarted.acquire();

    Tally tally{size_t(count)};
    Requests requests = numberedSearches(tally, size_t(count), batched);
    tally.finished.acquire(count);
    checkEachFinishedOnce(tally, requests);
    QCOMPARE(longTally.finishedSignals[0].load(), 0);
    longTally.firstProceeds.release();
    longTally.finished.acquire();
    checkEachFinishedOnce(longTally, longJob);
}

// A batch of no more jobs than half the pool's threads runs them all at
// once, however quick their kind is known to be: a keystroke over a few
// dictionaries waits for the slowest of them, not for each in turn.
void TestRequests::aFewJobsOfABatchRunAtOnce() {
    size_t const few = size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount() / 2));
    if (few < 2)
        QSKIP("needs four pool threads or more");
    {
        Tally warmUp(64);
        Requests const quick = numberedSearches(warmUp, 64);
        warmUp.finished.acquire(64);
    }
    Tally tally(few);
    tally.together = few;
    Requests const requests = numberedSearches(tally, few, true);
    tally.finished.acquire(int(few));
    checkEachFinishedOnce(tally, requests);
    QCOMPARE(tally.alone.load(), 0);
}

void TestRequests::aJobRightAfterAnotherNeedsNoThreadWoken() {
    // Idle pool threads, woken oldest first, so that a job which did not
    // find its runnable staying would seldom land on the thread before.
    {
        Tally warmUp(4);
        warmUp.together = 4;
        Requests const requests = numberedSearches(warmUp, 4);
        warmUp.finished.acquire(4);
    }
    struct Restore {
        ~Restore() {
            Dictionary::setPoolLinger(std::chrono::microseconds(50));
            probeThread(); // takes the runnable staying with the long wait
        }
    } const restore;

    // A caller that asks again a moment after its request has ended, well
    // within the time a runnable stays, finds it staying: the next job runs
    // on the same thread. (The pause only makes sure that the runnable has
    // either left or begun to stay; nothing here depends on its length.)
    // No runnable left from before may be staying.
    Dictionary::setPoolLinger({});
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 5000);
    Dictionary::setPoolLinger(std::chrono::seconds(2));
    QThread* const first = probeThread();
    for (int round = 0; round < 8; ++round) {
        QThread::msleep(1);
        QCOMPARE(probeThread(), first);
    }

    // When no job comes, the runnable leaves and its thread goes back to
    // the pool.
    Dictionary::setPoolLinger(std::chrono::milliseconds(1));
    probeThread();
    probeThread();
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 5000);
}

void TestRequests::jobCostFollowsTheTimesRecorded_data() {
    QTest::addColumn<std::vector<uint64_t>>("times");
    QTest::addColumn<uint32_t>("expected");
    QTest::newRow("none yet") << std::vector<uint64_t>{} << 0u;
    QTest::newRow("the first as it is") << std::vector<uint64_t>{4000} << 4000u;
    QTest::newRow("an eighth of the way up") << std::vector<uint64_t>{4000, 12000} << 5000u;
    QTest::newRow("an eighth of the way down") << std::vector<uint64_t>{4000, 800} << 3600u;
    QTest::newRow("nothing counts as a nanosecond") << std::vector<uint64_t>{0} << 1u;
    QTest::newRow("ever so long stays within range")
        << std::vector<uint64_t>{uint64_t(1) << 40} << uint32_t(UINT32_MAX);
}

void TestRequests::jobCostFollowsTheTimesRecorded() {
    QFETCH(std::vector<uint64_t>, times);
    QFETCH(uint32_t, expected);
    Dictionary::PoolJobCost cost;
    for (uint64_t const took : times)
        cost.record(took);
    QCOMPARE(cost.expected(), expected);
}

void TestRequests::oneJobOfAKindInSixteenIsTimed() {
    Dictionary::PoolJobCost cost;
    std::vector<int> timed;
    for (int job = 0; job < 40; ++job)
        if (cost.timeNext())
            timed.push_back(job);
    QCOMPARE(timed, (std::vector<int>{0, 16, 32}));
}

void TestRequests::resultsAreThoseOfOneByOne_data() {
    QTest::addColumn<bool>("batched");
    QTest::newRow("all at once") << false;
    QTest::newRow("all in one batch") << true;
}

// Prefix and stemmed searches of many indexes give the same words in the
// same order whether each is asked and awaited alone or all run together.
void TestRequests::resultsAreThoseOfOneByOne() {
    QFETCH(bool, batched);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<sptr<TestSupport::BareIndex>> indexes;
    for (int i = 0; i < 24; ++i)
        indexes.push_back(indexOf(dir, i));

    std::vector<Search> searches;
    for (size_t index = 0; index < indexes.size(); ++index)
        for (wchar_t const* word : {L"a", L"ab", L"ba0", L"extra", L"gd", L"zz", L"ea01", L"cb016"})
            for (bool stemmed : {false, true})
                searches.push_back({index, word, stemmed});

    std::vector<QStringList> alone;
    for (Search const& search : searches) {
        sptr<Dictionary::WordSearchRequest> const request = ask(indexes, search);
        TestSupport::waitFor(request);
        QVERIFY(request->getErrorString().isEmpty());
        alone.push_back(wordsOf(*request));
    }

    Requests together;
    {
        std::unique_ptr<Dictionary::PoolBatch> const batch(batched ? new Dictionary::PoolBatch
                                                                   : nullptr);
        for (Search const& search : searches)
            together.push_back(ask(indexes, search));
    }
    for (sptr<Dictionary::WordSearchRequest> const& request : together)
        TestSupport::waitFor(request);

    for (size_t i = 0; i < searches.size(); ++i)
        QCOMPARE(wordsOf(*together[i]), alone[i]);
    QVERIFY(std::any_of(alone.begin(), alone.end(), [](auto const& w) { return w.size() > 30; }));
    QVERIFY(std::any_of(alone.begin(), alone.end(), [](auto const& w) { return w.isEmpty(); }));
}

void TestRequests::notifierCallsOnceForRequestsFinishedTogether_data() {
    QTest::addColumn<Qt::ConnectionType>("type");
    QTest::addColumn<bool>("onOtherThread");
    QTest::addColumn<int>("callsAtOnce");
    QTest::addColumn<int>("callsLater");
    QTest::newRow("queued, finished on another thread") << Qt::QueuedConnection << true << 0 << 1;
    QTest::newRow("automatic, finished on another thread") << Qt::AutoConnection << true << 0 << 1;
    QTest::newRow("queued, finished on the receiver's thread")
        << Qt::QueuedConnection << false << 0 << 1;
    QTest::newRow("automatic, finished on the receiver's thread")
        << Qt::AutoConnection << false << 50 << 50;
}

// Fifty requests that finish before the receiver's thread looks: one call
// for all of them, unless they finish on that thread with an automatic
// connection, which calls at once, as a direct connection would. A request
// that finishes after the call queues the next one.
void TestRequests::notifierCallsOnceForRequestsFinishedTogether() {
    QFETCH(Qt::ConnectionType, type);
    QFETCH(bool, onOtherThread);
    QFETCH(int, callsAtOnce);
    QFETCH(int, callsLater);

    Receiver receiver;
    Dictionary::FinishedNotifier notifier(&receiver, &Receiver::requestsFinished, type);
    std::vector<std::unique_ptr<ManualSearch>> requests;
    for (int i = 0; i < 51; ++i) {
        requests.push_back(std::make_unique<ManualSearch>());
        notifier.watch(*requests.back());
    }
    auto finish = [&](size_t first, size_t end) {
        auto const work = [&] {
            for (size_t i = first; i < end; ++i)
                requests[i]->finish();
        };
        if (!onOtherThread) {
            work();
            return;
        }
        std::thread(work).join();
    };

    finish(0, 50);
    QCOMPARE(receiver.calls, callsAtOnce);
    QCoreApplication::processEvents();
    QCOMPARE(receiver.calls, callsLater);
    finish(50, 51);
    QCoreApplication::processEvents();
    QCOMPARE(receiver.calls, callsLater + 1);
    QCoreApplication::processEvents();
    QCOMPARE(receiver.calls, callsLater + 1);
}

QTEST_GUILESS_MAIN(TestRequests)
#include "tst_requests.moc"
