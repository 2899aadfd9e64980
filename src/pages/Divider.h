#pragma once

#include <QWidget>

#include <functional>

#include "design/Theme.h"

namespace corvane::pages {

// A hairline between rows or tiles: `thickness` points across, stretched
// along its orientation (or of a fixed length when given), in a colour chosen
// per scheme when painting.
class Divider : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    Divider(Qt::Orientation orientation, ColorRole color, QWidget* parent = nullptr);

    // The desktop's separator colour at `opacity`.
    static ColorRole separator(qreal opacity);
    // White at `darkWhite` in the dark scheme, black at `lightBlack` in the light one.
    static ColorRole neutral(qreal darkWhite, qreal lightBlack);

    void setLength(int length);
    QColor color(ColorScheme scheme) const { return color_(scheme); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    ColorRole color_;
};

}  // namespace corvane::pages
