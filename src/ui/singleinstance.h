#pragma once
// One running copy of the program per user, kept through the pid file.
//
// The pid file holds exactly 8 bytes: the running copy's process id as a
// signed 64-bit big-endian integer (QDataStream's default form). It is
// rewritten whole at every start and removed at a normal exit.

#include <QFile>

namespace SingleInstance {

// The id stored in the file; 0 when the file is missing, cannot be opened
// or is shorter than 8 bytes.
qint64 readPid(QFile& pidFile);

// Whether the stored id names another copy of this program that still runs:
// a process with the low 32 bits of the id exists, it is not this process,
// and it has this process's name. An id left behind by a copy that did not
// end normally and since given to some other program does not count.
bool isAnotherCopy(qint64 storedPid);

// Rewrites the file with `pid`; a file that cannot be written is not
// reported.
void writePid(QFile& pidFile, qint64 pid);

} // namespace SingleInstance
