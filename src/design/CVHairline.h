#pragma once

#include <QWidget>

#include "design/Theme.h"

namespace corvane {

// A 1-point separator across its width: white at 8 % in the dark scheme,
// black at 7 % in the light one, optionally starting `leadingInset` in from
// the leading edge (list dividers).
class CVHairline : public QWidget {
    Q_OBJECT
public:
    explicit CVHairline(qreal leadingInset = 0, QWidget* parent = nullptr);

    static QColor color(ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal inset_;
};

}  // namespace corvane
