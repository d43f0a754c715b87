/*
 * Keeps a process id in a file and tells whether a stored one belongs to another live copy; the
 * stored id has to be read before writePid() truncates the file.
 */
#include "ui/singleinstance.h"

#include "ui/processwrapper.h"

#include <QDataStream>

namespace SingleInstance {

qint64 readPid(QFile& pidFile) {
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    QDataStream stream(&pidFile);
    qint64 pid = 0;
    stream >> pid;
    pidFile.close();
    // A file shorter than 8 bytes leaves the status at ReadPastEnd.
    return stream.status() == QDataStream::Ok ? pid : 0;
}

bool isAnotherCopy(qint64 storedPid) {
    auto const pid = static_cast<unsigned int>(storedPid & 0xffffffffu);
    unsigned int const self = ProcessWrapper::currentProcessId();
    if (pid == self || !ProcessWrapper::processExists(pid))
        return false;
    QString const name = ProcessWrapper::processName(pid);
    // The name is empty when the process ended after the check above.
    return !name.isEmpty() && name == ProcessWrapper::processName(self);
}

void writePid(QFile& pidFile, qint64 pid) {
    if (!pidFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QDataStream stream(&pidFile);
    stream << pid;
    pidFile.close();
}

} // namespace SingleInstance
