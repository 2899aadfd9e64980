#pragma once

// The screen as a compositor draws it, for tests run inside a desktop
// (scripts/desktop-session.sh): a busy page to put a window over, pictures of
// the screen once the compositor has drawn them, and the pixels that differ
// outside what a window draws. Pictures are in device pixels.

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "DesktopPixels.h"
#include "QtTestSupport.h"
#include "design/FloatingWindowTraits.h"

namespace corvane::test {

inline QColor pageColour(bool dark) { return dark ? QColor(24, 26, 30) : QColor(250, 250, 247); }

inline const char* look(bool dark) { return dark ? "dark" : "light"; }

inline qreal screenRatio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

// A page full of dark-on-light (or light-on-dark) text lines and bars: any
// of it showing through a fill, or a shadow laid over it, changes pixels.
// Undecorated over the whole free area and focused, it is also what openbox
// takes for a full-screen window, which it keeps above other windows.
class BusyPage : public QWidget {
public:
    explicit BusyPage(bool dark) : dark_(dark) {
        setWindowTitle(QStringLiteral("page"));
        setWindowFlag(Qt::FramelessWindowHint);
        setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    }

    bool dark() const { return dark_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), pageColour(dark_));
        const QColor ink = dark_ ? QColor(226, 228, 232) : QColor(20, 22, 26);
        p.setPen(ink);
        QFont font = p.font();
        font.setPixelSize(13);
        p.setFont(font);
        for (int y = 16, row = 0; y < height(); y += 18, ++row) {
            if (row % 7 == 3) {
                p.fillRect(QRect(0, y - 12, width(), 6), dark_ ? QColor(90, 140, 220) : QColor(200, 60, 40));
                continue;
            }
            p.drawText(QPoint(8 + (row % 5) * 3, y),
                       QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789 — ").repeated(12));
        }
    }

private:
    bool dark_;
};

// The screen around a window's `frame` that is compared with and without it:
// room for a compositor's shadow all around, on the page only, and clear of
// a band along the screen's edges, where the desktop's own panels sit: a
// panel changes its look as windows come near it or take the keyboard, and
// casts a shadow onto what is beside it (Plasma's 40 px panel, seen to darken
// its top rows and to cast 8 rows of shadow onto the page while a window of
// ours was up), which no window of ours draws.
inline QRect aroundWindow(const QRect& frame, const BusyPage& page) {
    constexpr int panelBand = 64;
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return frame.adjusted(-40, -40, 40, 40) & page.geometry() &
           screen.adjusted(panelBand, panelBand, -panelBand, -panelBand);
}

// Where a picture named `name` goes: $QUILLORY_GALLERY_DIR/<desktop>-<name>.png,
// nothing when the variable is not set.
inline QString galleryPath(const QString& name) {
    const QString dir = qEnvironmentVariable("QUILLORY_GALLERY_DIR");
    if (dir.isEmpty()) return {};
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + qEnvironmentVariable("QUILLORY_DESKTOP", QStringLiteral("desktop")) + QLatin1Char('-') +
           name + QStringLiteral(".png");
}

// Pixels of `after` that differ from `before` outside `drawn` (all in the
// grabbed area's coordinates), with the first few named.
struct Difference {
    int count = 0;
    QString where;
};
inline Difference differenceOutside(const QImage& before, const QImage& after, const QRegion& drawn) {
    Difference d;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (drawn.contains(QPoint(x, y))) continue;
            if (sameColour(before.pixelColor(x, y), after.pixelColor(x, y), 3)) continue;
            if (++d.count <= 4)
                d.where += QStringLiteral(" (%1,%2) %3->%4")
                               .arg(x)
                               .arg(y)
                               .arg(before.pixelColor(x, y).name(), after.pixelColor(x, y).name());
        }
    }
    return d;
}

// The device pixels `path` (logical pixels) and its antialiased edge touch.
inline QRegion touched(const QPainterPath& path) {
    QPainterPathStroker edge;
    edge.setWidth(3);
    return FloatingWindowTraits::deviceRegion(path.united(edge.createStroke(path)), screenRatio(), true);
}

