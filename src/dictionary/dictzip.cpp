#include "dictionary/dictzip.h"

#include "dictionary/inflate.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The dictzip form, as read here (numbers little-endian):
//
//   offset  size  field
//   0       1     0x1F
//   1       1     0x8B (any other pair of first bytes: a plain file)
//   2       1     compression method (kept, not compared)
//   3       1     flags: 0x02 header checksum, 0x04 extra field, 0x08 file
//                 name, 0x10 comment
//   4       4     modification time
//   8       1     extra flags
//   9       1     operating system
//   10      2     XLEN, the extra field's length (flag 0x04 only)
//   12      2     subfield id "RA"; anything else: gzip without a chunk table
//   14      2     subfield length (skipped)
//   16      2     version, must be 1
//   18      2     chunk length: uncompressed bytes per chunk, not 0
//   20      2     chunk count, not 0
//   22      2*n   compressed size of each chunk
//   then          file name up to a zero byte (flag 0x08), under 10240 bytes
//   then          comment up to a zero byte (flag 0x10), under 10240 bytes
//   then    2     header checksum (flag 0x02)
//   header length the chunks, back to back: each a run of raw deflate blocks
//                 that refers to nothing before it
//   end - 8 4     CRC-32 of the uncompressed data (kept, not compared)
//   end - 4 4     uncompressed length (kept, not compared)
//
// The random-access subfield must fill the extra field exactly: the stream
// position after the header must equal the computed header length.

