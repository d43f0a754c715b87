#pragma once
// What the main window holds and hands to the dictionary editor, loaded from
// real sources: the tests' dictd database in a folder and the
// transliteration sources.

#include <QFile>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QTest>

#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "engine/instances.h"
#include "engine/loaddictionaries.h"

namespace DialogTests {

// The display name of the tests' dictd database.
inline constexpr char const* dictdName = "sample";

struct Program {
    Config::Class cfg;
    std::vector<sptr<Dictionary::Class>> all;
    Instances::Groups runtimeGroups;
    QNetworkAccessManager network;

    // Loads as the main window does, and resolves the stored groups.
    void load() {
        loadDictionaries(nullptr, false, cfg, all, network, true);
        runtimeGroups.clear();
        for (Config::Group const& group : cfg.groups)
            runtimeGroups.push_back(Instances::Group(group, all));
    }
};

// Copies the tests' dictd database into `folder`.
inline void copyDictdDatabase(QString const& folder) {
    for (char const* file : {"sample.index", "sample.dict.dz"})
        QVERIFY(
            QFile::copy(QStringLiteral(LEXMORA_TEST_DATA "/dictd/") + file, folder + "/" + file));
}

inline QStringList namesOf(std::vector<sptr<Dictionary::Class>> const& dictionaries) {
    QStringList names;
    for (auto const& dictionary : dictionaries)
        names.append(QString::fromStdString(dictionary->getName()));
    return names;
}

} // namespace DialogTests
