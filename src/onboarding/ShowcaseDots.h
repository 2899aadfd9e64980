#pragma once

#include <QWidget>

class QVariantAnimation;

namespace corvane {

// The page dots: one capsule per slide, the current one wide and accent.
class ShowcaseDots : public QWidget {
    Q_OBJECT
public:
    explicit ShowcaseDots(int count, QWidget* parent = nullptr);
    int current() const { return current_; }
    void setCurrent(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
    int current_ = 0;
    int previous_ = 0;
    qreal progress_ = 1.0;  // of the move from previous_ to current_
    QVariantAnimation* move_;
};

}  // namespace corvane
