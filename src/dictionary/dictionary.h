#pragma once
// The interface of every dictionary source, and the requests through which
// sources answer.
//
// A source answers every question that may take time with a request that it
// returns at once: already finished (the instant requests), or running a job
// on the global thread pool, or fed by the GUI thread later. Consumers hold
// requests by sptr, connect to finished() (and updated()), then test
// isFinished(), since a request may have finished before they connected.
// A request sends finished() exactly once, on the thread that finishes it.
// Its results are read through accessors that lock the request's dataMutex;
// getAllMatches() and getFullData() need no lock because they are allowed
// only once the request has finished.
//
// Requests served by the thread pool derive from PoolRequest<...> and are
// made with makePoolRequest(), which queues their run() for the pool (see
// PoolJob), keeps the request alive until the job has ended and cancels it
// on destruction.
// A pool request holds an sptr to its dictionary, so replacing the list of
// loaded dictionaries never frees one that a job still reads.

#include <QAtomicInt>
#include <QIcon>
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dictionary/mutex.h"
#include "dictionary/sptr.h"
#include "text/ex.h"

// ThreadSanitizer does not see the synchronisation inside the toolkit's
// thread pool and semaphores, which are not built with it: in a build with
// -fsanitize=thread these tell it that the request is handed to its job and
// back.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define LX_TSAN_ACQUIRE(address) __tsan_acquire(address)
#define LX_TSAN_RELEASE(address) __tsan_release(address)
#else
#define LX_TSAN_ACQUIRE(address)
#define LX_TSAN_RELEASE(address)
#endif

namespace Dictionary {

// The base of every exception of the dictionary layer and its back-ends.
LX_DEF_EX(Ex, "Dictionary error", std::exception)
LX_DEF_EX(exIndexOutOfRange, "The supplied index is out of range", Ex)
LX_DEF_EX(exSliceOutOfRange, "The requested data slice is out of range", Ex)
LX_DEF_EX(exRequestUnfinished, "The request hasn't yet finished", Ex)

// The base of all requests. Created without a parent on the thread that asks
// the dictionary, as a rule the GUI thread.
class Request : public QObject {
    Q_OBJECT

public:
    Request() = default;
    ~Request() override;

    // Non-zero once finish() has run; no lock.
    bool isFinished() const;

    // Ends the request: the first call sends finished(), later ones do nothing.
    void finish();

    // Sends updated() unless the request has finished.
    void update();

    // The failure's description; empty when the request did not fail.
    QString getErrorString();
    void setErrorString(QString const& text);

    // Asks the producer to stop early; the request still finishes. Requests
    // that are already finished, and instant ones, ignore it.
    virtual void cancel() = 0;

signals:
    void updated();
    void finished();

private:
    QAtomicInt finishedFlag;
    Mutex errorMutex;
    QString errorText;
};

// One headword found. `speculative` is 1 when the source offers the word
// without listing it among its headwords, 0 otherwise.
struct WordMatch {
    WordMatch(std::wstring const& word_, int32_t speculative_)
        : word(word_)
        , speculative(speculative_) {}

    std::wstring word;
    int32_t speculative;
};

// A request that collects headwords, in the order the producer finds them.
class WordSearchRequest : public Request {
    Q_OBJECT

public:
    size_t matchesCount();

    // A copy of match `index`; raises exIndexOutOfRange past the end.
    WordMatch operator[](size_t index);

    // The whole list once finished; raises exRequestUnfinished before.
    std::vector<WordMatch>& getAllMatches();

protected:
    // Appends one match under dataMutex.
    void addMatch(WordMatch const& match);

    Mutex dataMutex;
    std::vector<WordMatch> matches;
};

// A request that collects bytes: article HTML in UTF-8 or a resource's data.
// A request that finishes without data (and without an error text) has
// found nothing.
class DataRequest : public Request {
    Q_OBJECT

public:
    // -1 while there is no data, else its size.
    long dataSize();

    // Copies `size` bytes from `offset` into buffer; raises exSliceOutOfRange
    // when there is no data or the range does not lie within it.
    void getDataSlice(size_t offset, size_t size, void* buffer);

