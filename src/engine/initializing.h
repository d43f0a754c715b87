#pragma once
// The small modal dialog shown while the dictionaries load: "Please wait..."
// from the start when asked, else only once a dictionary is being indexed,
// naming it. The user cannot close it; it goes when the load is over.
// GUI thread only.

#include <QCloseEvent>
#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class Initializing;
}

class Initializing : public QDialog {
    Q_OBJECT

public:
    // Shown at once, saying "Please wait...", when showInitially is set;
    // otherwise hidden until the first indexing().
    Initializing(QWidget* parent, bool showInitially);
    ~Initializing() override;

public slots:
    // Names the dictionary being indexed and shows the dialog.
    void indexing(QString const& dictionaryName);

protected:
    void closeEvent(QCloseEvent*) override;

private:
    // Escape does not close the dialog.
    void reject() override;

    std::unique_ptr<Ui::Initializing> ui;
};
