#pragma once

#include <QVBoxLayout>
#include <QWidget>

namespace corvane {

class AnimatedValue;

// Hover and press feedback for a row that is not a button: a rounded fill
// behind the content (pressed white 0.14 / black 0.11, hovered white 0.06 /
// black 0.045). The hover flag is the caller's to read (hoveredChanged); the
// pointer stays the arrow. Put the row's content into contentLayout().
class CVRowHoverModifier : public QWidget {
    Q_OBJECT
public:
    explicit CVRowHoverModifier(qreal cornerRadius = 10, QWidget* parent = nullptr);

    QVBoxLayout* contentLayout() const { return layout_; }
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);
    bool isPressed() const { return pressed_; }
    void setPressed(bool pressed);
    bool isHovered() const { return hovered_; }

Q_SIGNALS:
    void hoveredChanged(bool hovered);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);

    QVBoxLayout* layout_;
    qreal cornerRadius_;
    bool pressed_ = false;
    bool hovered_ = false;
    AnimatedValue* hoverAmount_;
    AnimatedValue* pressAmount_;
};

}  // namespace corvane
