/*
 * Chooses the interface language and installs the toolkit's and the program's catalogues for it.
 * install() needs the application object to exist, and since Qt keeps only pointers to the two
 * translators, they must outlive its use of them.
 */
#include "ui/translations.h"

#include "config/config.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Translations {

QString interfaceLanguage(Config::Preferences const& preferences) {
    if (!preferences.interfaceLanguage.isEmpty())
        return preferences.interfaceLanguage;
    return QLocale::system().name();
}

QStringList toolkitFolders() {
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            Config::getProgramDataDir() + QStringLiteral("/locale/")};
}

QStringList programFolders() {
    return {Config::getProgramDataDir() + QStringLiteral("/locale/"),
            QCoreApplication::applicationDirPath() +
                QStringLiteral("/" LEXMORA_INSTALLED_LOCALE_DIR "/")};
}

bool load(QTranslator& translator, QString const& name, QStringList const& folders) {
    // One folder is tried with all the shortened names before the next: ru.qm in the first wins
    // over ru_RU.qm in the second.
    for (QString const& folder : folders)
        if (translator.load(name, folder))
            return true;
    return false;
}

void install(QTranslator& toolkit, QTranslator& program, QString const& language) {
    load(toolkit, QStringLiteral("qt_") + language, toolkitFolders());
    QCoreApplication::installTranslator(&toolkit);
    load(program, language, programFolders());
    QCoreApplication::installTranslator(&program);
}

} // namespace Translations
