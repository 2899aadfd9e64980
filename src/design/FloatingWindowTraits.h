#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPainterPath>

#include <functional>

class QTimer;
class QWidget;

namespace corvane {

// What one of the app's floating windows needs from the X desktop beyond Qt:
// showing on every desktop, and only its drawn part seen. Without a
// compositor the see-through parts would paint black over the windows below:
// the window is shaped to the part that is drawn. With one, they show what
// lies below, and the window tells the compositor that it draws its own edge,
// so that no shadow is drawn around its whole rectangle. Where the compositor
// offers to blur what lies behind a window, the drawn part asks for it, and
// only then is the window's fill translucent.
class FloatingWindowTraits : public QObject {
    Q_OBJECT
public:
    // Attaches to the top-level `window`; the window owns the result.
    static FloatingWindowTraits* attach(QWidget* window);

    // Puts the window on every desktop from its next show (at once when shown).
    void setOnAllDesktops(bool on);
    // The part of the window that is drawn, in window coordinates; the window
    // is shaped again on every show and resize and on updateShape().
    void setVisibleArea(std::function<QPainterPath()> area);
    void updateShape();
    // True while the window has a bounding shape (its area, without a
    // compositor; nothing, while its area is empty).
    bool isShaped() const { return shaped_; }

    // True when the window's shape keeps only the pixels its area covers
    // fully: on X11 with no compositing manager, which cannot blend the
    // antialiased edge.
    static bool shapesToCoveredPixels();
    // True while the compositor blurs what lies behind `window`'s drawn part
    // (then, and only then, its fill may let the desktop through).
    static bool blursBehind(const QWidget* window);
    // The device pixels `path` (logical pixels) covers fully or, with
    // `partly`, at all.
    static QRegion deviceRegion(const QPainterPath& path, qreal devicePixelRatio, bool partly = false);
    // The same for a path already worked out at the origin and moved since
    // (cached; a shift by whole device pixels reuses it).
    QRegion movedDeviceRegion(const QPainterPath& path, qreal devicePixelRatio, bool partly = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FloatingWindowTraits(QWidget* window);

    QWidget* window_;
    std::function<QPainterPath()> area_;
    bool allDesktops_ = false;
    bool shaped_ = false;
    bool blurred_ = false;
    // From each show until the compositor has taken the window's frame in:
    // then the window's opacity is told it again.
    QTimer* restate_ = nullptr;
    QElapsedTimer restateSince_;
    bool restated_ = false;
    QElapsedTimer restatedAt_;
    QMargins appliedExtents_;
    quint32 extentsOf_ = 0;
    // The shape last set, and the area it was worked out for moved to the
    // origin: a slab that only moved (its entry, a drag) or did not change
    // at all is shaped again without working the region out anew.
    QRegion applied_;
    quint32 appliedTo_ = 0;
    QPainterPath cachedArea_;
    qreal cachedRatio_ = 0;
    bool cachedPartly_ = false;
    QRegion cachedRegion_;
};

}  // namespace corvane
