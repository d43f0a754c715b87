/*
 * Holds the destructor's definition, which adds nothing to the base widget's.
 */
#include "ui/searchpanewidget.h"

SearchPaneWidget::~SearchPaneWidget() = default;
