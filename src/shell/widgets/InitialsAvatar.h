#pragma once

#include <QWidget>

namespace corvane {

// A circle filled with the accent colour's gradient, with initials in white
// in the brand font at its centre.
class InitialsAvatar : public QWidget {
    Q_OBJECT
public:
    InitialsAvatar(int diameter, qreal fontSize, QWidget* parent = nullptr);

    QString initials() const { return initials_; }
    void setInitials(const QString& initials);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString initials_;
    qreal fontSize_;
};

}  // namespace corvane
