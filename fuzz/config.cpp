// Loading the configuration from an arbitrary file: HOME is a scratch folder
// whose per-user folder holds the input as the configuration file. A file
// that loads is saved and loaded again: the second load must succeed, and
// saving what it gave must write the same file again, apart from values of
// white space alone, which the reader drops.

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/config.h"
#include "fuzzinput.h"

namespace {

// The saved file with every text of white space alone emptied.
QString contentOf(std::string const& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    static QRegularExpression const blank(QStringLiteral(">(?:\\s|&#13;)+</"));
    return QString::fromUtf8(file.readAll()).replace(blank, QStringLiteral("></"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    // The proxy password must never reach the keychain of whoever runs this.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/lexmora-fuzz-bus", 1);
    Fuzz::ScratchFolder const home;
    setenv("HOME", home.path().c_str(), 1);
    std::string const folder = home.path() + "/.lexmora";
    std::string const path = folder + "/config";
    std::filesystem::create_directory(folder);
    home.write(".lexmora/config", data, size);

    Config::Class loaded;
    try {
        loaded = Config::load();
    } catch (Config::exError const&) {
        return 0;
    }
    Config::save(loaded);
    QString const saved = contentOf(path);
    Config::save(Config::load());
    if (contentOf(path) != saved)
        std::abort();
    return 0;
}
