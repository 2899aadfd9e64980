#pragma once

#include <QObject>
#include <QPainterPath>

#include <functional>

class QWidget;

namespace corvane {

// What one of the app's floating windows needs from the X desktop beyond Qt:
// showing on every desktop, and, while no compositing manager runs, a
// bounding shape that leaves out the parts meant to be see-through (without
// a compositor they would paint black over the windows below). With a
// compositor the window keeps its whole rectangle and its translucency.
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

    // True while windows get shaped: on X11 with no compositing manager.
    static bool shapesWindows();
    // The device pixels `path` (logical pixels) covers fully.
    static QRegion deviceRegion(const QPainterPath& path, qreal devicePixelRatio);
    // The same for a path already worked out at the origin and moved since
    // (cached; a shift by whole device pixels reuses it).
    QRegion movedDeviceRegion(const QPainterPath& path, qreal devicePixelRatio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FloatingWindowTraits(QWidget* window);

    QWidget* window_;
    std::function<QPainterPath()> area_;
    bool allDesktops_ = false;
    bool shaped_ = false;
    // The shape last set, and the area it was worked out for moved to the
    // origin: a slab that only moved (its entry, a drag) or did not change
    // at all is shaped again without working the region out anew.
    QRegion applied_;
    quint32 appliedTo_ = 0;
    QPainterPath cachedArea_;
    qreal cachedRatio_ = 0;
    QRegion cachedRegion_;
};

}  // namespace corvane
