#pragma once
// LSA sound archives for the tests, written byte by byte: the signature, the
// entry count, the entries (UTF-16LE names, sample offsets and lengths) and
// an Ogg Vorbis stream. Real speech for the stream comes from espeak-ng
// (each word spoken to a mono 16-bit WAV file), put one word after another
// into one WAV file and encoded with oggenc, so that the sample offsets of
// the entries are the frame counts of the words before them.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

#include "dictionary/audiolink.h"

namespace LsaFixture {

inline QByteArray const signature("L\0"
                                  "9\0"
                                  "S\0"
                                  "A\0"
                                  "\xFF",
                                  9);

inline QByteArray littleEndian32(uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

inline QByteArray littleEndian16(uint16_t value) {
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char(value >> 8);
    return bytes;
}

inline QByteArray utf16le(QString const& text) {
    QByteArray bytes;
    for (QChar const unit : text)
        bytes += littleEndian16(unit.unicode());
    return bytes;
}

// One sound of the table.
struct Entry {
    QString name;
    uint32_t samplesOffset = 0;
    uint32_t samplesLength = 0;
    // The marker after the name's line end: FF, or else 00 FF.
    bool twoByteMarker = false;
};

// An entry's bytes; `first` leaves out the sample offset and its FF, as the
// entry at the start of the table does.
inline QByteArray entryBytes(Entry const& entry, bool first) {
    QByteArray bytes = utf16le(entry.name) + QByteArray("\x0D\0\x0A\0", 4);
    bytes += entry.twoByteMarker ? QByteArray("\0\xFF", 2) : QByteArray("\xFF");
    if (!first)
        bytes += littleEndian32(entry.samplesOffset) + '\xFF';
    return bytes + littleEndian32(entry.samplesLength);
}

// The whole archive: the table of `entries` and then `stream`.
inline QByteArray archive(QList<Entry> const& entries, QByteArray const& stream) {
    QByteArray bytes = signature + littleEndian32(uint32_t(entries.size()));
    for (qsizetype i = 0; i < entries.size(); ++i)
        bytes += entryBytes(entries[i], i == 0);
    return bytes + stream;
}

// A stream that starts like Ogg and is nothing else: enough for indexing.
inline QByteArray const fakeStream = QByteArray("OggS\0\x02", 6) + " not really Vorbis";

inline bool writeFile(QString const& path, QByteArray const& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readFile(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The 16-bit PCM of a WAV file and its format.
struct Wav {
    uint16_t channels = 0;
    uint32_t rate = 0;
    QByteArray pcm;
};

inline uint32_t readLittleEndian(QByteArray const& bytes, qsizetype at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | uint8_t(bytes[at + i]);
    return value;
}

// The format and data chunks of a RIFF WAV file; empty without them. A data
// size that runs past the file (as written by a tool that streams) is cut.
inline std::optional<Wav> parseWav(QByteArray const& bytes) {
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    Wav wav;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        QByteArray const id = bytes.mid(at, 4);
        qsizetype const size = readLittleEndian(bytes, at + 4, 4);
        if (id == "fmt " && at + 16 <= bytes.size()) {
            wav.channels = uint16_t(readLittleEndian(bytes, at + 10, 2));
            wav.rate = readLittleEndian(bytes, at + 12, 4);
        } else if (id == "data") {
            wav.pcm = bytes.mid(at + 8, size);
            return wav;
        }
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

inline QByteArray wavFile(uint16_t channels, uint32_t rate, QByteArray const& pcm) {
    return "RIFF" + littleEndian32(uint32_t(36 + pcm.size())) + "WAVEfmt " + littleEndian32(16) +
           littleEndian16(1) + littleEndian16(channels) + littleEndian32(rate) +
           littleEndian32(rate * channels * 2) + littleEndian16(uint16_t(channels * 2)) +
           littleEndian16(16) + "data" + littleEndian32(uint32_t(pcm.size())) + pcm;
}

// One row of the play table of the sound dictionaries, built from its
// description: `address` as it stands in the link (percent-encoded) and
// `headword` as shown (HTML-escaped).
inline QByteArray playRow(std::string const& id, QByteArray const& address,
                          QByteArray const& headword) {
    std::string const ref = "\"lxau://" + id + "/" + address.toStdString() + "\"";
    return QByteArray::fromStdString("<tr>" + addAudioLink(ref, id) + "<td><a href=" + ref +
                                     "><img src=\"qrcx://localhost/icons/playsound.png\" "
                                     "border=\"0\" alt=\"Play\"/></a></td><td><a href=" +
                                     ref + ">") +
           headword + "</a></td></tr>";
}

inline bool haveTools(QStringList const& tools) {
    for (QString const& tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return false;
    return true;
}

inline bool run(QString const& program, QStringList const& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Words spoken one after another into one Ogg Vorbis stream.
struct Speech {
    uint16_t channels = 0;
    uint32_t rate = 0;
    QByteArray ogg;
    // Per word: its name, where it starts in the stream and its length, in
    // samples of the one channel.
    QList<Entry> entries;
};

// Speaks `words` with espeak-ng into `folder` and encodes them with oggenc,
// at `quality` (-1 to 10). Empty when a tool is missing or fails.
inline std::optional<Speech> speak(QStringList const& words, QString const& folder,
                                   int quality = 2) {
    if (!haveTools({"espeak-ng", "oggenc"}))
        return std::nullopt;
    Speech speech;
    QByteArray pcm;
    for (QString const& word : words) {
        QString const path = folder + "/" + word + ".wav";
        if (!run("espeak-ng", {"-w", path, word}))
            return std::nullopt;
        std::optional<Wav> const wav = parseWav(readFile(path));
        if (!wav || wav->channels != 1 || (speech.rate && wav->rate != speech.rate))
            return std::nullopt;
        speech.channels = wav->channels;
        speech.rate = wav->rate;
        speech.entries.append({word, uint32_t(pcm.size() / 2), uint32_t(wav->pcm.size() / 2)});
        pcm += wav->pcm;
    }
    QString const wavPath = folder + "/speech.wav";
    QString const oggPath = folder + "/speech.ogg";
    if (!writeFile(wavPath, wavFile(speech.channels, speech.rate, pcm)) ||
        !run("oggenc",
             {"-Q", "--serial", "1", "-q", QString::number(quality), "-o", oggPath, wavPath}))
        return std::nullopt;
    speech.ogg = readFile(oggPath);
    return speech;
}

// The stream decoded by oggdec, as raw 16-bit signed little-endian PCM;
// empty when oggdec is missing or fails.
inline QByteArray decodeWithOggdec(QByteArray const& ogg, QString const& folder) {
    QString const oggPath = folder + "/decode.ogg";
    QString const rawPath = folder + "/decode.raw";
    if (!haveTools({"oggdec"}) || !writeFile(oggPath, ogg) ||
        !run("oggdec", {"-Q", "-R", "-o", rawPath, oggPath}))
        return {};
    return readFile(rawPath);
}

// The offsets of the Ogg pages of a stream.
inline QList<qsizetype> pageOffsets(QByteArray const& ogg) {
    QList<qsizetype> offsets;
    for (qsizetype at = ogg.indexOf("OggS"); at >= 0; at = ogg.indexOf("OggS", at + 4))
        offsets.append(at);
    return offsets;
}

// The CRC of an Ogg page: polynomial 0x04C11DB7, no reflection, starting
// from 0, over the page with its CRC field zero.
inline uint32_t oggCrc(QByteArray const& page) {
    uint32_t crc = 0;
    for (char const byte : page) {
        crc ^= uint32_t(uint8_t(byte)) << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The stream with the granule position of its last page set to `granule`,
// as a damaged or hostile stream may claim any length.
inline QByteArray withLastGranule(QByteArray const& ogg, qint64 granule) {
    qsizetype const at = pageOffsets(ogg).last();
    QByteArray page = ogg.mid(at);
    for (int i = 0; i < 8; ++i)
        page[6 + i] = char(uint64_t(granule) >> (8 * i));
    page.replace(22, 4, QByteArray(4, '\0'));
    page.replace(22, 4, littleEndian32(oggCrc(page)));
    return ogg.left(at) + page;
}

} // namespace LsaFixture
