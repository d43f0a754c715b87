#pragma once
// One playback of a sound through the external player that the user names
// in the preferences: the sound's bytes go to a temporary file, the player
// runs with that file as its only argument (never through a shell), and the
// viewer deletes itself, and with it the file, once the player has ended.
//
// GUI thread only. The caller gives the viewer a parent, calls start() once
// and deletes the viewer itself when the constructor or start() throws;
// otherwise the viewer lives until its player ends (or its parent goes,
// which kills a player still running and removes the file).

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryFile>

#include <vector>

#include "text/ex.h"

class ExternalViewer : public QObject {
    Q_OBJECT

public:
    LX_DEF_EX(Ex, "External viewer exception", std::exception)
    LX_DEF_EX(exCantCreateTempFile, "Couldn't create temporary file.", Ex)
    LX_DEF_EX_STR(exCantRunViewer, "Couldn't run external viewer:", Ex)

    // Writes `data` to a new file named "lx-" + random characters + "." +
    // `extension` in the system's temporary folder. `viewerCmdLine` is the
    // player program, taken as one name even when it holds blanks. Throws
    // exCantCreateTempFile when the file cannot be made or fully written.
    ExternalViewer(QObject* parent, std::vector<char> const& data, QString const& extension,
                   QString const& viewerCmdLine);
    ~ExternalViewer() override;

    // Runs the player and waits until it has started, at most 30 s; throws
    // exCantRunViewer with the program name when it does not start.
    void start();

    // The name of the file the player gets.
    QString const& fileName() const { return tempFileName; }

signals:
    // The player has ended, whatever its exit status.
    void finished(ExternalViewer*);

private slots:
    void viewerFinished(int, QProcess::ExitStatus);

private:
    QTemporaryFile tempFile;
    QProcess viewer;
    QString viewerCmdLine;
    QString tempFileName;
};

// Deletes the viewers whose players have ended, outside the signal handling
// of their process objects.
class ExternalViewerDeleter : public QObject {
    Q_OBJECT

public:
    static ExternalViewerDeleter* instance();
    ~ExternalViewerDeleter() override;

public slots:
    // Prints "Deleting external viewer" and schedules the viewer's deletion
    // with deleteLater(), which the toolkit drops when the viewer goes first
    // (with its parent view); a null pointer is ignored.
    void deleteExternalViewer(ExternalViewer* e);

private:
    ExternalViewerDeleter() = default;
};
