#pragma once

#include <QGraphicsEffect>

namespace corvane {

// Draws a widget scaled about its centre and faded: the slab's entry and exit
// (hidden at scale 0.96) and the stage content's transition (hidden at 0.98).
// Presentation 0 is hidden (opacity 0, the hidden scale), 1 is shown.
class ScaleFadeEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ScaleFadeEffect(double hiddenScale, QObject* parent = nullptr);

    // 0 hidden .. 1 shown (a spring may overshoot a little).
    void setPresentation(double value);
    double presentation() const { return presentation_; }
    double scale() const { return scale_; }
    double opacity() const { return opacity_; }

protected:
    void draw(QPainter* painter) override;

private:
    double hiddenScale_;
    double presentation_ = 0;
    double scale_;
    double opacity_ = 0;
};

}  // namespace corvane
