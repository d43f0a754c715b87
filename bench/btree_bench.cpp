// The headword index at the size of a large dictionary: building an index of
// 500,000 generated headwords, then prefix searches of 1 to 6 letters through
// the thread pool and exact lookups on the calling thread.
//
// Every search is timed on its own; besides Google Benchmark's figures each
// search benchmark reports the median and 95th percentile of one search, in
// microseconds, and the build reports its seconds and the index's bytes.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/btreeidx.h"
#include "dictionary/file.h"
#include "support/bareindex.h"

namespace {

constexpr size_t headwordCount = 500000;
constexpr size_t queryCount = 2000;

// A fixed pseudo-random sequence, so every run indexes the same words.
class Generator {
public:
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t limit) { return next() % limit; }

private:
    uint32_t state = 2463534242u;
};

// One to three words of 2 to 10 letters, the first capitalised now and then.
std::wstring makeHeadword(Generator& random) {
    static wchar_t const consonants[] = L"bcdfghjklmnprstvwz";
    static wchar_t const vowels[] = L"aeiouy";
    std::wstring headword;
    uint32_t const words = 1 + (random.below(10) == 0 ? 2 : random.below(2));
    for (uint32_t w = 0; w < words; ++w) {
        if (w)
            headword += random.below(4) == 0 ? L'-' : L' ';
        uint32_t const letters = 2 + random.below(9);
        for (uint32_t i = 0; i < letters; ++i)
            headword += i % 2 ? vowels[random.below(6)] : consonants[random.below(18)];
    }
    if (random.below(5) == 0)
        headword[0] = wchar_t(headword[0] - L'a' + L'A');
    return headword;
}

// The index built once and shared by every benchmark.
struct Index {
    QTemporaryDir dir;
    std::vector<std::wstring> headwords;
    double buildSeconds = 0;
    long bytes = 0;
    sptr<TestSupport::BareIndex> dictionary;

    Index() {
        Generator random;
        for (size_t i = 0; i < headwordCount; ++i)
            headwords.push_back(makeHeadword(random));

        std::string const path = dir.filePath("index").toStdString();
        auto const start = std::chrono::steady_clock::now();
        BtreeIndexing::IndexedWords words;
        for (size_t i = 0; i < headwords.size(); ++i)
            words.addWord(headwords[i], uint32_t(i));
        File::Class out(path, "wb");
        BtreeIndexing::IndexInfo const info = BtreeIndexing::buildIndex(words, out);
        bytes = out.tell();
        out.close();
        buildSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        dictionary = std::make_shared<TestSupport::BareIndex>(path, info);
    }
};

Index& sharedIndex() {
    static Index index;
    return index;
}

// Word starts of `letters` letters taken from random headwords.
std::vector<std::wstring> prefixQueries(size_t letters) {
    Index& index = sharedIndex();
    Generator random;
    std::vector<std::wstring> queries;
    while (queries.size() < queryCount) {
        std::wstring const& headword = index.headwords[random.below(uint32_t(headwordCount))];
        size_t start = 0;
        if (random.below(3) == 0) {
            size_t const gap = headword.find_first_of(L" -");
            if (gap != std::wstring::npos)
                start = gap + 1;
        }
        if (headword.size() - start >= letters)
            queries.push_back(headword.substr(start, letters));
    }
    return queries;
}

std::vector<std::wstring> exactQueries() {
    Index& index = sharedIndex();
    Generator random;
    std::vector<std::wstring> queries;
    for (size_t i = 0; i < queryCount; ++i)
        queries.push_back(index.headwords[random.below(uint32_t(headwordCount))]);
    return queries;
}

// Runs `search` once per iteration over `queries`, timing each run, and
// reports the median and 95th percentile of one search.
template <class Search>
void timeSearches(benchmark::State& state, std::vector<std::wstring> const& queries,
                  Search search) {
    std::vector<double> micros;
    size_t found = 0;
    size_t next = 0;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        found += search(queries[next++ % queries.size()]);
        double const seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p95_us"] = micros[micros.size() * 95 / 100];
    state.counters["matches"] = double(found) / double(micros.size());
}

void BM_BuildIndex(benchmark::State& state) {
    for (auto _ : state)
        state.SetIterationTime(sharedIndex().buildSeconds);
    state.counters["headwords"] = double(headwordCount);
    state.counters["build_s"] = sharedIndex().buildSeconds;
    state.counters["index_bytes"] = double(sharedIndex().bytes);
}

void BM_PrefixSearch(benchmark::State& state) {
    std::vector<std::wstring> const queries = prefixQueries(size_t(state.range(0)));
    TestSupport::BareIndex& dictionary = *sharedIndex().dictionary;
    timeSearches(state, queries, [&](std::wstring const& query) {
        sptr<Dictionary::WordSearchRequest> request = dictionary.prefixMatch(query, 40);
        QThreadPool::globalInstance()->waitForDone();
        return request->matchesCount();
    });
}

void BM_ExactSearch(benchmark::State& state) {
    std::vector<std::wstring> const queries = exactQueries();
    TestSupport::BareIndex& dictionary = *sharedIndex().dictionary;
    timeSearches(state, queries,
                 [&](std::wstring const& query) { return dictionary.findArticles(query).size(); });
}

} // namespace

BENCHMARK(BM_BuildIndex)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PrefixSearch)->DenseRange(1, 6)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExactSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
