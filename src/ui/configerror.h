#pragma once
// How the program tells its user that the configuration could not be
// loaded or saved.

#include "config/config.h"

class QWidget;

// One line on the error output and a critical message box titled "Lexmora"
// with the error's text; the caller then goes on or ends in order.
void reportConfigError(QWidget* parent, Config::exError const&);
