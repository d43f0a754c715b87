#pragma once
// Hunspell dictionaries for the sources page's tests: an affix file and a
// word list per id, enough for the folder listing to find them.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

namespace DialogTests {

inline void writeHunspellDictionaries(QString const& folder, QStringList const& ids) {
    for (QString const& id : ids) {
        for (char const* extension : {".aff", ".dic"}) {
            QFile file(folder + "/" + id + extension);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(extension) == ".aff" ? "SET UTF-8\n" : "1\nword\n");
        }
    }
}

} // namespace DialogTests
