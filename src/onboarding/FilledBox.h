#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

#include "design/CVText.h"

class QBoxLayout;

namespace corvane {

// A container on a rounded (continuous corners) or capsule fill, with an
// optional 1-point outline; colours are chosen per scheme when painting.
// Its content goes into contentLayout(), inset by `padding`.
class FilledBox : public QWidget {
    Q_OBJECT
public:
    // A radius of at least half the height gives a capsule.
    FilledBox(qreal radius, CVText::ColorRole fill, const QMargins& padding, Qt::Orientation direction,
              int spacing, QWidget* parent = nullptr);

    QBoxLayout* contentLayout() const;
    void setStroke(std::optional<CVText::ColorRole> stroke);
    void setFill(CVText::ColorRole fill);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    CVText::ColorRole fill_;
    std::optional<CVText::ColorRole> stroke_;
};

}  // namespace corvane
