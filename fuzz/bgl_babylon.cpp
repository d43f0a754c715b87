// The Babylon glossary reader over an arbitrary file: the property pass,
// then every entry and every embedded file to the end of the blocks.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/bgl_babylon.h"
#include "fuzzinput.h"

namespace {

// Reads every byte of every embedded file, and converts its name as the
// index builder does.
class Resources : public Babylon::ResourceHandler {
public:
    explicit Resources(Babylon const& reader_)
        : reader(reader_) {}

    void handleBabylonResource(std::string const& name, char const* data,
                               unsigned int size) override {
        reader.targetTextToUtf8(name);
        for (unsigned int i = 0; i < size; ++i)
            sum += static_cast<unsigned char>(data[i]);
    }

    unsigned sum = 0;

private:
    Babylon const& reader;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    Fuzz::InputFile const file(data, size, ".bgl");
    Babylon reader(file.path());
    if (!reader.open())
        return 0;
    try {
        std::string sourceCharset, targetCharset;
        if (!reader.read(sourceCharset, targetCharset))
            std::abort();
        reader.setResourcePrefix("bres://fuzz/");
        Resources resources(reader);
        for (;;) {
            bgl_article const article = reader.readEntry(&resources);
            if (article.headword.empty())
                break;
        }
    } catch (Babylon::exCantConvert const&) {
    }
    return 0;
}
