/*
 * Converts between the groups kept in the configuration, which refer to dictionaries by id and
 * name, and groups holding the loaded dictionaries themselves. Ids decide first and names serve as
 * a fallback, so updateNames() refreshes the saved names from the loaded dictionaries while the
 * ids still match. complementDictionaryOrder() then works on converted groups, adding dictionaries
 * that neither of them lists.
 */
#include "engine/instances.h"

#include <set>
#include <string>

namespace Instances {

namespace {

// The last loaded dictionary with that id, or null.
sptr<Dictionary::Class> lastWithId(std::vector<sptr<Dictionary::Class>> const& dictionaries,
                                   QString const& id) {
    std::string const wanted = id.toLatin1().toStdString();
    for (auto i = dictionaries.rbegin(); i != dictionaries.rend(); ++i)
        if ((*i)->getId() == wanted)
            return *i;
    return nullptr;
}

QString displayName(Dictionary::Class& dictionary) {
    std::string const name = dictionary.getName();
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace

Group::Group(QString const& name_)
    : name(name_) {}

// Keeps the order of the saved references. One that matches neither by id nor by name is dropped,
// so the group can be shorter than its configuration.
Group::Group(Config::Group const& group,
             std::vector<sptr<Dictionary::Class>> const& allDictionaries)
    : id(group.id)
    , name(group.name)
    , icon(group.icon) {
    for (Config::DictionaryRef const& ref : group.dictionaries) {
        sptr<Dictionary::Class> found = lastWithId(allDictionaries, ref.id);
        // A dictionary whose files moved has a new id; its name still finds it.
        if (!found && !ref.name.isEmpty()) {
            std::string const refName = ref.name.toUtf8().toStdString();
            // Unlike the search by id, this one takes the first dictionary in load order that
            // bears the name.
            for (auto i = allDictionaries.begin(); i != allDictionaries.end() && !found; ++i)
                if ((*i)->getName() == refName)
                    found = *i;
        }
        if (found)
            dictionaries.push_back(found);
    }
}

// Writes the present ids and names, so a dictionary found by name is saved under its new id.
// References dropped on construction do not come back.
Config::Group Group::makeConfigGroup() const {
    Config::Group result;
    result.id = id;
    result.name = name;
    result.icon = icon;
    for (sptr<Dictionary::Class> const& dictionary : dictionaries)
        result.dictionaries.push_back(
            {QString::fromLatin1(dictionary->getId().c_str()), displayName(*dictionary)});
    return result;
}

Group* Groups::findGroup(unsigned id) {
    for (Group& group : *this)
        if (group.id == id)
            return &group;
    return nullptr;
}

Group const* Groups::findGroup(unsigned id) const {
    // The other overload only reads, so casting const away here modifies nothing.
    return const_cast<Groups*>(this)->findGroup(id);
}

void updateNames(Config::Group& group,
                 std::vector<sptr<Dictionary::Class>> const& allDictionaries) {
    // A reference whose id is not loaded keeps its saved name, which the Group constructor needs
    // to find it by name.
    for (Config::DictionaryRef& ref : group.dictionaries)
        if (sptr<Dictionary::Class> const dictionary = lastWithId(allDictionaries, ref.id))
            ref.name = displayName(*dictionary);
}

void updateNames(Config::Groups& groups,
                 std::vector<sptr<Dictionary::Class>> const& allDictionaries) {
    for (Config::Group& group : groups)
        updateNames(group, allDictionaries);
}

void updateNames(Config::Class& cfg, std::vector<sptr<Dictionary::Class>> const& allDictionaries) {
    updateNames(cfg.dictionaryOrder, allDictionaries);
    updateNames(cfg.inactiveDictionaries, allDictionaries);
    updateNames(cfg.groups, allDictionaries);
}

void complementDictionaryOrder(Group& group, Group const& inactive,
                               std::vector<sptr<Dictionary::Class>> const& allDictionaries) {
    std::set<std::string> present;
    for (sptr<Dictionary::Class> const& dictionary : group.dictionaries)
        present.insert(dictionary->getId());
    // Inactive dictionaries count as present, or they would be added to the order again. With A in
    // the group, B inactive and A, B, C loaded, only C is appended, after the existing entries.
    for (sptr<Dictionary::Class> const& dictionary : inactive.dictionaries)
        present.insert(dictionary->getId());
    for (sptr<Dictionary::Class> const& dictionary : allDictionaries)
        if (!present.count(dictionary->getId()))
            group.dictionaries.push_back(dictionary);
}

} // namespace Instances