// Shows the page and waits until the compositor has drawn it.
inline ::testing::AssertionResult showPage(BusyPage& page) {
    page.show();
    if (!QTest::qWaitForWindowExposed(&page)) return ::testing::AssertionFailure() << "the page did not show";
    // Above the first line of text.
    const QPoint probe = page.mapToGlobal(QPoint(page.width() / 2, 1));
    if (!waitUntil([&] { return sameColour(screenPixel(probe), pageColour(page.dark())); }))
        return ::testing::AssertionFailure() << "the page is not on the screen";
    return ::testing::AssertionSuccess();
}

// The screen in `area` once it stops changing (an entry, a fade), looked at
// `rounds` times at most.
inline QImage settledScreen(const QRect& area, int rounds = 60) {
    QImage last = grabScreen(area);
    for (int i = 0; i < rounds; ++i) {
        QTest::qWait(50);
        QImage now = grabScreen(area);
        if (now == last) return now;
        last = now;
    }
    return last;
}

// `area` of `screen`, a picture of the whole screen.
inline QImage partOfScreen(const QImage& screen, const QRect& area) {
    const qreal ratio = screenRatio();
    return screen.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
}

// Waits until `area` of the screen is no longer as it was in `before` (the
// whole screen): the compositor draws a window when it gets to it, not when
// the window is exposed, and on a busy machine that can take seconds.
inline bool waitUntilDrawn(const QImage& before, const QRect& area) {
    const QImage pageOnly = partOfScreen(before, area);
    return waitUntil([&] { return grabScreen(area) != pageOnly; }, 20000);
}

// Waits until the screen shows `window`'s own drawing: where the window
// draws opaque pixels, the screen in `area` (which holds the window) has
// them, all but `spare` of them (what the window animates by itself, a
// loader or a shimmer, moves on between the two pictures). A compositor
// that is slow to get to a window keeps showing an earlier frame of it, an
// entry halfway, which no pause of the screen tells apart from the last.
inline ::testing::AssertionResult waitUntilShowing(QWidget* window, const QRect& area, double spare = 0.02) {
    const QPoint offset = (window->geometry().topLeft() - area.topLeft()) * screenRatio();
    int opaque = 0;
    int shown = 0;
    const bool showing = waitUntil(
        [&] {
            const QImage own = window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage screen = grabScreen(area);
            opaque = shown = 0;
            for (int y = 0; y < own.height(); ++y) {
                for (int x = 0; x < own.width(); ++x) {
                    const QColor drawn = own.pixelColor(x, y);
                    if (drawn.alpha() != 255) continue;
                    ++opaque;
                    const QPoint at = QPoint(x, y) + offset;
                    if (screen.rect().contains(at) && sameColour(screen.pixelColor(at), drawn, 3)) ++shown;
                }
            }
            return opaque > 0 && shown >= opaque * (1 - spare);
        },
        20000);
    if (showing) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen shows " << shown << " of the window's " << opaque << " opaque pixels";
}

// The screen in `area` once it has changed from `shown` (a window taken
// away is drawn over when the compositor gets to it) and settled.
inline QImage screenAfterChange(const QImage& shown, const QRect& area) {
    waitUntil([&] { return grabScreen(area) != shown; }, 20000);
    return settledScreen(area);
}

// The screen in `area` once a window shown over it has gone: as it was in
// `before` (the whole screen, taken before the window came), which is what
// is waited for, since a compositor that fades the window out can stand
// still for a moment halfway on a busy machine. Where the screen never
// comes back to that, the screen once it has changed from `shown` and settled.
inline QImage screenWithoutWindow(const QImage& before, const QImage& shown, const QRect& area) {
    const QImage pageOnly = partOfScreen(before, area);
    if (waitUntil([&] { return grabScreen(area) == pageOnly; }, 20000)) return pageOnly;
    return screenAfterChange(shown, area);
}

}  // namespace corvane::test
