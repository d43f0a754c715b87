#pragma once
// The "Groups" page of the dictionary editor. On the left, the dictionaries
// available for grouping (every active dictionary, in the current order) in a
// read-only list; in the middle, ">" and "<" add the selected ones to the
// current group and remove the group's selected ones; on the right, the
// groups as tabs with buttons to add, rename and remove them. Edits live in
// the tabs until the editor reads getGroups.
//
// GUI thread only. The list of all dictionaries must outlive the page.

#include <QWidget>

#include <memory>

#include "config/config.h"
#include "dialogs/groups_widgets.h"

namespace Ui {
class Groups;
}

class Groups : public QWidget {
    Q_OBJECT

public:
    // `order` names the dictionaries offered on the left: the editor passes
    // the current dictionary order, which holds every active dictionary.
    Groups(QWidget* parent, DictionaryList const& allDictionaries, Config::Groups const& groups,
           Config::Group const& order);
    ~Groups() override;

    // Every tab's group in tab order, with the next group id.
    Config::Groups getGroups() const;

    // Offers the dictionaries of `order`; the list (and its selection) is
    // only replaced when that changes what it shows.
    void updateDictionaryOrder(Config::Group const& order);

private slots:
    void addNew();
    void renameCurrent();
    void removeCurrent();
    void removeAll();
    void addToGroup();
    void removeFromGroup();

private:
    void countChanged();

    std::unique_ptr<Ui::Groups> ui;
    DictionaryList const& dicts;
    Config::Groups groups;
};
