#include "dictionary/dictionary.h"

#include <QCryptographicHash>
#include <QRunnable>
#include <QThreadPool>

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace Dictionary {

Request::~Request() = default;

bool Request::isFinished() const {
    return finishedFlag.loadAcquire() != 0;
}

void Request::finish() {
    // Only the first caller wins, so finished() goes out exactly once.
    if (!finishedFlag.testAndSetOrdered(0, 1))
        return;
    emit finished();
}

void Request::update() {
    if (!isFinished())
        emit updated();
}

QString Request::getErrorString() {
    Mutex::Lock lock(errorMutex);
    return errorText;
}

void Request::setErrorString(QString const& text) {
    Mutex::Lock lock(errorMutex);
    errorText = text;
}

size_t WordSearchRequest::matchesCount() {
    Mutex::Lock lock(dataMutex);
    return matches.size();
}

WordMatch WordSearchRequest::operator[](size_t index) {
    Mutex::Lock lock(dataMutex);
    if (index >= matches.size())
        throw exIndexOutOfRange();
    return matches[index];
}

std::vector<WordMatch>& WordSearchRequest::getAllMatches() {
    if (!isFinished())
        throw exRequestUnfinished();
    return matches;
}

void WordSearchRequest::addMatch(WordMatch const& match) {
    Mutex::Lock lock(dataMutex);
    matches.push_back(match);
}

long DataRequest::dataSize() {
    Mutex::Lock lock(dataMutex);
    return hasAnyData ? static_cast<long>(data.size()) : -1;
}

void DataRequest::getDataSlice(size_t offset, size_t size, void* buffer) {
    Mutex::Lock lock(dataMutex);
    // Written so that offset + size cannot wrap around.
    if (!hasAnyData || offset > data.size() || size > data.size() - offset)
        throw exSliceOutOfRange();
    if (size)
        memcpy(buffer, data.data() + offset, size);
}

std::vector<char>& DataRequest::getFullData() {
    if (!isFinished())
        throw exRequestUnfinished();
    return data;
}

void DataRequest::appendData(void const* bytes, size_t size) {
    Mutex::Lock lock(dataMutex);
    char const* begin = static_cast<char const*>(bytes);
    data.insert(data.end(), begin, begin + size);
    hasAnyData = true;
}

WordSearchRequestInstant::WordSearchRequestInstant() {
    finish();
}

DataRequestInstant::DataRequestInstant(bool succeeded) {
    hasAnyData = succeeded;
    finish();
}

namespace {

// Nanoseconds of a steady clock.
uint64_t now() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The processor time of the calling thread, in nanoseconds. A job's time on
// the clock says little of its work: it grows while the thread waits for a
// core, or for a lock that another runnable holds.
uint64_t threadTime() {
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return static_cast<uint64_t>(time.tv_sec) * 1'000'000'000u +
           static_cast<uint64_t>(time.tv_nsec);
}

// A runnable's worth of work, and the time after which a job counts as
// long, in nanoseconds. Waking a sleeping pool thread, and the runnables
// then taking turns at the queue and the caches, costs the process more
// time than a quick job does; below this, one runnable that goes through
// the jobs costs less than several.
constexpr uint64_t workOfARunner = 250'000;

// How long a runnable that finds the queue empty stays for the next job:
// long enough for a caller woken by one request's end to make the next,
// short enough to cost little processor time after a burst.
constexpr uint64_t defaultLinger = 50'000;

} // namespace

bool PoolJobCost::timeNext() {
    // Reading a thread's processor time costs a system call, longer than a
    // quick job's own work.
    return jobs.fetch_add(1, std::memory_order_relaxed) % 16 == 0;
}

void PoolJobCost::record(uint64_t took) {
    // A moving average that follows the last eight or so times; runnables
    // that record at once may lose one of them, which does no harm.
    int64_t const last = static_cast<int64_t>(std::clamp<uint64_t>(took, 1, UINT32_MAX));
    int64_t const average = nanoseconds.load(std::memory_order_relaxed);
    int64_t const next = average ? average + (last - average) / 8 : last;
    nanoseconds.store(static_cast<uint32_t>(std::max<int64_t>(1, next)), std::memory_order_relaxed);
}

namespace {

// What a job of the kind of `cost` is expected to take: a kind not yet
// measured counts as worth a runnable of its own, so that the first
// requests of a kind are spread as widely as they can be.
uint32_t expectedOf(PoolJobCost const& cost) {
    uint32_t const expected = cost.expected();
    return expected ? expected : static_cast<uint32_t>(workOfARunner);
}

} // namespace

// The queue of pool jobs. Runnables are counted, so that one more is started
// only while the queue holds more jobs than runnables are starting, up to one
// per pool thread. Past the first runnable of a batch, one more starts only
// while the work waiting asks for it (see claimRunner); a job queued on its
// own, or one waited for, gets a runnable as soon as none is on its way. A
// runnable that takes a job may start the next one, so that the thread that
// queues jobs wakes a few threads, not one per job.
class PoolQueue {
public:
    static PoolQueue& instance() {
        // Never destroyed: runnables may still be leaving it while the
        // program exits.
        static PoolQueue* const queue = new PoolQueue;
        return *queue;
    }

    // Appends the job to the batch that this thread holds open, or else to
    // the queue, starting a runnable for it unless one is on its way: a
    // request made on its own (a picture of a page) does not wait for the
    // jobs at work, which may be long.
    void append(PoolJob& job) {
        job.expected = expectedOf(job.cost);
        bool startRunner = false;
        {
            Lock lock(*this);
            if (openBatch) {
                link(job, openBatch->jobs);
                return;
            }
            link(job, waiting);
            ++queued;
            startRunner = claimAnyRunner();
        }
        if (startRunner)
            startRunnerJob();
    }

    // Moves the jobs held back by `batch` to the end of the queue, and
    // starts at least one runnable for them and, as their work asks, more,
    // up to half the pool's threads: the few slow jobs of a page over a
    // handful of dictionaries all start at once, as each runnable that is
    // not the first would come only after the one before it had woken,
    // while the hundreds of quick ones of a keystroke over hundreds of
    // dictionaries cost this thread a start or two, the runnables starting
    // the rest as the work asks. A batch of no more jobs than that gets a
    // runnable for each, however quick: the keystroke over a handful of
    // dictionaries waits for the slowest of them, not for all in turn.
    void release(PoolBatch& batch) {
        size_t startRunners = 0;
        size_t const started = std::max<size_t>(1, poolThreads() / 2);
        bool const few = batch.jobs.count <= started;
        uint64_t const time = now();
        {
            Lock lock(*this);
            for (PoolJob* job = batch.jobs.head; job; job = job->next)
                job->list = &waiting;
            if (batch.jobs.head) {
                batch.jobs.head->previous = waiting.tail;
                (waiting.tail ? waiting.tail->next : waiting.head) = batch.jobs.head;
                waiting.tail = batch.jobs.tail;
                waiting.count += batch.jobs.count;
                waiting.work += batch.jobs.work;
                batch.jobs = {};
                ++queued;
            }
            if (claimAnyRunner())
                ++startRunners;
            while (startRunners < started && (few ? claimAnyRunner() : claimRunner(time)))
                ++startRunners;
        }
        for (; startRunners; --startRunners)
            startRunnerJob();
    }

    // Moves the job to the front of the queue when it still waits there or
    // in a batch, and makes sure that a runnable will come for it: the one
    // on its way, or a new one, whatever the runnables at work are doing.
    void hurry(PoolJob& job) {
        bool startRunner;
        {
            Lock lock(*this);
            if (!job.list)
                return;
            unlink(job);
            job.next = waiting.head;
            (waiting.head ? waiting.head->previous : waiting.tail) = &job;
            waiting.head = &job;
            ++waiting.count;
            waiting.work += job.expected;
            job.list = &waiting;
            ++queued;
            startRunner = claimAnyRunner();
        }
        if (startRunner)
            startRunnerJob();
    }

    // How long a runnable that finds the queue empty stays for the next
    // job, in nanoseconds.
    void setLingerTime(uint64_t time) { lingerTime.store(time, std::memory_order_relaxed); }

    // The batch that the calling thread holds open, if any.
    static thread_local PoolBatch* openBatch;

private:
    static size_t poolThreads() {
        return static_cast<size_t>(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    }

    // A runnable at work: its place in the list of those, and the job it
    // has. Under the queue's lock.
    struct AtWork {
        AtWork* previous = nullptr;
        AtWork* next = nullptr;
        uint64_t since = 0;      // when it took its job
        uint32_t expected = 0;   // what that job was expected to take
        bool lingers = false;    // stays for the next job, not at work
        uint64_t queuedSeen = 0; // the queue's count when it began to stay
    };

    // How a runnable comes to the queue for a job.
    enum class Coming { First, Next, AfterLingering };

    class Runner : public QRunnable {
    public:
        explicit Runner(PoolQueue& queue_)
            : queue(queue_) {}

        void run() override {
            LX_TSAN_ACQUIRE(this);
            AtWork self;
            PoolJob* job = queue.take(self, Coming::First, now());
            while (job) {
                PoolJobCost& cost = job->cost;
                bool const timed = cost.timeNext();
                uint64_t const began = timed ? threadTime() : 0;
                job->runJob();
                if (timed)
                    cost.record(threadTime() - began);
                uint64_t const ended = now();
                // The job's request may be gone as soon as this is released.
                LX_TSAN_RELEASE(&job->ended);
                job->ended.release();
                job = queue.take(self, Coming::Next, ended);
                if (!job && self.lingers) {
                    queue.linger(self);
                    job = queue.take(self, Coming::AfterLingering, now());
                }
            }
        }

    private:
        PoolQueue& queue;
    };

    // The queue's lock is held for a few dozen instructions at a time, and
    // runnables that go through many quick jobs take it after each one: a
    // thread that finds it held tries again for a moment before it sleeps,
    // instead of going to sleep and being woken at once, two system calls
    // for a wait far shorter than either. ThreadSanitizer sees its atomic
    // operations.
    class Latch {
    public:
        void lock() {
            for (int tries = 0; held.exchange(1, std::memory_order_acquire);) {
                if (++tries < 64)
                    pause();
                else
                    held.wait(1, std::memory_order_relaxed);
            }
        }
        void unlock() {
            held.store(0, std::memory_order_release);
            held.notify_one();
        }

        static void pause() {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }

        std::atomic<int> held{0};
    };

    class Lock {
    public:
        explicit Lock(PoolQueue& queue_)
            : queue(queue_) {
            queue.latch.lock();
        }
        ~Lock() { queue.latch.unlock(); }
        Lock(Lock const&) = delete;
        Lock& operator=(Lock const&) = delete;

    private:
        PoolQueue& queue;
    };

    // Whether one more runnable may start, whatever the work: while more
    // jobs wait than runnables are on their way, and a pool thread is left.
    // Counts it when so. Called holding the lock.
    bool claimAnyRunner() {
        if (waiting.count <= startingRunners || runners >= poolThreads())
            return false;
        ++runners;
        ++startingRunners;
        return true;
    }

    // Whether the work waiting asks for one more runnable at `time`; counts
    // it when so. The runnables able to take it are those on their way and
    // those at work on a job that is neither expected to be long nor has
    // been running long. Each runnable more costs every other one some time
    // too, as they take turns at the queue and the caches, so each asks for
    // more work than the one before: with `able` of them, one more starts
    // when the work is more than able * able runnables' worth. Called
    // holding the lock.
    bool claimRunner(uint64_t time) {
        uint64_t able = startingRunners;
        for (AtWork const* runner = atWork; runner; runner = runner->next)
            if (runner->expected < workOfARunner && runner->since + workOfARunner > time)
                ++able;
        if (waiting.work <= able * able * workOfARunner)
            return false;
        return claimAnyRunner();
    }

    // The hand-over through the pool is told to ThreadSanitizer, which does
    // not see the toolkit's own (see dictionary/dictionary.h).
    void startRunnerJob() {
        auto* const runner = new Runner(*this);
        LX_TSAN_RELEASE(runner);
        QThreadPool::globalInstance()->start(runner);
    }

    // The front job, taken out of the queue at `time` by the runnable
    // `self`, starting one more runnable when the work waiting asks for it.
    // Null when the queue is empty: the runnable is then counted as gone,
    // unless it has just ended a job, no other runnable is at work (their
    // last jobs are not slowed by one spinning beside them) and none
    // lingers. It then lingers: it stays a moment (linger()) for a job that
    // comes soon after, such as the next lookup of a caller asking for one
    // word after another, which then needs no pool thread woken for it, a
    // wake-up that takes longer than a quick job itself. While it lingers it
    // counts as a runnable on its way, so a job queued meanwhile starts no
    // other.
    PoolJob* take(AtWork& self, Coming coming, uint64_t time) {
        PoolJob* job;
        bool startRunner = false;
        {
            Lock lock(*this);
            if (coming != Coming::Next) {
                if (coming == Coming::AfterLingering)
                    lingering = false;
                --startingRunners;
                self = {};
                self.next = atWork;
                if (atWork)
                    atWork->previous = &self;
                atWork = &self;
            }
            job = waiting.head;
            if (job) {
                unlink(*job);
                self.since = time;
                self.expected = job->expected;
                startRunner = claimRunner(time);
            } else {
                (self.previous ? self.previous->next : atWork) = self.next;
                if (self.next)
                    self.next->previous = self.previous;
                if (coming == Coming::Next && !atWork && !lingering &&
                    lingerTime.load(std::memory_order_relaxed)) {
                    lingering = true;
                    self.lingers = true;
                    self.queuedSeen = queued.load(std::memory_order_relaxed);
                    ++startingRunners;
                } else {
                    --runners;
                }
            }
        }
        if (startRunner)
            startRunnerJob();
        return job;
    }

    // Spins until jobs join the queue or the runnable `self`, staying for
    // the next job, has stayed long enough.
    void linger(AtWork const& self) {
        uint64_t const until = now() + lingerTime.load(std::memory_order_relaxed);
        for (unsigned spins = 1; queued.load(std::memory_order_relaxed) == self.queuedSeen;
             ++spins) {
            if (spins % 32 == 0 && now() > until)
                break;
            Latch::pause();
        }
    }

    static void link(PoolJob& job, PoolJobList& list) {
        job.previous = list.tail;
        job.next = nullptr;
        (list.tail ? list.tail->next : list.head) = &job;
        list.tail = &job;
        ++list.count;
        list.work += job.expected;
        job.list = &list;
    }

    static void unlink(PoolJob& job) {
        PoolJobList& list = *job.list;
        (job.previous ? job.previous->next : list.head) = job.next;
        (job.next ? job.next->previous : list.tail) = job.previous;
        --list.count;
        list.work -= job.expected;
        job.previous = job.next = nullptr;
        job.list = nullptr;
    }

    Latch latch;
    std::atomic<uint64_t> lingerTime{defaultLinger};
    bool lingering = false; // a runnable stays for the next job
    PoolJobList waiting;
    AtWork* atWork = nullptr;   // the runnables that have a job
    size_t runners = 0;         // started and not yet gone
    size_t startingRunners = 0; // started and not yet at their first job
    // Counts every time jobs join the queue, so that a runnable staying for
    // the next job sees one come without taking the lock. Written under it;
    // on a cache line of its own, so that the runnable reading it over and
    // over does not slow down those taking the lock.
    alignas(64) std::atomic<uint64_t> queued{0};
};

thread_local PoolBatch* PoolQueue::openBatch = nullptr;

void PoolJob::queue() {
    PoolQueue::instance().append(*this);
}

void PoolJob::waitForEnd() {
    // A job that has ended needs no look at the queue.
    if (!ended.tryAcquire()) {
        PoolQueue::instance().hurry(*this);
        ended.acquire();
    }
    LX_TSAN_ACQUIRE(&ended);
}

void setPoolLinger(std::chrono::nanoseconds time) {
    PoolQueue::instance().setLingerTime(static_cast<uint64_t>(std::max<int64_t>(0, time.count())));
}

PoolBatch::PoolBatch()
    : outermost(!PoolQueue::openBatch) {
    if (outermost)
        PoolQueue::openBatch = this;
}

PoolBatch::~PoolBatch() {
    if (!outermost)
        return;
    PoolQueue::openBatch = nullptr;
    PoolQueue::instance().release(*this);
}

namespace {

// Only its address is used, in a build with ThreadSanitizer.
[[maybe_unused]] char queuedCallHandOver;

} // namespace

// The call that a notifier queues on its receiver's thread. The toolkit's
// event queue hands it over without ThreadSanitizer seeing it, so every
// copy tells it that what it holds is written, and the call that it is read.
// The toolkit's last reference to the call may be dropped on either thread,
// after a count that ThreadSanitizer does not see either: the call, once it
// has read what it holds, tells it so, and the copy being destroyed that it
// was.
class FinishedNotifier::QueuedCall {
public:
    explicit QueuedCall(FinishedNotifier& notifier_)
        : notifier(notifier_) {
        LX_TSAN_RELEASE(&queuedCallHandOver);
    }
    QueuedCall(QueuedCall const& other)
        : notifier(other.notifier) {
        LX_TSAN_RELEASE(&queuedCallHandOver);
    }
    QueuedCall& operator=(QueuedCall const&) = delete;
    ~QueuedCall() { LX_TSAN_ACQUIRE(&queuedCallHandOver); }

    void operator()() const {
        LX_TSAN_ACQUIRE(&queuedCallHandOver);
        FinishedNotifier& target = notifier;
        LX_TSAN_RELEASE(&queuedCallHandOver);
        // Cleared as the call begins, before the slot looks at the requests:
        // a request that finishes after that queues the next call.
        target.callQueued.exchange(false, std::memory_order_acq_rel);
        target.call();
    }

private:
    FinishedNotifier& notifier;
};

void FinishedNotifier::watch(Request& request) {
    // Tied to the receiver, so that a request kept beyond it (a source may
    // hold its requests) calls nothing once the receiver has gone.
    QObject::connect(
        &request, &Request::finished, receiver, [this] { requestFinished(); },
        Qt::DirectConnection);
}

void FinishedNotifier::requestFinished() {
    if (type != Qt::QueuedConnection && QThread::currentThread() == home) {
        call();
        return;
    }
    if (!callQueued.exchange(true, std::memory_order_acq_rel))
        QMetaObject::invokeMethod(receiver, QueuedCall(*this), Qt::QueuedConnection);
}

Class::Class(std::string const& id_, std::vector<std::string> const& dictionaryFiles_)
    : id(id_)
    , dictionaryFiles(dictionaryFiles_) {}

Class::~Class() = default;

void Class::deferredInit() {}

QIcon Class::getIcon() {
    return QIcon();
}

uint32_t Class::getLangFrom() const {
    return 0;
}

uint32_t Class::getLangTo() const {
    return 0;
}

sptr<WordSearchRequest> Class::stemmedMatch(std::wstring const&, unsigned, unsigned,
                                            unsigned long) {
    return std::make_shared<WordSearchRequestInstant>();
}

sptr<WordSearchRequest> Class::findHeadwordsForSynonym(std::wstring const&) {
    return std::make_shared<WordSearchRequestInstant>();
}

std::vector<std::wstring> Class::getAlternateWritings(std::wstring const&) {
    return {};
}

sptr<DataRequest> Class::getResource(std::string const&) {
    return std::make_shared<DataRequestInstant>(false);
}

std::string nameForDisplay(std::string const& name) {
    constexpr size_t maxCharacters = 256;
    size_t characters = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        // Every byte but a UTF-8 continuation byte starts a character.
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && characters++ == maxCharacters)
            return name.substr(0, i);
    }
    return name;
}

