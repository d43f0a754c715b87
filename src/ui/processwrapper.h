#pragma once
// Questions about the processes of this machine, answered from /proc.

#include <QString>

class ProcessWrapper {
public:
    ProcessWrapper() = default;

    // Whether "/proc/PID" exists (a folder or any other entry); reads nothing.
    static bool processExists(unsigned int pid);

    // The calling process's id.
    static unsigned int currentProcessId();

    // The first process, in the order of the listing of "/proc", whose
    // "stat" file names it `name` and whose id is not `excludePid`; 0 when
    // there is none.
    static unsigned int findProcess(char const* name, unsigned int excludePid);

    // The name the kernel keeps for the process (the second field of its
    // "stat" file, without the parentheses); empty when it cannot be read.
    static QString processName(unsigned int pid);
};
