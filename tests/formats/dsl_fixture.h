#pragma once
// DSL dictionaries for the tests: files written into a folder of their own
// (UTF-8 with a byte-order mark unless the bytes are given), resource
// archives made with libzip, and loading them with everything the factory
// prints captured.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/dictionary.h"
#include "formats/dsl.h"

#include "support/outputcapture.h"
#include "support/requests.h"

namespace DslFixture {

inline std::string local(QString const& name) {
    return QFile::encodeName(name).toStdString();
}

inline void writeFile(QString const& path, QByteArray const& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray readFile(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A DSL file in UTF-8 with its byte-order mark.
inline QByteArray utf8Dsl(QString const& text) {
    return "\xEF\xBB\xBF" + text.toUtf8();
}

// A zip archive holding `entries` (name to content); a name ending in "/"
// is a folder. With `stored` the files are not compressed, which saves
// time with large ones.
inline bool writeZip(QString const& path, QMap<QString, QByteArray> const& entries,
                     bool stored = false) {
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        QByteArray const name = entry.key().toUtf8();
        if (name.endsWith('/')) {
            zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The source frees its copy of the bytes once the archive is written.
        void* const copy = malloc(size_t(entry.value().size()) + 1);
        memcpy(copy, entry.value().constData(), size_t(entry.value().size()));
        zip_source_t* const source =
            zip_source_buffer(archive, copy, zip_uint64_t(entry.value().size()), 1);
        zip_int64_t const index =
            zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
            zip_source_free(source);
        else if (stored)
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    return zip_close(archive) == 0;
}

// Makes the first entry of a zip archive that libzip wrote state `size` as
// its uncompressed size, in its local header and in the central directory.
inline bool overstateFirstEntry(QString const& path, uint32_t size) {
    QByteArray bytes = readFile(path);
    qsizetype const central = bytes.indexOf("PK\x01\x02");
    if (!bytes.startsWith("PK\x03\x04") || central < 0 || central + 28 > bytes.size())
        return false;
    for (qsizetype at : {qsizetype(22), central + 24})
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(size >> (8 * i));
    writeFile(path, bytes);
    return true;
}

inline void setModified(QString const& path, QDateTime const& time) {
    QFile file(path);
    file.open(QIODevice::ReadWrite);
    file.setFileTime(time, QFileDevice::FileModificationTime);
}

// What one call of the factory made and printed.
struct Loaded {
    std::vector<sptr<Dictionary::Class>> dictionaries;
    std::vector<std::string> announced;
    QByteArray out;
    QByteArray err;

    Dsl::DslDictionary& dsl(size_t i = 0) const {
        return dynamic_cast<Dsl::DslDictionary&>(*dictionaries.at(i));
    }
};

// A folder for the files of test dictionaries, with an index folder of its
// own.
class Folder {
public:
    Folder()
        : indices(dir.path() + "/indices/") {
        QDir().mkpath(indices);
    }

    QString path(QString const& name) const { return dir.path() + "/" + name; }
    QString indexFolder() const { return indices; }

    QString write(QString const& name, QByteArray const& bytes) const {
        writeFile(path(name), bytes);
        return path(name);
    }
    QString writeDsl(QString const& name, QString const& text) const {
        return write(name, utf8Dsl(text));
    }

    Loaded load(QStringList const& names) const {
        std::vector<std::string> fileNames;
        for (QString const& name : names)
            fileNames.push_back(local(path(name)));
        TestSupport::RecordingInitializing initializing;
        Loaded loaded;
        {
            TestSupport::OutputCapture out(stdout);
            TestSupport::OutputCapture err(stderr);
            loaded.dictionaries = Dsl::makeDictionaries(fileNames, local(indices), initializing);
            loaded.err = err.text();
            loaded.out = out.text();
        }
        loaded.announced = initializing.names;
        return loaded;
    }

    // The index file of the dictionary made of these files.
    QString indexFileOf(QStringList const& names) const {
        std::vector<std::string> files;
        for (QString const& name : names)
            files.push_back(local(path(name)));
        return indices + QString::fromStdString(Dictionary::makeDictionaryId(files));
    }

    QStringList indexFiles() const { return QDir(indices).entryList(QDir::Files); }

private:
    QTemporaryDir dir;
    QString indices;
};

// A small dictionary: a header naming it "Mini" and `body` after it.
inline QString mini(QString const& body) {
    return "#NAME \"Mini\"\n#INDEX_LANGUAGE \"English\"\n#CONTENTS_LANGUAGE \"Russian\"\n\n" + body;
}

} // namespace DslFixture
