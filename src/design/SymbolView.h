#pragma once

#include <QWidget>

#include <functional>

#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane {

// One symbol of the app's icon set drawn at the size it takes next to text of
// `pointSize` in `weight`, in a colour chosen per scheme when painting,
// centred in the widget. Optionally it sits in a fixed square frame on a
// rounded fill (a tile). It lets mouse events through to what holds it.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    SymbolView(const QString& symbolName, qreal pointSize, FontWeight weight, ColorRole role,
               QWidget* parent = nullptr);

    QString symbolName() const { return symbol_; }
    void setSymbolName(const QString& symbolName);
    FontWeight weight() const { return weight_; }
    void setWeight(FontWeight weight);
    qreal pointSize() const { return pointSize_; }
    void setPointSize(qreal pointSize);
    void setColorRole(ColorRole role);
    QColor color(ColorScheme scheme) const { return role_(scheme); }
    // A `side` by `side` frame with a rounded fill of `radius` behind the symbol.
    void setTile(int side, qreal radius, ColorRole fill);
    void setTileFill(ColorRole fill);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal pointSize_;
    FontWeight weight_;
    ColorRole role_;
    int tileSide_ = 0;
    qreal tileRadius_ = 0;
    ColorRole tileFill_;
};

}  // namespace corvane
