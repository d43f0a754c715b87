#pragma once
// Driving the X display in GUI tests as a person would: keys through
// xdotool, selections through xclip, screenshots through ImageMagick's
// import. Set the environment variable LEXMORA_TEST_SCREENSHOTS to a folder
// to keep a copy of every screenshot taken.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace TestSupport {

inline bool haveProgram(QString const& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}

// Why a test that drives the X display cannot run here: not on an X11
// display, or one of the PROGRAMS missing; empty when it can.
inline QString desktopMissing(QStringList const& programs = {}) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("needs an X11 display (the test runs under xvfb-run)");
    for (QString const& program : programs)
        if (!haveProgram(program))
            return QStringLiteral("needs %1").arg(program);
    return {};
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

// Moves the pointer to a point of the screen and clicks the left button.
// The server takes the move before the click; xdotool's --sync is not used,
// as it waits a long while for a move to where the pointer already is.
inline bool clickAt(QPoint const& point) {
    return xdotool(
        {"mousemove", QString::number(point.x()), QString::number(point.y()), "click", "1"});
}

// Presses the left button at `from`, moves the pointer to `to` in small
// steps, as a hand does, and lets go there.
inline bool dragFromTo(QPoint const& from, QPoint const& to) {
    QStringList arguments{"mousemove", QString::number(from.x()), QString::number(from.y()),
                          "mousedown", "1"};
    int const steps = 12;
    for (int step = 1; step <= steps; ++step) {
        QPoint const at = from + (to - from) * step / steps;
        arguments << "sleep"
                  << "0.03"
                  << "mousemove" << QString::number(at.x()) << QString::number(at.y());
    }
    arguments << "sleep"
              << "0.1"
              << "mouseup"
              << "1";
    // The program takes part in the drag while it goes on, so it keeps
    // handling its events until the button is let go.
    QProcess process;
    process.start("xdotool", arguments);
    if (!process.waitForStarted(30000))
        return false;
    QDeadlineTimer const deadline(30000);
    while (!process.waitForFinished(10) && !deadline.hasExpired())
        QCoreApplication::processEvents();
    return process.state() == QProcess::NotRunning &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Types the text into the focused window.
inline bool typeText(QString const& text) {
    return xdotool({"type", "--delay", "20", text});
}

// Presses a key as xdotool names it ("Return", "ctrl+F9").
inline bool pressKey(QString const& key) {
    return xdotool({"key", key});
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
