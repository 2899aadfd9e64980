/*
 * Grabs a picture of a widget, lays it over the host at the same place and repaints it with
 * falling opacity until it removes itself. The picture is taken up front, so the widget may change
 * or go away during the fade.
 */
#include "design/FadeOutSnapshot.h"

#include <QPainter>
#include <QVariantAnimation>

#include "design/Theme.h"

namespace corvane {

FadeOutSnapshot::FadeOutSnapshot(QPixmap picture, QWidget* host) : QWidget(host), picture_(std::move(picture)) {
    setObjectName(QStringLiteral("fadeOutSnapshot"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

FadeOutSnapshot* FadeOutSnapshot::start(QWidget* leaving, QWidget* host, int ms) {
    if (!theme::animationsEnabled() || !leaving || !host || !leaving->isVisible() || leaving->size().isEmpty())
        return nullptr;
    // mapTo below needs the host to be the widget itself or one of its ancestors.
    if (leaving != host && !host->isAncestorOf(leaving)) return nullptr;
    auto* snapshot = new FadeOutSnapshot(leaving->grab(), host);
    snapshot->setGeometry(QRect(leaving->mapTo(host, QPoint(0, 0)), leaving->size()));
    snapshot->show();
    snapshot->raise();
    // Owned by the snapshot, which the host owns: destroying the host in mid-fade ends both.
    auto* fade = new QVariantAnimation(snapshot);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(ms);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QVariantAnimation::valueChanged, snapshot, [snapshot](const QVariant& value) {
        snapshot->opacity_ = value.toReal();
        snapshot->update();
    });
    connect(fade, &QVariantAnimation::finished, snapshot, [snapshot] {
        // Hidden at once, since deleteLater acts only when control is back in the event loop.
        snapshot->hide();
        snapshot->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
    return snapshot;
}

void FadeOutSnapshot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawPixmap(rect(), picture_);
}

}  // namespace corvane
