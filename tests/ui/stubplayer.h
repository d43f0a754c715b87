#pragma once
// A stand-in for the user's audio player: a shell script that records every
// call (its argument count, its first argument and that file's contents, one
// tab-separated line per call) and then keeps playing while a hold file
// exists, so that tests can end it when they like.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

class StubPlayer {
public:
    struct Call {
        int argumentCount = 0;
        QString argument;
        QByteArray contents;
    };

    StubPlayer() {
        QFile script(program());
        script.open(QIODevice::WriteOnly);
        script.write(QString("#!/bin/sh\n"
                             "printf '%s\\t%s\\t%s\\n' \"$#\" \"$1\" \"$(cat \"$1\")\" >> '%1'\n"
                             "while [ -e '%2' ]; do sleep 0.05; done\n")
                         .arg(dir.filePath("calls"), dir.filePath("hold"))
                         .toUtf8());
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    QString program() const { return dir.filePath("player"); }

    // While held, every player started keeps running.
    void hold() {
        QFile file(dir.filePath("hold"));
        file.open(QIODevice::WriteOnly);
    }
    void release() { QFile::remove(dir.filePath("hold")); }

    QList<Call> calls() const {
        QFile file(dir.filePath("calls"));
        QList<Call> result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        for (QByteArray const& line : file.readAll().split('\n')) {
            QList<QByteArray> const fields = line.split('\t');
            if (fields.size() == 3)
                result.append({fields[0].toInt(), QString::fromLocal8Bit(fields[1]), fields[2]});
        }
        return result;
    }

private:
    QTemporaryDir dir;
};

} // namespace TestSupport
