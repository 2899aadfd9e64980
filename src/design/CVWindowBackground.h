#pragma once

#include <QWidget>

#include "design/Theme.h"

namespace corvane {

// The bottom layer of a window's content: the under-window material with the
// app's tint over it, filling the whole widget. Put the window's content inside.
class CVWindowBackground : public QWidget {
    Q_OBJECT
public:
    explicit CVWindowBackground(QWidget* parent = nullptr);

    // Dark: rgb(13, 15, 20) at 0.62; light: rgb(244, 246, 249) at 0.55.
    static QColor tint(ColorScheme scheme);
    static void paint(QPainter& painter, const QRectF& rect, const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
