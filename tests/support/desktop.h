#pragma once
// Driving the X display in GUI tests as a person would: keys through
// xdotool, selections through xclip, screenshots through ImageMagick's
// import. Set the environment variable LEXMORA_TEST_SCREENSHOTS to a folder
// to keep a copy of every screenshot taken.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace TestSupport {

inline bool haveProgram(QString const& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Runs the program to its end; true when it exited with 0.
inline bool runProgram(QString const& program, QStringList const& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Presses keys as `xdotool` ARGUMENTS does, on the focused window.
inline bool xdotool(QStringList const& arguments) {
    return runProgram("xdotool", arguments);
}

// Writes a PNG of the window ("root" for the whole screen) to `path`.
inline bool screenshot(QString const& window, QString const& path) {
    if (!runProgram("import", {"-window", window, path}))
        return false;
    QString const keep = qEnvironmentVariable("LEXMORA_TEST_SCREENSHOTS");
    if (!keep.isEmpty()) {
        QString const copy = QDir(keep).filePath(QFileInfo(path).fileName());
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    return true;
}

inline bool screenshot(quintptr window, QString const& path) {
    return screenshot(QString::number(window), path);
}

// Sets the X selection "primary" (text merely selected) or "clipboard" (text
// copied) to `text`, as another application would: xclip takes the
// selection and serves it in the background until another client takes it.
inline bool setSelection(QString const& selection, QString const& text) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start("xclip", {"-selection", selection});
    if (!process.waitForStarted(30000))
        return false;
    process.write(text.toUtf8());
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace TestSupport
