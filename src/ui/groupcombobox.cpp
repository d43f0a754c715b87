#include "ui/groupcombobox.h"

#include <QIcon>

// The flag pictures are compiled into the text library, which registers them
// only when it needs them itself; a static library's collection has to be
// registered outside any namespace.
static void registerFlagPictures() {
    Q_INIT_RESOURCE(flags);
}

GroupComboBox::GroupComboBox(QWidget* parent)
    : QComboBox(parent)
    , popupAction(this) {
    static bool const registered = (registerFlagPictures(), true);
    (void)registered;

    setSizeAdjustPolicy(AdjustToContents);
    setToolTip(tr("Choose a Group (Alt+G)"));

    popupAction.setShortcut(QKeySequence("Alt+G"));
    connect(&popupAction, &QAction::triggered, this, &GroupComboBox::popupGroups);
    addAction(&popupAction);
}

GroupComboBox::~GroupComboBox() = default;

void GroupComboBox::fill(Instances::Groups const& groups) {
    unsigned const selected = getCurrentGroup();
    clear();
    for (Instances::Group const& group : groups) {
        QIcon const icon = group.icon.isEmpty() ? QIcon() : QIcon(":/flags/" + group.icon);
        addItem(icon, group.name, QVariant::fromValue<unsigned>(group.id));
        if (group.id == selected)
            setCurrentIndex(count() - 1);
    }
}

unsigned GroupComboBox::getCurrentGroup() const {
    if (count() == 0)
        return 0;
    return itemData(currentIndex()).value<unsigned>();
}

void GroupComboBox::setCurrentGroup(unsigned id) {
    for (int i = 0; i < count(); ++i)
        if (itemData(i).value<unsigned>() == id) {
            setCurrentIndex(i);
            return;
        }
}

void GroupComboBox::popupGroups() {
    showPopup();
}
