#pragma once

// The galleries' one way to take a picture: let a shown window lay itself
// out, draw it over the scheme's window colour and save it as PNG.

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <cstdio>

#include "design/Appearance.h"
#include "design/Theme.h"

namespace corvane::test {

// `scale` 0 takes the screen's (2 under QT_SCALE_FACTOR=2).
inline bool saveWindowPicture(QWidget& window, const QString& path, qreal scale = 0, int settleRounds = 5) {
    window.show();
    for (int i = 0; i < settleRounds; ++i) QCoreApplication::processEvents();
    if (scale <= 0) scale = window.devicePixelRatioF();
    QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Appearance::palette(theme::currentScheme()).color(QPalette::Window));
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace corvane::test
