#include "engine/initializing.h"

#include <QIcon>

#include "engine/resources.h"
#include "ui_initializing.h"

Initializing::Initializing(QWidget* parent, bool showInitially)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Initializing>()) {
    ui->setupUi(this);
    // A title bar and a minimise button, but no close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::CustomizeWindowHint);
    registerEngineResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/programicon.png")));
    // A dictionary's name comes from its file: it shows as it is, never as
    // markup.
    ui->dictionary->setTextFormat(Qt::PlainText);

    if (showInitially) {
        ui->operation->setText(tr("Please wait..."));
        ui->dictionary->hide();
        ui->progressBar->hide();
        show();
    }
}

Initializing::~Initializing() = default;

void Initializing::indexing(QString const& dictionaryName) {
    ui->operation->setText(tr("Please wait while indexing dictionary"));
    ui->dictionary->setText(dictionaryName);
    ui->dictionary->show();
    ui->progressBar->show();
    show();
}

void Initializing::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void Initializing::reject() {}
