/*
 * Answers questions about processes from the /proc file system, keeping nothing between calls. The
 * lookups by name and by id both go through readStat(), which takes the id and the name out of a
 * stat file. A process may end between two steps, so a failed read is an ordinary outcome: the
 * search skips that entry, and the name comes back empty.
 */
#include "ui/processwrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

struct StatFields {
    unsigned int pid = 0;
    QString name;
};

// The first two fields of a "stat" file: "PID (NAME) STATE ...". The name
// may hold blanks and parentheses itself, so it runs up to the last ")".
bool readStat(QString const& path, StatFields& fields) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray const line = file.read(4096);
    // For "42 (a b) S", open is 2 and close is 7, so the name starts at 4 and is 3 long: "a b".
    qsizetype const open = line.indexOf(" (");
    qsizetype const close = line.lastIndexOf(')');
    if (open <= 0 || close < open)
        return false;
    bool ok = false;
    fields.pid = line.left(open).toUInt(&ok);
    if (!ok)
        return false;
    fields.name = QString::fromLocal8Bit(line.mid(open + 2, close - open - 2));
    return true;
}

} // namespace

bool ProcessWrapper::processExists(unsigned int pid) {
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

unsigned int ProcessWrapper::currentProcessId() {
    return static_cast<unsigned int>(::getpid());
}

unsigned int ProcessWrapper::findProcess(char const* name, unsigned int excludePid) {
    QString const wanted = QString::fromLocal8Bit(name);
    QDir const proc(QStringLiteral("/proc"));
    QStringList const entries =
        proc.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (QString const& entry : entries) {
        // Processes are the entries named by a number; others, such as "sys", are passed over.
        if (entry.isEmpty() || !entry.front().isDigit())
            continue;
        StatFields fields;
        if (!readStat(proc.filePath(entry) + QStringLiteral("/stat"), fields))
            continue;
        if (fields.pid != excludePid && fields.name == wanted)
            return fields.pid;
    }
    return 0;
}

QString ProcessWrapper::processName(unsigned int pid) {
    StatFields fields;
    if (!readStat(QStringLiteral("/proc/%1/stat").arg(pid), fields))
        return {};
    return fields.name;
}
