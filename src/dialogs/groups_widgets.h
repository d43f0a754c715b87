#pragma once
// The lists of dictionaries of the dictionary editor and the group tabs built
// on them.
//
// A DictListWidget shows one ordered list of loaded dictionaries (the
// dictionary order, the inactive list, the dictionaries available for
// grouping, the dictionaries of one group). Dragging inside a list reorders
// it; dragging from one list to another moves dictionaries, and the receiving
// list drops duplicates. A drag carries dictionary ids, which the receiving
// list resolves against the master list of all loaded dictionaries. A list
// made a read-only source copies what is dragged out of it and adds nothing
// dropped onto it.
//
// DictGroupsWidget shows the stored groups as movable tabs, one
// DictGroupWidget (the group's list and its flag icon) per group, and turns
// them back into Config::Groups.
//
// GUI thread only. The lists hold shared pointers to the dictionaries; the
// master list must outlive every list that was populated with it.

#include <QAbstractListModel>
#include <QListView>
#include <QTabWidget>
#include <QWidget>

#include <memory>
#include <vector>

#include "config/config.h"
#include "dictionary/dictionary.h"
#include "dictionary/sptr.h"

class QItemSelectionModel;

namespace Ui {
class DictGroupWidget;
}

using DictionaryList = std::vector<sptr<Dictionary::Class>>;

class DictListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit DictListModel(QObject* parent);

    // The rows become `list`; dropped ids are resolved against masterList,
    // which must outlive the model or its next populate.
    void populate(DictionaryList const& list, DictionaryList const& masterList);
    DictionaryList const& getCurrentDictionaries() const { return listedDictionaries; }

    // One-way: from now on rows are never inserted, removed or changed.
    void setAsSource();

    // Erases exactly the rows selected in this list.
    void removeSelectedRows(QItemSelectionModel* selection);
    // Appends, in master-list order, the dictionaries selected in another
    // list that this one does not hold yet.
    void addSelectedUniqueFromModel(QItemSelectionModel* selection);
    // Keeps the first row of every dictionary, counted from the top.
    void filterDuplicates();

    int rowCount(QModelIndex const& parent = {}) const override;
    // Display: the name; decoration: the icon; edit: the id; tooltip: an
    // HTML summary (name, languages, entries, first file).
    QVariant data(QModelIndex const& index, int role) const override;
    // The edit role takes a dictionary id and fills the row with that
    // dictionary; display and decoration are accepted and ignored.
    bool setData(QModelIndex const& index, QVariant const& value, int role) override;
    Qt::DropActions supportedDropActions() const override;
    bool insertRows(int row, int count, QModelIndex const& parent = {}) override;
    bool removeRows(int row, int count, QModelIndex const& parent = {}) override;
    Qt::ItemFlags flags(QModelIndex const& index) const override;
    // A drop inserts a row per dragged dictionary; rows whose id matches no
    // loaded dictionary are taken out again at once. A read-only source
    // accepts the move and adds nothing.
    bool dropMimeData(QMimeData const* data, Qt::DropAction action, int row, int column,
                      QModelIndex const& parent) override;

private:
    QString toolTipFor(Dictionary::Class& dictionary) const;
    void removeUnresolvedRows();

    bool readOnlySource = false;
    // A row is null only between the insertion of a dropped row and the
    // resolution of its id.
    DictionaryList listedDictionaries;
    DictionaryList const* allDictionaries = nullptr;
};

class DictListWidget : public QListView {
    Q_OBJECT

public:
    explicit DictListWidget(QWidget* parent);
    ~DictListWidget() override;

    void populate(DictionaryList const& list, DictionaryList const& masterList) {
        model.populate(list, masterList);
    }
    DictionaryList const& getCurrentDictionaries() const { return model.getCurrentDictionaries(); }

    // Hides the drop indicator and makes the list a read-only source.
    void setAsSource();

    DictListModel* getModel() { return &model; }

protected:
    void dropEvent(QDropEvent* event) override;
    // The first inserted row becomes current; the selection stays.
    void rowsInserted(QModelIndex const& parent, int start, int end) override;
    // A current row about to go passes to the row above it.
    void rowsAboutToBeRemoved(QModelIndex const& parent, int start, int end) override;

private:
    DictListModel model;
};

// One group's page: its list of dictionaries and its icon.
class DictGroupWidget : public QWidget {
    Q_OBJECT

public:
    DictGroupWidget(QWidget* parent, DictionaryList const& allDictionaries,
                    Config::Group const& group);
    ~DictGroupWidget() override;

    // The group's id, icon and dictionaries; the name is left empty for the
    // tab widget to fill in.
    Config::Group makeGroup() const;

    DictListWidget* getList();

private:
    std::unique_ptr<Ui::DictGroupWidget> ui;
    unsigned groupId;
};

// The groups as tabs. Tab texts hold the names with every "&" doubled, so
// that an ampersand shows as itself.
class DictGroupsWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit DictGroupsWidget(QWidget* parent);

    // One tab per group, in order, replacing every tab; the next id is the
    // stored one.
    void populate(Config::Groups const& groups, DictionaryList const& allDictionaries);

    // Every tab's group in the order the tabs show, with the next id.
    Config::Groups makeGroups() const;

    // A new empty group with the next id, right after the current tab, made
    // current. Ignored before populate.
    void addNewGroup(QString const& name);
    void renameCurrentGroup(QString const& name);
    void removeCurrentGroup();
    void removeAllGroups();

    // A null string when there are no tabs.
    QString getCurrentGroupName() const;
    // The current tab's list model and its selection; null without tabs.
    DictListModel* getCurrentModel() const;
    QItemSelectionModel* getCurrentSelectionModel() const;

private:
    DictGroupWidget* groupAt(int index) const;

    unsigned nextId = 1;
    DictionaryList const* allDictionaries = nullptr;
};
