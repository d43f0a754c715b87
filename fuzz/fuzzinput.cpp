/*
 * Turns raw fuzzer bytes into what the targets consume: integers, text sections and files on disk.
 * Reading past the end of the input gives zeros instead of failing, so an input of any length can
 * be decoded. Files and folders get unique names under the temporary folder and are removed by
 * their owner's destructor. Whatever is written here goes through writeAll, which throws when the
 * file can't be created or written in full.
 */
#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

// Leaks the leak checker must not blame on the input: the thread pool's
// threads make GLib event loops, whose per-thread memory GLib keeps, and the
// system library's records of thread-local destructors.
extern "C" char const* __lsan_default_suppressions() {
    // LeakSanitizer finds this function by its name, so the name and the C linkage must stay.
    return "leak:libglib-2.0.so\n"
           "leak:__cxa_thread_atexit_impl\n";
}

namespace Fuzz {

namespace {

std::string temporaryFolder() {
    char const* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

void writeAll(std::string const& path, uint8_t const* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("can't create " + path);
    // An empty buffer may come with a null pointer, so fwrite is skipped for it.
    bool const written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // Closing flushes the buffered bytes, so a full disk may show up only here; the file is closed
    // even after a failed write.
    bool const closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw std::runtime_error("can't write " + path);
}

} // namespace

InputFile::InputFile(uint8_t const* data, size_t size, std::string const& suffix) {
    std::string pattern = temporaryFolder() + "/lexmora-fuzz-XXXXXX";
    int const fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("can't create a temporary file");
    close(fd);
    // mkstemp needs the X's at the end of its pattern, so the suffix is added by a rename
    // afterwards.
    filePath = pattern + suffix;
    if (!suffix.empty())
        std::filesystem::rename(pattern, filePath);
    writeAll(filePath, data, size);
}

InputFile::~InputFile() {
    std::remove(filePath.c_str());
}

ScratchFolder::ScratchFolder() {
    std::string pattern = temporaryFolder() + "/lexmora-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("can't create a temporary folder");
    folderPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folderPath, ignored);
}

std::string ScratchFolder::write(std::string const& name, uint8_t const* data, size_t size) const {
    std::string const path = folderPath + "/" + name;
    writeAll(path, data, size);
    return path;
}

std::vector<std::string_view> sections(uint8_t const* data, size_t size, size_t count,
                                       std::string_view separator) {
    std::string_view rest(reinterpret_cast<char const*>(data), size);
    std::vector<std::string_view> parts;
    // At most count - 1 cuts are made, and the last part keeps any further separators: with count
    // 3, four pieces a, b, c, d give a, b and "c<separator>d".
    while (parts.size() + 1 < count) {
        size_t const at = rest.find(separator);
        if (at == std::string_view::npos)
            break;
        parts.push_back(rest.substr(0, at));
        rest.remove_prefix(at + separator.size());
    }
    parts.push_back(rest);
    return parts;
}

uint8_t Bytes::u8() {
    return used < size ? data[used++] : 0;
}

uint16_t Bytes::u16() {
    // The low byte is read in its own statement because the operands of | have no fixed order;
    // bytes 0x34 0x12 give 0x1234.
    uint16_t const low = u8();
    return static_cast<uint16_t>(low | u8() << 8);
}

uint32_t Bytes::u32() {
    uint32_t const low = u16();
    return low | static_cast<uint32_t>(u16()) << 16;
}

std::string_view Bytes::rest() const {
    return std::string_view(reinterpret_cast<char const*>(data) + used, size - used);
}

std::vector<char> readFile(std::string const& path) {
    // A file that can't be opened reads as empty.
    std::ifstream stream(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(stream)),
                             std::istreambuf_iterator<char>());
}

void writeFile(std::string const& path, std::vector<char> const& bytes) {
    writeAll(path, reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size());
}

} // namespace Fuzz
