#include "fuzzinput.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace Fuzz {

namespace {

std::string temporaryFolder()
{
    char const* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

void writeAll(std::string const& path, uint8_t const* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("can't create " + path);
    bool const written = size == 0 || std::fwrite(data, 1, size, file) == size;
    bool const closed = std::fclose(file) == 0;
    if (!written || !closed)
        throw std::runtime_error("can't write " + path);
}

} // namespace

InputFile::InputFile(uint8_t const* data, size_t size, std::string const& suffix)
{
    std::string pattern = temporaryFolder() + "/lexmora-fuzz-XXXXXX";
    int const fd = mkstemp(pattern.data());
    if (fd < 0)
        throw std::runtime_error("can't create a temporary file");
    close(fd);
    filePath = pattern + suffix;
    if (!suffix.empty())
        std::filesystem::rename(pattern, filePath);
    writeAll(filePath, data, size);
}

InputFile::~InputFile()
{
    std::remove(filePath.c_str());
}

ScratchFolder::ScratchFolder()
{
    std::string pattern = temporaryFolder() + "/lexmora-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("can't create a temporary folder");
    folderPath = pattern;
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folderPath, ignored);
}

std::string ScratchFolder::write(std::string const& name, uint8_t const* data, size_t size) const
{
    std::string const path = folderPath + "/" + name;
    writeAll(path, data, size);
    return path;
}

} // namespace Fuzz
