#pragma once

#include <QWidget>

class QLineEdit;

namespace corvane {

// A plain text field on the sign-in look: 12 points of padding around the
// text, on a rounded fill (white 7 % dark, black 3.5 % light) with a 1-point
// stroke (white or black at 16 %).
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QFont& font, const QString& placeholder, QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return edit_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyColors();

    QLineEdit* edit_;
};

}  // namespace corvane
