// The program's entry: one copy per user, the translations, the main window
// and the event loop. The program takes no options of its own; the toolkit
// handles its own.

#include "config/config.h"
#include "engine/resources.h"
#include "popup/hotkeywrapper.h"
#include "ui/articleschemehandler.h"
#include "ui/configerror.h"
#include "ui/mainwindow.h"
#include "ui/memorysettings.h"
#include "ui/singleinstance.h"
#include "ui/translations.h"
#include "ui/webenginesetup.h"

#include <QFile>
#include <QIcon>
#include <QTranslator>
#include <QUrl>

#include <cstdio>
#include <optional>

#include <unistd.h>

int main(int argc, char** argv) {
    MemorySettings::fixMallocThresholds();
    ArticleSchemeHandler::registerSchemes();

    // The web engine refuses to start its sandbox as root. Its own variable
    // rather than --no-sandbox: the engine drops the program's arguments
    // when QTWEBENGINE_CHROMIUM_FLAGS is set.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    WebEngineSetup::prepare(argc, argv);

    QHotkeyApplication app(argc, argv);
    WebEngineSetup::applicationMade();
    registerEngineResources();
    QCoreApplication::setApplicationName(QStringLiteral("Lexmora"));
    QCoreApplication::setOrganizationDomain(QUrl(QStringLiteral(LEXMORA_WEB_ADDRESS)).host());
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/programicon.png")));

    Config::Class cfg;
    std::optional<QFile> pidFile;
    try {
        cfg = Config::load();
        pidFile.emplace(Config::getPidFileName());
    } catch (Config::exError const& error) {
        // The interface language would come from the configuration: the
        // message is in the system's.
        QTranslator toolkitTranslator;
        QTranslator programTranslator;
        Translations::install(toolkitTranslator, programTranslator,
                              Translations::interfaceLanguage(Config::Preferences()));
        reportConfigError(nullptr, error);
        return 2;
    }

    if (pidFile->exists() && SingleInstance::isAnotherCopy(SingleInstance::readPid(*pidFile))) {
        std::printf("Another Lexmora copy started already.\n");
        return 1;
    }
    SingleInstance::writePid(*pidFile, QCoreApplication::applicationPid());

    QTranslator toolkitTranslator;
    QTranslator programTranslator;
    Translations::install(toolkitTranslator, programTranslator,
                          Translations::interfaceLanguage(cfg.preferences));

    std::optional<MainWindow> window;
    window.emplace(cfg);
    int const result = window->runUntilQuit();

    pidFile->remove();
    window.reset();
    return result;
}