    // The whole data once finished; raises exRequestUnfinished before.
    std::vector<char>& getFullData();

protected:
    // Appends bytes under dataMutex and marks the request as having data.
    void appendData(void const* bytes, size_t size);

    Mutex dataMutex;
    bool hasAnyData = false;
    std::vector<char> data;
};

// A word search that is finished when constructed. Its creator may fill
// the matches before handing it out.
class WordSearchRequestInstant : public WordSearchRequest {
    Q_OBJECT

public:
    WordSearchRequestInstant();

    void cancel() override {}

    std::vector<WordMatch>& getMatches() { return matches; }
};

// A data request that is finished when constructed, with data or without.
// Its creator may fill the data before handing it out.
class DataRequestInstant : public DataRequest {
    Q_OBJECT

public:
    explicit DataRequestInstant(bool succeeded);

    void cancel() override {}

    std::vector<char>& getData() { return data; }
};

// The cancel flag of a request whose work runs on the global thread pool.
// Base is WordSearchRequest or DataRequest. The derived class provides a
// public `void run()`, which tests isCancelled() before every step and ends
// with finish().
template <class Base>
class PoolRequest : public Base {
public:
    void cancel() override { cancelFlag.ref(); }

protected:
    bool isCancelled() const { return cancelFlag.loadAcquire() != 0; }

    QAtomicInt cancelFlag;
};

using PoolWordSearchRequest = PoolRequest<WordSearchRequest>;
using PoolDataRequest = PoolRequest<DataRequest>;

class PoolJob;

// The jobs waiting for a runnable, or held back by a batch: a list linked
// through the jobs themselves, so that the job of a request being destroyed
// moves from anywhere in it to the queue's front at once. Under the queue's
// lock.
struct PoolJobList {
    PoolJob* head = nullptr;
    PoolJob* tail = nullptr;
    size_t count = 0;
    // What the jobs in it are expected to take together, in nanoseconds.
    uint64_t work = 0;
};

// How much processor time the jobs of one kind of pool request have taken
// lately, on average: what the queue expects the next one to take. Shared
// by every request of that kind; the runnables time one job of the kind in
// so many.
class PoolJobCost {
public:
    constexpr PoolJobCost() = default;

    // In nanoseconds; 0 while no job of the kind has been timed.
    uint32_t expected() const { return nanoseconds.load(std::memory_order_relaxed); }

    // Whether the job about to run is one to time.
    bool timeNext();
    void record(uint64_t took);

private:
    std::atomic<uint32_t> nanoseconds{0};
    std::atomic<uint32_t> jobs{0};
};

// The cost record of each kind of request.
template <class R>
inline PoolJobCost poolJobCostOf;

// Holds back the pool jobs that the calling thread queues while it lives,
// and queues them all at once when it ends. A burst of requests made in a
// loop (one per dictionary) then wakes the pool at once, instead of runnables
// that drain the queue faster than the requests are made ending and being
// started again. Nothing made inside a batch may be waited for before the
// batch ends, except that a request destroyed inside it leaves it for the
// queue's front. A batch opened inside another adds to the outer one.
class PoolBatch {
public:
    PoolBatch();
    ~PoolBatch();
    PoolBatch(PoolBatch const&) = delete;
    PoolBatch& operator=(PoolBatch const&) = delete;

private:
    friend class PoolQueue;

    bool const outermost;
    PoolJobList jobs;
};

// A pool request's place in the one queue of pool jobs. A request does not
// get a pool thread of its own: every job joins the queue, in the order
// made, and a few runnables on the global thread pool (at most one per pool
// thread) take one job after another from its front until it is empty.
// Another runnable is started only when the jobs waiting are expected to
// take longer than the runnables at work would need to be worth waking one
// more (each kind of job is timed as it runs), so a keystroke or a page that
// asks hundreds of dictionaries at once costs a few thread wake-ups instead
// of one per request, and a page of a handful of slow jobs still runs them
// side by side. A runnable held up by a job expected to be long (a spelling
// suggestion), or found to be long when the queue is next looked at, does
// not count as able: the jobs behind it get another runnable. So a few
// quick jobs of a batch may wait behind a job of the same batch that turns
// out long, until it ends; a job made on its own, or one waited for, always
// gets a runnable. The last runnable to find the queue empty stays a moment
// (setPoolLinger) for a job that comes soon after, such as the next lookup
// of a caller that asks for one word after another, which then needs no
// thread woken for it. Jobs never wait for other pool requests.
class PoolJob {
public:
    PoolJob(PoolJob const&) = delete;
    PoolJob& operator=(PoolJob const&) = delete;

protected:
    explicit PoolJob(PoolJobCost& cost_)
        : cost(cost_) {}
    ~PoolJob() = default;

