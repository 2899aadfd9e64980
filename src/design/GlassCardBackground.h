#pragma once

#include <QPainterPath>
#include <QWidget>

namespace corvane {

// A widget that paints the glass card background behind its content: a rounded
// rectangle of `cornerRadius`, or a capsule.
class GlassCardBackground : public QWidget {
    Q_OBJECT
public:
    enum class Shape { RoundedRectangle, Capsule };
    explicit GlassCardBackground(Shape shape = Shape::RoundedRectangle, qreal cornerRadius = 16, QWidget* parent = nullptr);

    QPainterPath shapePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    qreal cornerRadius_;
};

}  // namespace corvane
