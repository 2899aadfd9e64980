#pragma once

#include <QObject>

class QVariantAnimation;

namespace corvane {

// A number between 0 and 1 that eases to its target; the owner repaints on
// changed(). With animations off it jumps.
class AnimatedValue : public QObject {
    Q_OBJECT
public:
    explicit AnimatedValue(QObject* parent, qreal initial = 0);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    // Eases to `target` over `durationMs` with `curve` (ease-out when empty).
    void animateTo(qreal target, int durationMs);
    void jumpTo(qreal target);

Q_SIGNALS:
    void changed();

private:
    qreal value_;
    qreal target_;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace corvane
