#pragma once

#include <QWidget>

#include <functional>

#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane {

// One of the app's symbols drawn at the size of text of `pointSize` in a
// given weight, tinted per colour scheme, centred in the widget.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    SymbolView(const QString& symbolName, qreal pointSize, FontWeight weight, QWidget* parent = nullptr);

    QString symbolName() const { return symbol_; }
    void setSymbolName(const QString& name);
    void setWeight(FontWeight weight);
    FontWeight weight() const { return weight_; }
    void setColorRole(ColorRole role);
    QColor color(ColorScheme scheme) const { return role_(scheme); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal pointSize_;
    FontWeight weight_;
    ColorRole role_;
};

}  // namespace corvane
