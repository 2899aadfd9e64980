#pragma once

#include <QWidget>

#include "design/BrandFont.h"
#include "design/CVText.h"

namespace corvane {

// One symbol drawn at the size it takes next to text of `pointSize`, in a
// colour chosen per scheme when painting. A fixed frame centres it in a box.
class StepSymbol : public QWidget {
    Q_OBJECT
public:
    StepSymbol(const QString& symbolName, qreal pointSize, FontWeight weight, CVText::ColorRole role,
               QWidget* parent = nullptr);

    QString symbolName() const { return symbol_; }
    void setSymbolName(const QString& symbolName);
    void setColorRole(CVText::ColorRole role);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    qreal pointSize_;
    FontWeight weight_;
    CVText::ColorRole role_;
};

}  // namespace corvane