namespace {

constexpr int gzipMagic1 = 0x1F;
constexpr int gzipMagic2 = 0x8B;
constexpr int flagHeaderCrc = 0x02;
constexpr int flagExtra = 0x04;
constexpr int flagName = 0x08;
constexpr int flagComment = 0x10;
constexpr int raId1 = 'R';
constexpr int raId2 = 'A';
constexpr int maxFieldLength = 10240;
constexpr long maxCompressedChunk = 65535;
constexpr size_t crcBlockSize = 10240;

char const programName[] = "Lexmora";
char const sourceName[] = "dictzip";

void report(char const* format, ...) __attribute__((format(printf, 1, 2)));
void reportInternal(char const* format, ...) __attribute__((format(printf, 1, 2)));

void report(char const* format, ...) {
    fprintf(stderr, "%s (%s): ", programName, sourceName);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

void reportInternal(char const* format, ...) {
    fprintf(stderr, "%s (%s): Internal error\n     ", programName, sourceName);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

// A failed system call: the message, then the system's reason on its own
// line, as perror() writes it.
void reportSystem(char const* format, char const* fileName) __attribute__((format(printf, 1, 0)));

void reportSystem(char const* format, char const* fileName) {
    int const error = errno;
    report(format, fileName);
    fprintf(stderr, "%s: %s\n", sourceName, strerror(error));
}

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using Stream = std::unique_ptr<FILE, FileCloser>;

// A little-endian 16-bit number; EOF bytes read as 0xFF pairs, which the
// position check after the header then rejects.
int get16(FILE* file) {
    int const low = getc(file) & 0xFF;
    int const high = getc(file) & 0xFF;
    return low | (high << 8);
}

uint32_t get32(FILE* file) {
    uint32_t const low = static_cast<uint32_t>(get16(file));
    uint32_t const high = static_cast<uint32_t>(get16(file));
    return low | (high << 16);
}

// Drops a zero-terminated field; false when it runs to maxFieldLength bytes.
bool skipField(FILE* file, int& headerLength) {
    int length = 0;
    int c;
    while ((c = getc(file)) != EOF && c != 0) {
        if (++length >= maxFieldLength)
            return false;
    }
    headerLength += length + 1;
    return true;
}

bool computePlainCrc(char const* fileName, dict_data* data) {
    Stream file(fopen(fileName, "rb"));
    if (!file)
        return false;
    char buffer[crcBlockSize];
    uLong crc = crc32(0L, Z_NULL, 0);
    size_t count;
    while ((count = fread(buffer, 1, sizeof(buffer), file.get())) > 0)
        crc = crc32(crc, reinterpret_cast<Bytef const*>(buffer), static_cast<uInt>(count));
    data->crc = static_cast<uint32_t>(crc);
    return true;
}

// Whether the chunk table tells the truth about the file, checked at open
// so that a lying header is refused with a message rather than giving wrong
// text later. The chunks must end where the stream's closing block and the
// trailer begin (dictzip writes a closing block of two bytes), and the
// uncompressed length in the trailer must lie within the last chunk
// (modulo 2^32, as gzip stores it; past 4 GiB only the sizes are checked).
bool chunkTableFitsFile(char const* fileName, dict_data const* data, uint64_t chunksEnd,
                        long fileSize) {
    constexpr uint64_t trailerSize = 8;
    constexpr uint64_t maxClosingBlock = 64;
    uint64_t const size = fileSize > 0 ? static_cast<uint64_t>(fileSize) : 0;
    if (chunksEnd + trailerSize > size || size - trailerSize - chunksEnd > maxClosingBlock) {
        report("\"%s\" is damaged: its chunk sizes do not add up to its size\n", fileName);
        return false;
    }
    uint64_t const chunkLength = static_cast<uint64_t>(data->chunkLength);
    uint64_t const full = chunkLength * static_cast<uint64_t>(data->chunkCount);
    if (full <= UINT32_MAX && (data->length <= full - chunkLength || data->length > full)) {
        report("\"%s\" is damaged: its chunk length does not fit its uncompressed length\n",
               fileName);
        return false;
    }
    return true;
}

// Parses the gzip header that follows the two magic bytes.
bool readGzipHeader(FILE* file, char const* fileName, dict_data* data) {
    data->type = DICT_GZIP;
    data->headerLength = 10;
    data->method = getc(file);
    data->flags = getc(file);
    data->mtime = get32(file);
    data->extraFlags = getc(file);
    data->os = getc(file);

    if (data->flags != EOF && (data->flags & flagExtra)) {
        int const extraLength = get16(file);
        data->headerLength += extraLength + 2;
        int const id1 = getc(file);
        int const id2 = getc(file);
        if (id1 == raId1 && id2 == raId2) {
            get16(file); // subfield length
            data->version = get16(file);
            if (data->version != 1) {
                reportInternal("dzip header version %d not supported\n", data->version);
                return false;
            }
            data->chunkLength = get16(file);
            data->chunkCount = get16(file);
            if (data->chunkCount <= 0 || data->chunkLength <= 0) {
                report("\"%s\" not in text or dzip format\n", fileName);
                return false;
            }
            data->chunks.resize(static_cast<size_t>(data->chunkCount));
            for (int& chunk : data->chunks)
                chunk = get16(file);
            data->type = DICT_DZIP;
        } else {
            fseek(file, 12L + extraLength, SEEK_SET);
        }
    }

    if (data->flags == EOF)
        data->flags = 0;

    if ((data->flags & flagName) && !skipField(file, data->headerLength)) {
        report("too long FNAME field in dzip file \"%s\"\n", fileName);
        return false;
    }
    if ((data->flags & flagComment) && !skipField(file, data->headerLength)) {
        report("too long COMMENT field in dzip file \"%s\"\n", fileName);
        return false;
    }
    if (data->flags & flagHeaderCrc) {
        getc(file);
        getc(file);
        data->headerLength += 2;
    }

    long const position = ftell(file);
    if (position != data->headerLength) {
        reportInternal("File position (%lu) != header length + 1 (%d)\n",
                       static_cast<unsigned long>(position), data->headerLength);
        return false;
    }

    if (fseek(file, -8, SEEK_END) == 0) {
        data->crc = get32(file);
        data->length = get32(file);
    }
    long const fileSize = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : 0;
    data->compressedLength = static_cast<uint32_t>(fileSize);

    data->offsets.resize(data->chunks.size());
    uint32_t offset = static_cast<uint32_t>(data->headerLength);
    for (size_t i = 0; i < data->chunks.size(); ++i) {
        data->offsets[i] = offset;
        // At most 65535 chunks of at most 65535 bytes after a header of less
        // than 100000 bytes: the sum stays below 2^32.
        offset += static_cast<uint32_t>(data->chunks[i]);
    }
    return data->type != DICT_DZIP || chunkTableFitsFile(fileName, data, offset, fileSize);
}

// Reads the header of the file through a buffered stream.
bool readHeader(char const* fileName, int computeCrc, dict_data* data) {
    // A FIFO would block the open, a device be read without end.
    struct stat kind;
    if (stat(fileName, &kind) == 0 && !S_ISREG(kind.st_mode)) {
        report("\"%s\" is not a regular file\n", fileName);
        return false;
    }
    Stream file(fopen(fileName, "rb"));
    if (!file) {
        reportSystem("Cannot open data file \"%s\" for read\n", fileName);
        return false;
    }

    int const first = getc(file.get());
    int const second = getc(file.get());
    if (first == gzipMagic1 && second == gzipMagic2)
        return readGzipHeader(file.get(), fileName, data);

    data->type = DICT_TEXT;
    struct stat st;
    if (fstat(fileno(file.get()), &st) == 0) {
        data->size = static_cast<uint32_t>(st.st_size);
        data->mtime = static_cast<uint32_t>(st.st_mtime);
    }
    data->length = data->size;
    data->compressedLength = data->size;
    if (computeCrc)
        computePlainCrc(fileName, data);
    return true;
}

bool mapFile(char const* fileName, dict_data* data) {
    data->fd = open(fileName, O_RDONLY);
    if (data->fd < 0) {
        reportSystem("Cannot open data file \"%s\"\n", fileName);
        return false;
    }
    struct stat st;
    if (fstat(data->fd, &st) != 0) {
        reportSystem("Cannot stat data file \"%s\"\n", fileName);
        return false;
    }
    data->size = static_cast<uint32_t>(st.st_size);
    data->mappedSize = static_cast<size_t>(st.st_size);
    void* const mapping = data->mappedSize
                              ? mmap(nullptr, data->mappedSize, PROT_READ, MAP_SHARED, data->fd, 0)
                              : MAP_FAILED;
    if (mapping == MAP_FAILED) {
        if (!data->mappedSize)
            errno = EINVAL; // an empty file cannot be mapped
        data->mappedSize = 0;
        reportSystem("Cannot mmap data file \"%s\"\n", fileName);
        return false;
    }
    data->start = static_cast<char const*>(mapping);
    data->end = data->start + data->mappedSize;
    return true;
}

bool setUpInflate(dict_data* data) {
    if (data->initialized)
        return true;
    data->zStream = z_stream{};
    if (inflateInit2(&data->zStream, -15) != Z_OK) {
        reportInternal("Cannot initialize inflation engine: %s\n",
                       data->zStream.msg ? data->zStream.msg : "");
        return false;
    }
    data->initialized = 1;
    return true;
}

// Inflates `compressed` bytes of one chunk with zlib's streaming inflater
// into at most `room` bytes at `out` (partial flush, as dictzip chunks end)
// and returns zlib's result, or Z_ERRNO when the stream could not be set up
// (reported). A chunk starts afresh, so that one that failed to inflate
// cannot spoil the next.
int inflateWithZlib(dict_data* data, char const* compressedBytes, int compressed, char* out,
                    unsigned long room) {
    if (!setUpInflate(data))
        return Z_ERRNO;
    if (inflateReset(&data->zStream) != Z_OK) {
        report("inflate: %s\n", data->zStream.msg ? data->zStream.msg : "");
        return Z_ERRNO;
    }
    // zlib does not write through next_in.
    data->zStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressedBytes));
    data->zStream.avail_in = static_cast<uInt>(compressed);
    data->zStream.next_out = reinterpret_cast<Bytef*>(out);
    data->zStream.avail_out = static_cast<uInt>(room);
    return inflate(&data->zStream, Z_PARTIAL_FLUSH);
}

// Reports zlib's failure `result` of inflateWithZlib, unless already reported.
void reportInflateFailure(dict_data const* data, int result) {
    if (result != Z_ERRNO)
        report("inflate: %s\n", data->zStream.msg ? data->zStream.msg : zError(result));
}

// The whole of a chunk that libdeflate refused, inflated with zlib, which
// reports what is wrong with it; `count` receives the decoded length.
bool inflateWholeWithZlib(dict_data* data, char const* compressedBytes, int compressed, char* out,
                          int& count) {
    int const result = inflateWithZlib(data, compressedBytes, compressed, out,
                                       static_cast<unsigned long>(data->chunkLength));
    if (result != Z_OK && result != Z_STREAM_END) {
        reportInflateFailure(data, result);
        return false;
    }
    if (data->zStream.avail_in) {
        reportInternal("inflate did not flush (%d pending, %d avail)\n",
                       static_cast<int>(data->zStream.avail_in),
                       static_cast<int>(data->zStream.avail_out));
        return false;
    }
    count = data->chunkLength - static_cast<int>(data->zStream.avail_out);
    return true;
}

// Chunk `index`, decoded: from the shared cache, or inflated and kept there.
// Null on failure.
// The compressed bytes of chunk `index`; false when the table does not let
// them be read.
bool compressedChunk(dict_data const* data, int index, char const*& bytes, int& compressed) {
    compressed = data->chunks[static_cast<size_t>(index)];
    if (compressed >= maxCompressedChunk) {
        reportInternal("h->chunks[%d] = %d >= %ld (OUT_BUFFER_SIZE)\n", index, compressed,
                       maxCompressedChunk);
        return false;
    }
    size_t const offset = data->offsets[static_cast<size_t>(index)];
    if (offset > data->mappedSize || static_cast<size_t>(compressed) > data->mappedSize - offset)
        return false;
    bytes = data->start + offset;
    return true;
}

// Chunk `index`, decoded whole: from the shared cache, or inflated (by
// libdeflate, else zlib) and kept there. Empty on failure.
InflatedCache::Data decodedChunk(dict_data* data, int index) {
    if (InflatedCache::Data found = data->chunkCache.find(static_cast<uint64_t>(index)))
        return found;

    char const* bytes;
    int compressed;
    if (!compressedChunk(data, index, bytes, compressed))
        return {};
    size_t const room = static_cast<size_t>(data->chunkLength);
    std::shared_ptr<char[]> chunk = InflatedCache::newBuffer(room);
    size_t decoded = 0;
    if (!Inflate::dictzipChunk(bytes, static_cast<size_t>(compressed), chunk.get(), room,
                               decoded)) {
        int count = 0;
        if (!inflateWholeWithZlib(data, bytes, compressed, chunk.get(), count))
            return {};
        decoded = static_cast<size_t>(count);
    }
    ++data->chunksDecoded;
    return data->chunkCache.keep(static_cast<uint64_t>(index), std::move(chunk), decoded);
}

// Below this share of a chunk (in percent), inflating with zlib only as far
// as a read needs takes less time than inflating the whole chunk with
// libdeflate, which is about twice as fast but works on whole buffers only.
constexpr unsigned long partialShare = 45;

// The first `needed` bytes of chunk `index` into `out`, inflated with zlib
// and not kept; `count` receives how many there were (fewer at the end of
// the data).
bool decodedPrefix(dict_data* data, int index, unsigned long needed, std::vector<char>& out,
                   unsigned long& count) {
    char const* bytes;
    int compressed;
    if (!compressedChunk(data, index, bytes, compressed))
        return false;
    out.resize(needed);
    // A buffer error only says that the room ran out before the input.
    int const result = inflateWithZlib(data, bytes, compressed, out.data(), needed);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
        reportInflateFailure(data, result);
        return false;
    }
    ++data->chunksDecoded;
    count = needed - data->zStream.avail_out;
    return true;
}

