#pragma once

#include <QWidget>

#include <functional>

#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane::pages {

// One symbol of the app's icon set drawn like text of `pointSize` and
// `weight`, optionally centred in a fixed frame on a rounded fill.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    SymbolView(const QString& symbol, qreal pointSize, FontWeight weight, ColorRole tint, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    void setTint(ColorRole tint);
    void setPointSize(qreal pointSize);
    qreal pointSize() const { return pointSize_; }
    QColor tint(ColorScheme scheme) const { return tint_(scheme); }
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
    ColorRole tint_;
    int tileSide_ = 0;
    qreal tileRadius_ = 0;
    ColorRole tileFill_;
};

}  // namespace corvane::pages
