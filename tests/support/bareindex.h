#pragma once
// A dictionary over an index file that holds a header and a headword tree and
// nothing else: what the index's tests, its benchmark and its fuzz target
// search. It has no articles.

#include <memory>
#include <string>
#include <vector>

#include "dictionary/btreeidx.h"
#include "dictionary/dictionary.h"
#include "dictionary/file.h"
#include "dictionary/mutex.h"
#include "dictionary/sptr.h"

namespace TestSupport {

class BareIndex : public BtreeIndexing::BtreeDictionary {
public:
    BareIndex()
        : BtreeDictionary("00000000000000000000000000000000", {}) {}
    BareIndex(std::string const& path, BtreeIndexing::IndexInfo const& info)
        : BareIndex() {
        open(path, info);
    }

    // The reading ahead uses the file, which goes before the base.
    ~BareIndex() override { stopReadingAhead(); }

    // Opens the tree that `info` describes in the file at `path`.
    void open(std::string const& path, BtreeIndexing::IndexInfo const& info) {
        file = std::make_unique<File::Class>(path, "rb");
        openIndex(info, *file, mutex);
    }

    // Reads the tree ahead at the `misses`th miss, whatever its size.
    void readAheadAt(unsigned misses) { readAheadOnMisses(0, misses); }
    using BtreeDictionary::waitForReadingAhead;

    std::string getName() override { return "bare index"; }
    Dictionary::Properties getProperties() override { return {}; }
    uint32_t getArticleCount() override { return 0; }
    uint32_t getWordCount() override { return 0; }
    sptr<Dictionary::DataRequest> getArticle(std::wstring const&,
                                             std::vector<std::wstring> const&) override {
        return std::make_shared<Dictionary::DataRequestInstant>(false);
    }

private:
    Mutex mutex;
    std::unique_ptr<File::Class> file;
};

} // namespace TestSupport
