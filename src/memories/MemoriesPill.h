/*
 * A text label with fixed padding that never trades width for height, so layouts take its size
 * from the hint alone.
 */
#pragma once

#include <functional>

#include "design/CVText.h"

namespace corvane {

// A short text on a capsule ("3/10 active", "Personal").
class MemoriesPill : public CVText {
    Q_OBJECT
public:
    using Fill = std::function<QColor(ColorScheme)>;

    MemoriesPill(const QString& text, const QFont& font, Fill fill, const QMargins& padding, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Called at each paint with the current scheme, so it must not be empty.
    Fill fill_;
    QMargins padding_;
};

}  // namespace corvane
