#pragma once

#include <QScrollArea>

class QVBoxLayout;

namespace corvane::pages {

// The frame of a main-window page: a vertical scroll view holding one
// leading-aligned column at most 1000 points wide, padded 28 left and right,
// 22 at the top and 32 at the bottom. Pages put their parts into column().
class PageColumn : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int maxColumnWidth = 1000;

    explicit PageColumn(int spacing, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return column_; }
    QWidget* columnWidget() const { return columnWidget_; }

private:
    QWidget* columnWidget_;
    QVBoxLayout* column_;
};

}  // namespace corvane::pages
