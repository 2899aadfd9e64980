#include "design/CVLogoMark.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

#include "design/DesignResources.h"

namespace corvane {

CVLogoMark::CVLogoMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CVLogoMark::setLogoSize(qreal size) {
    size_ = size;
    updateGeometry();
    update();
}

QSize CVLogoMark::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

void CVLogoMark::paint(QPainter& painter, const QRectF& rect) {
    initDesignResources();
    static QSvgRenderer renderer(QStringLiteral(":/images/AppLogoTile.svg"));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, rect);
    painter.restore();
}

QIcon CVLogoMark::applicationIcon() {
    initDesignResources();
    QIcon icon;
    // Rendered per size: window managers pick the nearest of these.
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(painter, QRectF(0, 0, side, side));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void CVLogoMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal side = std::min<qreal>(size_, std::min(width(), height()));
    paint(painter, QRectF((width() - side) / 2.0, (height() - side) / 2.0, side, side));
}

}  // namespace corvane
