#pragma once

// Contrast of a text against what is drawn behind it, as people with low
// vision need it: relative luminance and the ratio between two colours
// (4.5:1 for body text, 3:1 for large text).

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace corvane::test {

inline double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` laid over the opaque `below`.
inline QColor over(const QColor& top, const QColor& below) {
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

// The colour most of the pixels in `r` have (`edgeOnly`: only those along
// its edge): what a text inside sits on.
inline QColor commonColour(const QImage& image, const QRect& r, bool edgeOnly) {
    QHash<QRgb, int> counts;
    const QRect area = r.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!edgeOnly || y == area.top() || y == area.bottom() || x == area.left() || x == area.right())
                ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) best = it.key(), most = it.value();
    return QColor(best);
}

// The text's own colour as drawn in `r`, over the colour most of `r` has:
// the pixel that stands out most from that background (a glyph's stem is
// drawn in the full colour), with the ratio between the two.
inline double inkContrast(const QImage& image, const QRect& r, QColor* background = nullptr) {
    const QColor behind = commonColour(image, r, false);
    const QRect area = r.intersected(image.rect());
    double best = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(QColor(image.pixel(x, y) | 0xff000000u), behind));
    if (background) *background = behind;
    return best;
}

}  // namespace corvane::test