    // Appends the job to the queue, or to the batch that the calling thread
    // holds open; starts one more runnable when the queue holds more jobs
    // than runnables are starting, unless every pool thread has one already.
    void queue();

    // Returns once the job has ended on a runnable. A job that still waits,
    // in the queue or in a batch, first moves to the queue's front, so that
    // the next runnable free takes it.
    void waitForEnd();

private:
    friend class PoolQueue;

    // The request's run(); no exception leaves it.
    virtual void runJob() noexcept = 0;

    // The cost record of its kind, and what it was expected to take when
    // queued, in nanoseconds.
    PoolJobCost& cost;
    uint32_t expected = 0;
    // The links of the list it waits in, and that list (null once a
    // runnable has it): under the queue's lock.
    PoolJob* previous = nullptr;
    PoolJob* next = nullptr;
    PoolJobList* list = nullptr;
    // Released once the job has ended on a runnable.
    QSemaphore ended;
};

// How long a pool runnable that finds no job waiting stays for the next one
// before its thread goes back to the pool: 50 µs unless set; 0 lets it go
// at once. For tests and benchmarks.
void setPoolLinger(std::chrono::nanoseconds time);

// The most derived form of every pool request. Its constructor queues the
// job once the request is fully built; its destructor, before anything of
// the request is destroyed, sets the cancel flag and waits until the job
// has ended (a job that has not started yet starts, sees the flag and
// finishes). The job always runs on the pool, so that finished() reaches
// receivers on other threads as a queued call, never in the middle of the
// destructor. No exception leaves the job: one that escapes run() becomes
// the request's error text, and the request finishes.
template <class R>
class PoolRequestRunning final : public R, private PoolJob {
public:
    template <class... Args>
    explicit PoolRequestRunning(Args&&... args)
        : R(std::forward<Args>(args)...)
        , PoolJob(poolJobCostOf<R>) {
        queue();
    }

    ~PoolRequestRunning() override {
        this->cancelFlag.ref();
        waitForEnd();
    }

private:
    void runJob() noexcept override {
        try {
            R::run();
        } catch (std::exception const& e) {
            this->setErrorString(QString::fromUtf8(e.what()));
            this->finish();
        }
    }
};

// Builds a pool request R from args and starts its job.
template <class R, class... Args>
sptr<R> makePoolRequest(Args&&... args) {
    return std::make_shared<PoolRequestRunning<R>>(std::forward<Args>(args)...);
}

// Tells a receiver that some of the requests it watches have finished, with
// one call of `slot` for many requests. A request that finishes on another
// thread queues a call on the receiver's thread unless one is queued already
// and has not begun, so the hundreds of requests of one keystroke wake the
// receiver's thread a few times instead of once each. With
// Qt::AutoConnection a request that finishes on the receiver's own thread
// calls the slot at once; with Qt::QueuedConnection that one queues a call
// too. Since one call stands for many requests, and may come after the
// request it was queued for has been seen, the slot looks at every request
// it holds and tests isFinished().
//
// Made on the receiver's thread, as a member of the receiver; the receiver
// drops every watched request (waiting for its job) before the notifier
// goes.
class FinishedNotifier {
public:
    template <class Receiver>
    FinishedNotifier(Receiver* receiver_, void (Receiver::*slot)(), Qt::ConnectionType type_)
        : receiver(receiver_)
        , call([receiver_, slot] { (receiver_->*slot)(); })
        , home(receiver_->thread())
        , type(type_) {}

    FinishedNotifier(FinishedNotifier const&) = delete;
    FinishedNotifier& operator=(FinishedNotifier const&) = delete;

    // Calls the slot when `request` finishes. A request that has finished
    // already has sent its signal: the caller tests isFinished() afterwards.
    void watch(Request& request);

private:
    class QueuedCall;

