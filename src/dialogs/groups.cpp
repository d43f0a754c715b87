/*
 * Turns button clicks on the groups page into changes of the group tabs. A handler first makes
 * sure there is a group to act on where it needs one, asks the user, and only then calls the tab
 * widget. The tabs hold the edited state: getGroups rebuilds its result from them, while the
 * `groups` member keeps what the constructor was given. Handlers that add or remove tabs finish
 * with countChanged, which keeps the buttons in step with the number of groups.
 */
#include "dialogs/groups.h"

#include "ui_groups.h"

#include <QInputDialog>
#include <QMessageBox>

#include "engine/instances.h"

Groups::Groups(QWidget* parent, DictionaryList const& allDictionaries,
               Config::Groups const& groups_, Config::Group const& order)
    : QWidget(parent)
    , ui(std::make_unique<Ui::Groups>())
    , dicts(allDictionaries)
    , groups(groups_) {
    ui->setupUi(this);

    ui->dictionaries->setAsSource();
    ui->dictionaries->populate(Instances::Group(order, dicts).dictionaries, dicts);
    ui->groups->populate(groups, dicts);

    connect(ui->addGroup, &QPushButton::clicked, this, &Groups::addNew);
    connect(ui->renameGroup, &QPushButton::clicked, this, &Groups::renameCurrent);
    connect(ui->removeGroup, &QPushButton::clicked, this, &Groups::removeCurrent);
    connect(ui->removeAllGroups, &QPushButton::clicked, this, &Groups::removeAll);
    connect(ui->addDictsToGroup, &QPushButton::clicked, this, &Groups::addToGroup);
    connect(ui->removeDictsFromGroup, &QPushButton::clicked, this, &Groups::removeFromGroup);

    // Has to follow the populate calls, since the buttons are enabled according to the tabs that
    // now exist.
    countChanged();
}

Groups::~Groups() = default;

Config::Groups Groups::getGroups() const {
    return ui->groups->makeGroups();
}

void Groups::updateDictionaryOrder(Config::Group const& order) {
    Instances::Group const offered(order, dicts);
    // The comparison covers order as well as membership. Populating resets the list's model, which
    // would clear the user's selection even if the same dictionaries came back.
    if (offered.dictionaries != ui->dictionaries->getCurrentDictionaries())
        ui->dictionaries->populate(offered.dictionaries, dicts);
}

void Groups::countChanged() {
    bool const haveGroups = ui->groups->count() > 0;
    ui->renameGroup->setEnabled(haveGroups);
    ui->removeGroup->setEnabled(haveGroups);
    ui->removeAllGroups->setEnabled(haveGroups);
}

void Groups::addNew() {
    bool ok = false;
    QString const name =
        QInputDialog::getText(this, tr("Add group"), tr("Give a name for the new group:"),
                              QLineEdit::Normal, QString(), &ok);
    // Only the dialog's cancel stops the addition; the text is otherwise passed on as typed.
    if (!ok)
        return;
    ui->groups->addNewGroup(name);
    countChanged();
}

void Groups::renameCurrent() {
    // The tab widget reports -1 as its current index when it has no tabs.
    if (ui->groups->currentIndex() < 0)
        return;
    bool ok = false;
    QString const name =
        QInputDialog::getText(this, tr("Rename group"), tr("Give a new name for the group:"),
                              QLineEdit::Normal, ui->groups->getCurrentGroupName(), &ok);
    if (ok)
        ui->groups->renameCurrentGroup(name);
}

void Groups::removeCurrent() {
    if (ui->groups->currentIndex() < 0)
        return;
    // The name is shown as typed, whatever markup it may look like.
    QString const question = tr("Are you sure you want to remove the group <b>%1</b>?")
                                 .arg(ui->groups->getCurrentGroupName().toHtmlEscaped());
    if (QMessageBox::question(this, tr("Remove group"), question,
                              QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    ui->groups->removeCurrentGroup();
    countChanged();
}

void Groups::removeAll() {
    if (ui->groups->currentIndex() < 0)
        return;
    if (QMessageBox::question(this, tr("Remove all groups"),
                              tr("Are you sure you want to remove all the groups?"),
                              QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    ui->groups->removeAllGroups();
    countChanged();
}

// The left list is only read, so a dictionary can be added to several groups. Without a tab there
// is no current model and the click does nothing.
void Groups::addToGroup() {
    if (DictListModel* group = ui->groups->getCurrentModel())
        group->addSelectedUniqueFromModel(ui->dictionaries->selectionModel());
}

void Groups::removeFromGroup() {
    // Model and selection come from the same tab, so the selected row numbers fit the list they
    // are removed from.
    if (DictListModel* group = ui->groups->getCurrentModel())
        group->removeSelectedRows(ui->groups->getCurrentSelectionModel());
}
