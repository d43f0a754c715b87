/*
 * Creates or deletes one symbolic link, whose path set() asks of linkPath() on each call, so no
 * state is kept.
 */
#include "ui/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Autostart {

QString linkPath() {
    QString const program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QDir::homePath() + QStringLiteral("/.kde/Autostart/") +
           program.section(QLatin1Char('.'), 0, 0);
}

void set(bool on) {
    QString const program = QCoreApplication::applicationFilePath();
    QString const link = linkPath();
    if (on) {
        QFile::link(program, link);
        return;
    }
    QFileInfo const existing(link);
    // exists() follows the link, so a dangling one stays; without this test two missing targets
    // would compare equal, both canonical paths being empty.
    if (existing.isSymLink() && existing.exists() &&
        existing.canonicalFilePath() == QFileInfo(program).canonicalFilePath())
        QFile::remove(link);
}

} // namespace Autostart
