#pragma once

#include <QAbstractButton>

namespace corvane {

class AnimatedValue;

// The app's on/off switch: a 38 by 23 capsule, accent-filled when on and a
// faint secondary fill when off, with a white 20-point knob at the trailing end
// when on and the leading end when off. A click anywhere on the capsule flips
// it (toggled(bool)); the knob slides and the fill cross-fades together.
class CVToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit CVToggle(QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }

    static constexpr QSize capsuleSize() { return {38, 23}; }
    // The capsule and the knob inside a widget of `size`, for `progress`
    // between off (0) and on (1).
    static QRectF capsuleRect(const QSize& size);
    static QRectF knobRect(const QSize& size, qreal progress);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    AnimatedValue* progress_;
};

}  // namespace corvane
