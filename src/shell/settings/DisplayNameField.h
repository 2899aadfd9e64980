#pragma once

#include <QLineEdit>

namespace corvane {

class AnimatedValue;

// The settings popup's name field: a borderless single line on a rounded
// fill, outlined in the accent colour while it has the focus (the outline
// eases over 0.15 s).
class DisplayNameField : public QLineEdit {
    Q_OBJECT
public:
    explicit DisplayNameField(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    AnimatedValue* focusAmount_;
};

}  // namespace corvane
