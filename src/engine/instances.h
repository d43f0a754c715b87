#pragma once
// Runtime groups: the stored dictionary groups (Config::Group) resolved
// against the dictionaries loaded in this run, and back.
//
// A stored group names its dictionaries by id and by the display name they
// had when it was stored. Resolving looks each reference up by id, else by
// that name, and drops it when neither is loaded. Runtime groups share the
// dictionaries through sptr with the caller's list of all dictionaries, so a
// dictionary lives while any group holds it. Plain values, used on the GUI
// thread; nothing here throws but std::bad_alloc.

#include <QString>

#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

namespace Instances {

// The runtime group "All": the dictionary order completed by every loaded
// dictionary that is neither ordered nor inactive. Never stored as a group.
inline constexpr unsigned allGroupId = 4294967294u;
// Stands for the built-in help pages; never the id of a real group.
inline constexpr unsigned helpGroupId = 4294967295u;

struct Group {
    unsigned id = 0;
    QString name;
    QString icon; // file name of a flag picture, empty for none
    std::vector<sptr<Dictionary::Class>> dictionaries;

    // Id 0, the name, no icon, no dictionaries.
    explicit Group(QString const& name);

    // The stored group with each reference resolved among allDictionaries:
    // the last one with the reference's id, else the first one whose display
    // name equals the stored name; else the reference is left out.
    Group(Config::Group const& group, std::vector<sptr<Dictionary::Class>> const& allDictionaries);

    // The same id, name and icon, and one reference (id and current display
    // name) per dictionary, in order.
    Config::Group makeConfigGroup() const;
};

struct Groups : public std::vector<Group> {
    // The first group with that id, or null.
    Group* findGroup(unsigned id);
    Group const* findGroup(unsigned id) const;
};

// Every reference whose id belongs to a loaded dictionary takes that
// dictionary's current display name (the last such dictionary's, when
// several share the id); the others keep their stored names.
void updateNames(Config::Group& group, std::vector<sptr<Dictionary::Class>> const& allDictionaries);
// The same for every stored group.
void updateNames(Config::Groups& groups,
                 std::vector<sptr<Dictionary::Class>> const& allDictionaries);
// The same for the dictionary order, the inactive list and every stored group.
void updateNames(Config::Class& cfg, std::vector<sptr<Dictionary::Class>> const& allDictionaries);

// Appends to `group`, in loading order, every loaded dictionary whose id is
// neither in `group` nor in `inactive` as they were before the call.
void complementDictionaryOrder(Group& group, Group const& inactive,
                               std::vector<sptr<Dictionary::Class>> const& allDictionaries);

} // namespace Instances
