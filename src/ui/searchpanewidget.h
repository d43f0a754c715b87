#pragma once
// The content of the main window's search pane: the input line above the
// word list. Its only difference from a plain widget is the size it asks
// for, which keeps the pane narrow beside the articles.

#include <QSize>
#include <QWidget>

class SearchPaneWidget : public QWidget {
    Q_OBJECT

public:
    explicit SearchPaneWidget(QWidget* parent = nullptr)
        : QWidget(parent) {}
    ~SearchPaneWidget() override;

    QSize sizeHint() const override { return {204, 204}; }
};
