#pragma once
// How the program tells its user that the configuration could not be
// loaded or saved.

#include "config/config.h"

#include <QString>

class QWidget;

// The error's text in the interface language; for the errors of the
// configuration file itself it names the file's full path, and for a file
// that does not parse it says how to start afresh.
QString configErrorText(Config::exError const&);

// One line on the error output (in English, with the file's path where the
// text names it) and a critical message box titled "Lexmora" with
// configErrorText as selectable plain text; the caller then goes on or ends
// in order.
void reportConfigError(QWidget* parent, Config::exError const&);
