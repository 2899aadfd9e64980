#pragma once

#include <QWidget>

#include "overlay/OverlayAnimation.h"

namespace corvane {

// A capsule with a symbol and one line of text, sitting at the bottom centre
// of its panel. It rises into place from 60 points below with a bouncy spring.
class TipPillView : public QWidget {
    Q_OBJECT
public:
    TipPillView(QString icon, QString message, QWidget* parent = nullptr);

    const QString& icon() const { return icon_; }
    const QString& message() const { return message_; }
    double offsetY() const { return offsetY_; }
    // The pill's rectangle at rest (offset 0), in view coordinates.
    QRectF pillRect() const;
    // Where the pill is drawn now (it rises into place), cut to the view.
    QRectF shownPillRect() const;
    // The message as drawn: one line, cut with "…" when too long.
    QString shownMessage() const;

Q_SIGNALS:
    void pillMoved();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QString icon_;
    QString message_;
    double offsetY_ = 60;
    bool appeared_ = false;
    OverlayAnimation rise_;
};

}  // namespace corvane
