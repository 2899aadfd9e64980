#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace corvane {

// The app's indeterminate progress spinner: a faint ring with a turning arc.
// It turns only while shown and while animations are on.
class CVSpinner : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal side = 16;          // the widget's square frame
        qreal diameter = 12;      // the ring, measured through the middle of its line
        qreal lineWidth = 2;
        qreal trackOpacity = 0.25;
        int sweepDegrees = 100;   // the turning arc
        int turnMs = 900;         // one full turn
        std::optional<QColor> color;  // the scheme's secondary colour when absent
        bool fixedSize = true;    // false: the frame is only the size hint (it may grow)
    };
    // Next to a status text ("Checking…").
    static Look small();
    // A list or page that is loading.
    static Look large();
    // The busy state of a button, in the button's label colour.
    static Look inButton(qreal side, QColor color);

    explicit CVSpinner(Look look, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    qreal angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Look look_;
    QVariantAnimation* turn_;
    qreal angle_ = 0;
};

}  // namespace corvane
