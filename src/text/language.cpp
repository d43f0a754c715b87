#include "text/language.h"

#include <QCoreApplication>

#include <atomic>
#include <map>
#include <mutex>

#include "text/langcoder.h"

namespace Language {

namespace {

// The names of every code of the table, by two-letter code.
class Db {
public:
    // The one instance, built by its first caller while concurrent callers
    // wait. A build that throws leaves nothing behind; the next call retries.
    static Db const& instance();

    std::map<QString, QString> englishNames;
    std::map<QString, QString> localizedNames;

private:
    void addEntry(QString const& code, QString const& english, QString const& localized);
};

Db const& Db::instance() {
    static Db db;
    static std::atomic<bool> built{false};
    static std::mutex building;
    if (built.load(std::memory_order_acquire))
        return db;
    std::lock_guard<std::mutex> const lock(building);
    if (!built.load(std::memory_order_relaxed)) {
        Db fresh;
        for (int row = 0; LangCodes[row].code[0]; ++row)
            fresh.addEntry(QString::fromLatin1(LangCodes[row].code),
                           QString::fromLatin1(LangCodes[row].lang),
                           QCoreApplication::translate("Language", LangCodes[row].lang));
        db = std::move(fresh);
        built.store(true, std::memory_order_release);
    }
    return db;
}

void Db::addEntry(QString const& code, QString const& english, QString const& localized) {
    englishNames[code] = english;
    localizedNames[code] = localized;
}

QString lookUp(std::map<QString, QString> const& names, quint32 id) {
    auto const found = names.find(LangCoder::intToCode2(id));
    return found == names.end() ? QString() : found->second;
}

} // namespace

QString localizedNameForId(quint32 id) {
    return lookUp(Db::instance().localizedNames, id);
}

QString englishNameForId(quint32 id) {
    return lookUp(Db::instance().englishNames, id);
}

} // namespace Language
