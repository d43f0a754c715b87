#include "ui/configerror.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>

void reportConfigError(QWidget* parent, Config::exError const& error) {
    std::fprintf(stderr, "Lexmora: %s\n", error.what());
    QMessageBox::critical(parent, QCoreApplication::translate("MainWindow", "Lexmora"),
                          QString::fromUtf8(error.what()));
}