// Appends the decoded bytes of the range to `out`, which grows only by what
// has really been decoded: a hostile size cannot make it allocate more than
// the file's chunks give.
bool readDzip(dict_data* data, unsigned long start, unsigned long size, std::vector<char>& out) {
    if (!size)
        return true;
    if (size - 1 > ~0UL - start)
        return false;

    unsigned long const chunkLength = static_cast<unsigned long>(data->chunkLength);
    unsigned long const firstChunk = start / chunkLength;
    unsigned long const lastChunk = (start + size - 1) / chunkLength;
    if (lastChunk >= static_cast<unsigned long>(data->chunkCount))
        return false;

    unsigned long skip = start % chunkLength;
    unsigned long left = size;
    std::vector<char> prefix;
    for (unsigned long i = firstChunk; i <= lastChunk; ++i) {
        int const index = static_cast<int>(i);
        // A read that ends early in a chunk not decoded yet inflates only as
        // far as it needs.
        unsigned long const needed = i == lastChunk ? skip + left : chunkLength;
        InflatedCache::Data chunk;
        char const* decoded;
        unsigned long count;
        if (needed * 100 < chunkLength * partialShare &&
            !(chunk = data->chunkCache.find(static_cast<uint64_t>(index)))) {
            if (!decodedPrefix(data, index, needed, prefix, count))
                return false;
            decoded = prefix.data();
        } else {
            if (!chunk && !(chunk = decodedChunk(data, index)))
                return false;
            decoded = chunk.data();
            count = static_cast<unsigned long>(chunk.size());
            if (i != lastChunk && count != chunkLength) {
                reportInternal("Length = %d instead of %d\n", static_cast<int>(count),
                               data->chunkLength);
                return false;
            }
        }
        if (count < skip)
            return false;
        unsigned long const taken = std::min(left, count - skip);
        if (i == lastChunk && taken < left)
            return false;
        out.insert(out.end(), decoded + skip, decoded + skip + taken);
        left -= taken;
        skip = 0;
    }
    return true;
}

