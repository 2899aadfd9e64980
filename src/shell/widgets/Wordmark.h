#pragma once

#include <QWidget>

namespace corvane {

// The app's name in the serif display face, drawn 2.5 points below its
// layout place (the offset does not change its size).
class Wordmark : public QWidget {
    Q_OBJECT
public:
    explicit Wordmark(qreal size, QWidget* parent = nullptr);

    static QString text();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
