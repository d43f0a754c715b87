#pragma once
// The "Dictionaries" page of the dictionary editor: the dictionary order
// (every active dictionary, as "All" and lookups present them) above the
// inactive dictionaries, both edited by drag and drop, and a box describing
// the dictionary last clicked in either list. The editor reads the two lists
// back for the configuration's dictionaryOrder and inactiveDictionaries.
//
// GUI thread only. The list of all dictionaries must outlive the page.

#include <QModelIndex>
#include <QWidget>

#include <memory>

#include "config/config.h"
#include "dialogs/groups_widgets.h"

namespace Ui {
class OrderAndProps;
}

class OrderAndProps : public QWidget {
    Q_OBJECT

public:
    // Stored references that match no loaded dictionary are left out; a
    // loaded dictionary named by neither list is appended to the order.
    OrderAndProps(QWidget* parent, Config::Group const& order, Config::Group const& inactive,
                  DictionaryList const& allDictionaries);
    ~OrderAndProps() override;

    // Id 0, no name or icon, one reference (id, current name) per row.
    Config::Group getCurrentDictionaryOrder() const;
    Config::Group getCurrentInactiveDictionaries() const;

private slots:
    void on_dictionaryOrder_clicked(QModelIndex const& index);
    void on_inactiveDictionaries_clicked(QModelIndex const& index);

private:
    void describeDictionary(DictListWidget* list, QModelIndex const& index);
    void disableDictionaryDescription();

    std::unique_ptr<Ui::OrderAndProps> ui;
};
