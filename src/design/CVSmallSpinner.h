#pragma once

#include <QWidget>

class QVariantAnimation;

namespace corvane {

// The small indeterminate progress spinner that sits next to a status text
// ("Checking…", "Loading memories..."): a turning arc in the secondary colour,
// 16 by 16. It turns only while shown and while animations are on.
class CVSmallSpinner : public QWidget {
    Q_OBJECT
public:
    explicit CVSmallSpinner(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* turn_;
    qreal angle_ = 0;
};

}  // namespace corvane