// A malloc'ed copy of `size` bytes followed by a zero byte.
char* zeroTerminatedCopy(char const* bytes, size_t size) {
    char* const buffer = static_cast<char*>(malloc(size + 1));
    if (!buffer)
        return nullptr;
    if (size)
        memcpy(buffer, bytes, size);
    buffer[size] = 0;
    return buffer;
}

// The range of a plain file, read with positional reads rather than through
// the mapping: a lookup reads a few hundred bytes of a file that may be
// hundreds of megabytes, and touching the mapping would fault in (and map,
// and later unmap) a run of pages around each article. A file cut short
// since it was opened gives a short read, and so a null, where the mapping
// would have raised SIGBUS.
char* plainRange(dict_data const* data, size_t start, size_t size) {
    std::unique_ptr<char, decltype(&free)> buffer(static_cast<char*>(malloc(size + 1)), &free);
    if (!buffer)
        return nullptr;
    size_t done = 0;
    while (done < size) {
        ssize_t const got = pread(data->fd, buffer.get() + done, size - done, off_t(start + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            report("Cannot read %lu bytes at %lu of a data file\n", static_cast<unsigned long>(size),
                   static_cast<unsigned long>(start));
            return nullptr;
        }
        done += static_cast<size_t>(got);
    }
    buffer.get()[size] = 0;
    return buffer.release();
}

} // namespace

