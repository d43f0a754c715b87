#pragma once
// What the fuzz targets share: the input written to a file for the readers
// that open files by name, cut into the files of readers that take several,
// or read as numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Fuzz {

// A file holding the input under a fresh name in the temporary folder,
// removed again on destruction. `suffix` gives it the ending a reader expects.
class InputFile {
public:
    InputFile(uint8_t const* data, size_t size, std::string const& suffix = {});
    ~InputFile();
    InputFile(InputFile const&) = delete;
    InputFile& operator=(InputFile const&) = delete;

    std::string const& path() const { return filePath; }

private:
    std::string filePath;
};

// A fresh empty folder in the temporary folder, removed with its contents on
// destruction.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(ScratchFolder const&) = delete;
    ScratchFolder& operator=(ScratchFolder const&) = delete;

    std::string const& path() const { return folderPath; }
    // Writes `size` bytes of `data` to the file `name` inside the folder and
    // returns its path.
    std::string write(std::string const& name, uint8_t const* data, size_t size) const;

private:
    std::string folderPath;
};

// The separator between the files of one input, in the targets of readers
// that take several files.
inline constexpr std::string_view sectionSeparator = "\n#####\n";

// Cuts the input at each `separator` into at most `count` sections, the last
// taking the rest (separators and all). Fewer separators give fewer sections.
std::vector<std::string_view> sections(uint8_t const* data, size_t size, size_t count,
                                       std::string_view separator = sectionSeparator);

// Reads numbers from the front of the input, little-endian; past its end
// every read gives zero bytes.
class Bytes {
public:
    Bytes(uint8_t const* data_, size_t size_)
        : data(data_)
        , size(size_) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    // The bytes not read yet.
    std::string_view rest() const;
    bool atEnd() const { return used == size; }

private:
    uint8_t const* data;
    size_t size;
    size_t used = 0;
};

// The whole content of a file; empty when it cannot be read.
std::vector<char> readFile(std::string const& path);
// Replaces the file's content with `bytes`.
void writeFile(std::string const& path, std::vector<char> const& bytes);

} // namespace Fuzz
