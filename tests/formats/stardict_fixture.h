#pragma once
// Hand-made StarDict dictionaries for the tests: description, headword list,
// synonym list and data file written byte by byte into a folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

namespace StardictFixture {

inline QByteArray bigEndian(uint32_t value) {
    QByteArray bytes(4, '\0');
    bytes[0] = char(value >> 24);
    bytes[1] = char(value >> 16);
    bytes[2] = char(value >> 8);
    bytes[3] = char(value);
    return bytes;
}

// A headword list record.
inline QByteArray idxRecord(QByteArray const& word, uint32_t offset, uint32_t size) {
    return word + '\0' + bigEndian(offset) + bigEndian(size);
}

// A synonym list record.
inline QByteArray synRecord(QByteArray const& word, uint32_t record) {
    return word + '\0' + bigEndian(record);
}

// A description: the two fixed lines, then `settings`, one per line.
inline QByteArray ifo(QList<QByteArray> const& settings) {
    QByteArray text = "StarDict's dict ifo file\nversion=2.4.2\n";
    for (QByteArray const& line : settings)
        text += line + '\n';
    return text;
}

inline void writeFile(QString const& path, QByteArray const& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

inline void writeGzip(QString const& path, QByteArray const& bytes) {
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb");
    gzwrite(out, bytes.constData(), unsigned(bytes.size()));
    gzclose(out);
}

// One article of a hand-made dictionary.
struct Entry {
    QByteArray headword;
    QByteArray article;
};

// The headword list and data file of `entries`, articles in entry order.
struct Lists {
    QByteArray idx;
    QByteArray dict;
};

inline Lists listsOf(QList<Entry> const& entries) {
    Lists lists;
    for (Entry const& entry : entries) {
        lists.idx +=
            idxRecord(entry.headword, uint32_t(lists.dict.size()), uint32_t(entry.article.size()));
        lists.dict += entry.article;
    }
    return lists;
}

// Writes dir/base.ifo, base.idx and base.dict (and base.syn when `syn` is not
// empty) and returns the path of the description.
inline QString writeDictionary(QString const& dir, QString const& base, QList<Entry> const& entries,
                               QList<QByteArray> const& settings, QByteArray const& syn = {}) {
    Lists const lists = listsOf(entries);
    QString const stem = dir + '/' + base + '.';
    writeFile(stem + "ifo", ifo(settings));
    writeFile(stem + "idx", lists.idx);
    writeFile(stem + "dict", lists.dict);
    if (!syn.isEmpty())
        writeFile(stem + "syn", syn);
    return stem + "ifo";
}

} // namespace StardictFixture