std::string makeDictionaryId(std::vector<std::string> const& names) {
    // std::string compares its bytes as unsigned values.
    std::vector<std::string> sorted(names);
    std::sort(sorted.begin(), sorted.end());

    QCryptographicHash hash(QCryptographicHash::Md5);
    for (std::string const& name : sorted)
        hash.addData(QByteArrayView(name.c_str(), static_cast<qsizetype>(name.size() + 1)));

    return hash.result().toHex().toStdString();
}

namespace {

// A time stamp of the file system, at its full precision.
using Stamp = std::pair<int64_t, long>; // seconds, nanoseconds

Stamp stampOf(timespec const& time) {
    return {static_cast<int64_t>(time.tv_sec), time.tv_nsec};
}

// The modification time; false when the file or folder cannot be examined.
bool modificationTime(std::string const& name, Stamp& time) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return false;
    time = stampOf(st.st_mtim);
    return true;
}

// When a dictionary file last changed: its modification time, or its status
// change time when that is later. Package upgrades, tar and cp -p put files in
// place with their old modification times, but every replacement sets the
// status change time. Both are taken at the file system's full precision:
// a file replaced within the second its index was written is newer than the
// index all the same.
bool changeTime(std::string const& name, Stamp& time) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0)
        return false;
    time = std::max(stampOf(st.st_mtim), stampOf(st.st_ctim));
    return true;
}

} // namespace

bool needToRebuildIndex(std::vector<std::string> const& dictionaryFiles,
                        std::string const& indexFile) {
    Stamp newest{std::numeric_limits<int64_t>::min(), 0};
    for (std::string const& name : dictionaryFiles) {
        Stamp time;
        if (!changeTime(name, time))
            return true;
        newest = std::max(newest, time);
    }

    Stamp indexTime;
    if (!modificationTime(indexFile, indexTime))
        return true;
    return indexTime < newest;
}

} // namespace Dictionary
