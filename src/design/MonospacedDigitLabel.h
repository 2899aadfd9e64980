#pragma once

#include <QLabel>

namespace corvane {

// A one-line plain-text label whose digits all take the width of the widest
// digit of its font (tabular figures), so a changing number does not make
// the text around it move. Other characters keep their own widths.
class MonospacedDigitLabel : public QLabel {
    Q_OBJECT
public:
    explicit MonospacedDigitLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The width of `text` in `font` with every digit in a cell of equal width.
    static qreal textWidth(const QString& text, const QFont& font);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace corvane
