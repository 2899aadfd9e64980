#pragma once

#include <QGraphicsEffect>

namespace corvane {

// Draws the slab scaled about its centre and faded: the entry and exit
// animation's look (scale 0.96 and opacity 0 when hidden, 1 and 1 when shown).
class SlabEntryEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit SlabEntryEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}

    // 0 hidden .. 1 shown (a spring may overshoot a little).
    void setPresentation(double value);
    double scale() const { return scale_; }
    double opacity() const { return opacity_; }

protected:
    void draw(QPainter* painter) override;

private:
    double scale_ = 0.96;
    double opacity_ = 0;
};

}  // namespace corvane
