#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace corvane {

// A small indeterminate spinner (the busy state of a button): a turning arc
// in `color`, `side` points square. Turns only while shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(qreal side, QColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* turn_;
    qreal side_;
    QColor color_;
    qreal angle_ = 0;
};

}  // namespace corvane
