#pragma once

#include <QWidget>

namespace corvane {

// A 1-point line in the divider colour (white 8 % dark, black 7 % light).
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
