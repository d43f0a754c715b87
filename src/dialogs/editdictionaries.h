#pragma once
// The dictionary editor: a modal dialog with three tabs, the sources of
// dictionaries (Sources), the dictionary order and inactive list
// (OrderAndProps) and the groups (Groups).
//
// It edits the program's configuration in place and never saves it. Changed
// sources are written, and every dictionary reloaded into the caller's list,
// as soon as they are accepted: on leaving the Sources tab and accepting the
// question, on every rescan, and on OK. Such writes stand even if the dialog
// is then cancelled. The groups, the order and the inactive list are written
// only on OK, all three together, and only when one of them differs from what
// the pages showed when they were built.
//
// The caller drops whatever holds the dictionaries through the runtime groups
// (word finders, the scan popup) before exec, and afterwards reads the two
// flags: either one set means the runtime groups must be rebuilt and the
// configuration saved; sourcesChanged means the dictionaries were reloaded.
//
// GUI thread only.

#include <QDialog>
#include <QNetworkAccessManager>

#include <memory>
#include <vector>

#include "config/config.h"
#include "dialogs/groups.h"
#include "dialogs/orderandprops.h"
#include "dialogs/sources.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"
#include "engine/instances.h"

namespace Ui {
class EditDictionaries;
}

class EditDictionaries : public QDialog {
    Q_OBJECT

public:
    // The references stay the caller's and must outlive the dialog.
    EditDictionaries(QWidget* parent, Config::Class& cfg,
                     std::vector<sptr<Dictionary::Class>>& allDictionaries,
                     Instances::Groups& runtimeGroups, QNetworkAccessManager& networkManager);
    ~EditDictionaries() override;

    // OK: pending source changes are written (with a reload), then the
    // groups, the order and the inactive list when any of them changed.
    void accept() override;

    // Whether any value shown on the Sources page differs from the
    // configuration.
    bool isSourcesChanged() const;

    // Writes the Sources page's lists into the configuration, empties the
    // runtime groups and reloads every dictionary; with rebuildTabs the
    // order and groups pages are built anew, keeping the user's edits.
    void acceptChangedSources(bool rebuildTabs);

    // Read by the caller once exec has returned.
    bool sourcesChanged = false; // source lists written, dictionaries reloaded
    bool groupsChanged = false;  // groups, order and inactive list written

private slots:
    void on_tabs_currentChanged(int index);
    void rescanSources();

private:
    void addOrderAndGroupsTabs();
    void storeGroupsAndOrder(Config::Groups const& groups, Config::Group const& order,
                             Config::Group const& inactive, bool pagesHeldNoDictionaries);

    Config::Class& cfg;
    std::vector<sptr<Dictionary::Class>>& allDictionaries;
    Instances::Groups& runtimeGroups;
    QNetworkAccessManager& networkManager;
    // What the groups, the order and the inactive list were when the pages
    // were built; nothing else of it is read.
    Config::Class baselineConfig;
    std::unique_ptr<Ui::EditDictionaries> ui;
    Sources sources;
    sptr<OrderAndProps> orderAndProps;
    sptr<Groups> groupsPage;
    int previousTabIndex = 0;
};
