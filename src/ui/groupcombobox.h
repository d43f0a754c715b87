#pragma once
// The drop-down list of the dictionary groups to look words up in: one item
// per runtime group, in the groups' order, showing the group's name and flag
// and carrying its id, so that callers deal in group ids. Alt+G opens the
// list while the combo box is visible in the active window.
//
// Changes are announced by QComboBox::currentIndexChanged, also while fill()
// refills the items; owners that must not react to a refill disconnect
// around it. GUI thread only.

#include <QAction>
#include <QComboBox>

#include "engine/instances.h"

class GroupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit GroupComboBox(QWidget* parent);
    ~GroupComboBox() override;

    // Replaces the items by the groups, keeping the selected group selected
    // when it is among them (else the first item is selected).
    void fill(Instances::Groups const& groups);

    // The id of the selected group; 0 when there are no items.
    unsigned getCurrentGroup() const;

    // Selects the first item with that group id; nothing changes when no
    // item has it.
    void setCurrentGroup(unsigned id);

private slots:
    void popupGroups();

private:
    QAction popupAction;
};
