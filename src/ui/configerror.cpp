#include "ui/configerror.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>

namespace {

struct ConfigError {
    Q_DECLARE_TR_FUNCTIONS(ConfigError)
};

// The full path of the file an error is about; empty when it is about no
// file, or when even the per-user folder cannot be used now.
QString fileOf(Config::exError const& error) {
    try {
        if (dynamic_cast<Config::exCantReadConfigFile const*>(&error) ||
            dynamic_cast<Config::exMalformedConfigFile const*>(&error))
            return Config::getConfigFileToRead();
        if (dynamic_cast<Config::exCantWriteConfigFile const*>(&error))
            return Config::getConfigFileName();
    } catch (Config::exError const&) {
    }
    return {};
}

} // namespace

QString configErrorText(Config::exError const& error) {
    // The path on a line of its own: the box wraps at blanks only.
    QString const file = fileOf(error);
    if (dynamic_cast<Config::exCantUseHomeDir const*>(&error))
        return ConfigError::tr("Can't use home directory to store Lexmora preferences");
    if (dynamic_cast<Config::exCantUseIndexDir const*>(&error))
        return ConfigError::tr("Can't use index directory to store Lexmora index files");
    if (dynamic_cast<Config::exCantReadConfigFile const*>(&error))
        return file.isEmpty() ? ConfigError::tr("Can't read the configuration file")
                              : ConfigError::tr("Can't read the configuration file:\n%1").arg(file);
    if (dynamic_cast<Config::exCantWriteConfigFile const*>(&error))
        return file.isEmpty()
                   ? ConfigError::tr("Can't write the configuration file")
                   : ConfigError::tr("Can't write the configuration file:\n%1").arg(file);
    if (dynamic_cast<Config::exMalformedConfigFile const*>(&error))
        return file.isEmpty()
                   ? ConfigError::tr("The configuration file is malformed")
                   : ConfigError::tr("The configuration file is malformed:\n%1\n\nCorrect it, or "
                                     "move it elsewhere to start Lexmora with a new "
                                     "configuration.")
                         .arg(file);
    return ConfigError::tr("Error with the program's configuration");
}

void reportConfigError(QWidget* parent, Config::exError const& error) {
    QString const file = fileOf(error);
    if (file.isEmpty())
        std::fprintf(stderr, "Lexmora: %s\n", error.what());
    else
        std::fprintf(stderr, "Lexmora: %s: %s\n", error.what(), file.toLocal8Bit().constData());
    // Plain text, as a path may hold what would read as markup, and
    // selectable, so that the path can be copied.
    QMessageBox box(QMessageBox::Critical, QCoreApplication::translate("MainWindow", "Lexmora"),
                    configErrorText(error), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}
