#pragma once
// Captures what the code under test prints on a standard stream (its
// warnings and progress lines) for the lifetime of the object.

#include <QByteArray>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace TestSupport {

class OutputCapture {
public:
    // `stream` is stdout or stderr.
    explicit OutputCapture(FILE* stream)
        : stream(stream)
        , fd(fileno(stream)) {
        file.open();
        fflush(stream);
        saved = dup(fd);
        dup2(file.handle(), fd);
    }
    ~OutputCapture() { restore(); }

    // Everything printed so far, while capturing goes on.
    QByteArray textSoFar() {
        if (saved < 0)
            return text();
        fflush(stream);
        file.seek(0);
        return file.readAll();
    }

    // Stops capturing and returns everything printed meanwhile.
    QByteArray text() {
        restore();
        file.seek(0);
        return file.readAll();
    }

private:
    void restore() {
        if (saved < 0)
            return;
        fflush(stream);
        dup2(saved, fd);
        close(saved);
        saved = -1;
    }

    FILE* stream;
    int fd;
    int saved = -1;
    QTemporaryFile file;
};

} // namespace TestSupport
