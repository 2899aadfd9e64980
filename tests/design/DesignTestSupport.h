/*
 * Draws widgets into images without showing a window, and computes the colours their pixels should
 * have. A test usually holds a SchemeScope, sends hover events, takes a picture with renderOver
 * and compares a pixel with near against the result of over. The default background of renderOver
 * and over is the same grey, so a caller that changes one has to change the other. SchemeScope
 * works on application-wide state.
 */
#pragma once

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

#include "design/Appearance.h"
#include "design/Theme.h"

namespace corvane::test {

// Draws `widget` (and its children) over an opaque background, as a window would.
inline QImage renderOver(QWidget* widget, const QColor& background = QColor(128, 128, 128)) {
    widget->ensurePolished();
    // A widget that was never shown may still have a pending layout, so its children are placed
    // before drawing.
    if (auto* layout = widget->layout()) layout->activate();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    // Leaving out DrawWindowBackground keeps the widget's own window background from covering the
    // fill above.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `color` drawn over `background` (source-over).
inline QColor over(const QColor& color, const QColor& background = QColor(128, 128, 128)) {
    const qreal a = color.alphaF();
    auto ch = [&](qreal c, qreal b) { return qRound((c * a + b * (1 - a)) * 255); };
    return QColor(ch(color.redF(), background.redF()), ch(color.greenF(), background.greenF()),
                  ch(color.blueF(), background.blueF()));
}

// Compares red, green and blue separately and ignores alpha. The default tolerance of 2 absorbs
// 8-bit rounding in blending; 0 asks for an exact match.
inline ::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2) {
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << actual.name().toStdString() << " expected "
                                         << expected.name().toStdString();
}

// Delivers the event directly and synchronously; the real pointer does not move.
inline void hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), widget->mapToGlobal(QPointF(1, 1)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Fixes the scheme and turns animations off for one test.
class SchemeScope {
public:
    explicit SchemeScope(ColorScheme scheme) {
        theme::setAnimationsEnabled(false);
        Appearance::instance().setForcedScheme(scheme);
    }
    ~SchemeScope() {
        // Clears the forced scheme instead of restoring an earlier one, so scopes must not be
        // nested.
        Appearance::instance().setForcedScheme(std::nullopt);
        theme::setAnimationsEnabled(true);
    }
};

inline const char* name(ColorScheme scheme) { return scheme == ColorScheme::Dark ? "dark" : "light"; }

}  // namespace corvane::test
