#pragma once
// Where the translation catalogues are looked up at start-up.
//
// A catalogue is found by QTranslator's own rules: the name with ".qm",
// then the name itself, then the same after cutting the name at its last
// "_" or "." and so on (for ru_RU: ru_RU.qm, ru_RU, ru.qm, ru).

#include <QString>
#include <QStringList>

class QTranslator;

namespace Config {
struct Preferences;
}

namespace Translations {

// The preferences' interface language, or the system locale's name
// (language and country joined by "_") when that is empty.
QString interfaceLanguage(Config::Preferences const&);

// The toolkit's translations folder, then the program's locale folder.
QStringList toolkitFolders();

// The program's locale folder: "locale" in the program data folder (where
// the program is built), then the locale folder of the installed program
// relative to the executable.
QStringList programFolders();

// Loads the catalogue `name` from the first of `folders` that holds it;
// false, leaving the translator empty, when none does.
bool load(QTranslator&, QString const& name, QStringList const& folders);

// Loads the toolkit's catalogue "qt_" + `language` (from toolkitFolders)
// into `toolkit` and the program's catalogue `language` (from
// programFolders) into `program`, and installs both, the program's last so
// that it is searched first. A catalogue not found leaves its translator
// empty and installed.
void install(QTranslator& toolkit, QTranslator& program, QString const& language);

} // namespace Translations
