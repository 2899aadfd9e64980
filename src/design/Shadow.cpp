/*
 * Draws a drop shadow in two stages: the shape is rendered in black at device resolution and its
 * alpha is blurred, then a copy of that mask is tinted and drawn at the offset. The blurred mask
 * lives in a static cache shared by all Shadow values, so a repeated paint skips the blur. The
 * blur counts in device pixels, while the public methods take logical units.
 */
#include "design/Shadow.h"

#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {
namespace {

// One pass of a box blur over the alpha channel, along rows or columns.
void boxBlurAlpha(QImage& image, int radius, bool horizontal) {
    if (radius <= 0) return;
    const int w = image.width(), h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    // Results are written back in place, so the sum has to read from a copy of the line's alpha as
    // it was before the blur.
    std::vector<int> src(length);
    const int window = radius * 2 + 1;
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb& {
            const int x = horizontal ? i : line, y = horizontal ? line : i;
            return reinterpret_cast<QRgb*>(image.scanLine(y))[x];
        };
        for (int i = 0; i < length; ++i) src[i] = qAlpha(pixel(i));
        int sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += (i >= 0 && i < length) ? src[i] : 0;
        // The sum slides: one value leaves and one enters per pixel, so the cost per pixel does
        // not grow with the radius. Positions past the ends count as 0 but the divisor stays the
        // full window, which makes a line fade towards its ends.
        for (int i = 0; i < length; ++i) {
            const int a = sum / window;
            pixel(i) = qRgba(0, 0, 0, a);
            const int out = i - radius, in = i + radius + 1;
            if (out >= 0) sum -= src[out];
            if (in < length) sum += src[in];
        }
    }
}

size_t shapeKey(const QPainterPath& shape) {
    size_t seed = 0;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const auto e = shape.elementAt(i);
        seed = qHashMulti(seed, qRound(e.x * 16), qRound(e.y * 16), int(e.type));
    }
    return seed;
}

}  // namespace

QMarginsF Shadow::extent() const {
    // Blur 10 with offset (0, 4) gives left 10, top 6, right 10 and bottom 14.
    const qreal r = blurRadius;
    return QMarginsF(std::max(0.0, r - offset.x()), std::max(0.0, r - offset.y()), std::max(0.0, r + offset.x()),
                     std::max(0.0, r + offset.y()));
}

void Shadow::paint(QPainter& painter, const QPainterPath& shape) const {
    if (shape.isEmpty() || color.alpha() == 0) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = shape.boundingRect().adjusted(-blurRadius, -blurRadius, blurRadius, blurRadius);
    const QSize size(static_cast<int>(std::ceil(bounds.width() * dpr)), static_cast<int>(std::ceil(bounds.height() * dpr)));
    if (size.isEmpty()) return;

    // Cached per shape size: panels repaint often with the same geometry.
    static QHash<QString, QImage> cache;
    // Colour and offset stay out of the key because they are applied after the lookup. shapeKey
    // hashes absolute coordinates, so a moved shape gets its own mask.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(blurRadius)
                            .arg(dpr)
                            .arg(shapeKey(shape));
    QImage mask;
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        mask = *it;
    } else {
        mask = QImage(size, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(dpr, dpr);
            p.translate(-bounds.topLeft());
            p.fillPath(shape, Qt::black);
        }
        // Three box passes approximate a Gaussian whose sigma is half the radius.
        const int box = std::max(0, static_cast<int>(std::round(blurRadius * dpr / 2.0 * 0.87)));
        // For blur 20 at ratio 1, box is round(8.7) = 9, a window of 19 pixels per pass.
        for (int i = 0; i < 3; ++i) {
            boxBlurAlpha(mask, box, true);
            boxBlurAlpha(mask, box, false);
        }
        if (cache.size() > 64) cache.clear();
        cache.insert(key, mask);
    }
    // The conversion yields a separate image, so tinting leaves the cached mask black and reusable
    // for other colours.
    QImage tinted = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&tinted);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), color);
    }
    tinted.setDevicePixelRatio(dpr);
    painter.drawImage(bounds.topLeft() + offset, tinted);
}

}  // namespace corvane
