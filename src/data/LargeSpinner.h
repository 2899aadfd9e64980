#pragma once

#include <QWidget>

class QVariantAnimation;

namespace corvane {

// An indeterminate spinner: a turning arc in the secondary colour.
class LargeSpinner : public QWidget {
    Q_OBJECT
public:
    explicit LargeSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* turn_;
    qreal angle_ = 0;
};

}  // namespace corvane
