/*
 * Keeps the sound's file and the player's process in one object, so that they end together. The
 * constructor fills the file, start() runs the player on it, and the process's end travels through
 * viewerFinished() and finished() to the shared deleter. The file itself disappears with the
 * QTemporaryFile member.
 */
#include "ui/externalviewer.h"

#include <QDir>

#include <cstdio>

ExternalViewer::ExternalViewer(QObject* parent, std::vector<char> const& data,
                               QString const& extension, QString const& viewerCmdLine_)
    : QObject(parent)
    , tempFile(QDir::temp().filePath("lx-XXXXXXXX." + extension))
    , viewer(this)
    , viewerCmdLine(viewerCmdLine_) {
    if (!tempFile.open() || tempFile.write(data.data(), qint64(data.size())) != qint64(data.size()))
        throw exCantCreateTempFile();

    // The toolkit picks the random part of the name on opening, so the name is read after open().
    // Closing flushes the bytes for the player and leaves the file on disk.
    tempFileName = tempFile.fileName();
    tempFile.close();
    std::printf("%s\n", tempFileName.toLocal8Bit().constData());

    connect(&viewer, &QProcess::finished, this, &ExternalViewer::viewerFinished);
    // Direct: the deleter only schedules the deletion (deleteLater), which
    // the toolkit cancels when the viewer is destroyed before it runs.
    connect(this, &ExternalViewer::finished, ExternalViewerDeleter::instance(),
            &ExternalViewerDeleter::deleteExternalViewer);
}

ExternalViewer::~ExternalViewer() {
    // Both connections go first: killing the player below would otherwise make this half-destroyed
    // viewer emit finished() and schedule a second deletion.
    disconnect(this, nullptr, ExternalViewerDeleter::instance(), nullptr);
    viewer.disconnect(this);
    if (viewer.state() != QProcess::NotRunning) {
        viewer.kill();
        viewer.waitForFinished();
    }
}

void ExternalViewer::start() {
    // The player's output goes where ours goes and it reads nothing from us:
    // no pipe that nobody empties.
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.setStandardInputFile(QProcess::nullDevice());
    viewer.start(viewerCmdLine, QStringList{tempFileName});
    if (!viewer.waitForStarted(30000))
        throw exCantRunViewer(viewerCmdLine.toLatin1().toStdString());
}

void ExternalViewer::viewerFinished(int, QProcess::ExitStatus) {
    emit finished(this);
}

ExternalViewerDeleter* ExternalViewerDeleter::instance() {
    static ExternalViewerDeleter deleter;
    return &deleter;
}

ExternalViewerDeleter::~ExternalViewerDeleter() = default;

void ExternalViewerDeleter::deleteExternalViewer(ExternalViewer* e) {
    if (!e)
        return;
    std::printf("Deleting external viewer\n");
    std::fflush(stdout);
    e->deleteLater();
}
