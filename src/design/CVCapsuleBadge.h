#pragma once

#include <QFont>
#include <QMarginsF>
#include <QWidget>

#include "design/Theme.h"

namespace corvane {

// What the chips and badges share: an optional symbol and a text in a row,
// padded, on a filled (and maybe stroked) capsule. Each badge supplies its look.
class CVCapsuleBadge : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString symbol;  // macOS symbol name, empty for none
        QFont symbolFont;
        QString text;
        QFont textFont;
        QColor foreground;
        qreal spacing = 0;
        QMarginsF padding;
        QColor fill;
        QColor border = QColor(0, 0, 0, 0);  // transparent for none
        qreal borderWidth = 1;
    };

    virtual Look look(ColorScheme scheme) const = 0;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    explicit CVCapsuleBadge(QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