dict_data* dict_data_open(char const* fileName, int computeCrc) {
    if (!fileName)
        return nullptr;

    auto* data = new dict_data;
    if (!readHeader(fileName, computeCrc, data) || !mapFile(fileName, data)) {
        dict_data_close(data);
        return nullptr;
    }
    return data;
}

char* dict_data_read_(dict_data* data, unsigned long start, unsigned long size, char const*,
                      char const*) {
    if (!data)
        return nullptr;
    if (data->type == DICT_GZIP) {
        report("Cannot seek on pure gzip format files.\n"
               "Use plain text (for performance) or dzip format (for space savings).\n");
        return nullptr;
    }
    if (data->type == DICT_DZIP) {
        std::vector<char> decoded;
        if (!readDzip(data, start, size, decoded))
            return nullptr;
        return zeroTerminatedCopy(decoded.data(), decoded.size());
    }
    if (start > data->mappedSize || size > data->mappedSize - start)
        return nullptr;
    return plainRange(data, start, size);
}

void dict_data_close(dict_data* data) {
    if (!data)
        return;
    if (data->start)
        munmap(const_cast<char*>(data->start), data->mappedSize);
    if (data->fd >= 0)
        close(data->fd);
    if (data->initialized && inflateEnd(&data->zStream) != Z_OK)
        reportInternal("Cannot shut down inflation engine: %s\n",
                       data->zStream.msg ? data->zStream.msg : "");
    delete data;
}