    void requestFinished();

    QObject* const receiver;
    std::function<void()> const call;
    QThread* const home;
    Qt::ConnectionType const type;
    std::atomic<bool> callQueued{false};
};

// The progress callback of the dictionary loader: a back-end's factory
// calls it on the loading thread just before it builds the index of one
// dictionary, with that dictionary's name in UTF-8.
class Initializing {
public:
    virtual void indexingDictionary(std::string const& dictionaryName) = 0;
    virtual ~Initializing() = default;
};

// Properties of a source; no source fills them and nothing reads them.
using Properties = std::map<std::string, std::string>;

// The interface of every dictionary source. Its operations are called on the
// GUI thread and return without waiting for slow work. The interface holds
// no lock: a source whose requests run on the pool guards its own files.
class Class : public std::enable_shared_from_this<Class> {
public:
    Class(std::string const& id, std::vector<std::string> const& dictionaryFiles);
    virtual ~Class();

    Class(Class const&) = delete;
    Class& operator=(Class const&) = delete;

    std::string const& getId() const { return id; }
    std::vector<std::string> const& getDictionaryFiles() const { return dictionaryFiles; }

    // Called once after the dictionary has been loaded; may start slow
    // initialisation on a worker thread and return at once.
    virtual void deferredInit();

    // The display name in UTF-8.
    virtual std::string getName() = 0;
    virtual Properties getProperties() = 0;
    virtual uint32_t getArticleCount() = 0;
    virtual uint32_t getWordCount() = 0;
    virtual QIcon getIcon();

    // Language ids; 0 when unknown.
    virtual uint32_t getLangFrom() const;
    virtual uint32_t getLangTo() const;

    // Headwords that begin with `word` (compared folded); maxResults is a
    // soft limit.
    virtual sptr<WordSearchRequest> prefixMatch(std::wstring const& word,
                                                unsigned long maxResults) = 0;

    // Headwords that share a stem of `word`. The base returns no matches.
    virtual sptr<WordSearchRequest> stemmedMatch(std::wstring const& word, unsigned minLength,
                                                 unsigned maxSuffixVariation,
                                                 unsigned long maxResults);

    // Headwords whose articles also belong to `word`. The base returns none.
    virtual sptr<WordSearchRequest> findHeadwordsForSynonym(std::wstring const& word);

    // Other spellings under which `word` should also be looked up.
    virtual std::vector<std::wstring> getAlternateWritings(std::wstring const& word);

    // The HTML of the articles for `word` and the headwords in `alts`;
    // finishing without data means there is no article.
    virtual sptr<DataRequest> getArticle(std::wstring const& word,
                                         std::vector<std::wstring> const& alts) = 0;

    // The bytes of a resource stored with the dictionary. The base has none.
    // No source serves a resource larger than maxResourceSize.
    virtual sptr<DataRequest> getResource(std::string const& name);

protected:
    std::string id;
    std::vector<std::string> dictionaryFiles;
};

// The largest resource (a picture, a sound, a file of a resource folder or
// archive) that any source reads into memory, checked before reading: a
// larger one is served as no data.
constexpr uint64_t maxResourceSize = uint64_t(256) << 20;

// A dictionary name taken from inside its files (a book name, a glossary's
// title), cut after its first 256 characters for display in lists, headings
// and progress lines. UTF-8 in and out; the cut falls between characters.
std::string nameForDisplay(std::string const& name);

// The id of a dictionary made of the given names: the MD5 digest of the
// names sorted by byte value, each followed by a zero byte, as 32 lower-case
// hexadecimal digits. The order of the names does not matter.
std::string makeDictionaryId(std::vector<std::string> const& names);

// True when a dictionary file or the index is missing, or when the index's
// modification time is older than the newest change of a dictionary file:
// its modification time or, when later, its status change time, which every
// replacement of the file sets even where the modification time is kept
// (package upgrades, tar, cp -p). Times are compared at the file system's
// full precision, so a replacement within the second the index was written
// counts too. Folders count as files. Never raises.
bool needToRebuildIndex(std::vector<std::string> const& dictionaryFiles,
                        std::string const& indexFile);

} // namespace Dictionary
