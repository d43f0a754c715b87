#pragma once
// What the fuzz targets share: the input written to a file for the readers
// that open files by name.

#include <cstddef>
#include <cstdint>
#include <string>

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

} // namespace Fuzz
