#include "dictionary/dictionary.h"

#include <QCryptographicHash>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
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
