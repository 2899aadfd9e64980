#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "overlay/OverlayGeometry.h"

namespace corvane {

// Invisible handles along the slab's edges and corners. Laid over the whole
// panel content, it takes the mouse only inside the handle bands (its mask);
// everywhere else clicks reach the slab. A drag produces window frames that
// respect the size limits and the screen's visible frame.
class ResizeHandleOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ResizeHandleOverlay(QWidget* parent = nullptr);

    std::function<void()> onResizeWillBegin;
    std::function<void(const QRect&)> onResizeChange;
    std::function<void()> onResizeDidEnd;

    overlay_geometry::ResizeLimits limits;
    // The minimum slab height; the window controller changes it per stage.
    void setMinimumSlabHeight(double h) { limits.minSlabHeight = h; }
    double minimumSlabHeight() const { return limits.minSlabHeight; }
    std::optional<ResizeZone> activeZone() const { return activeZone_; }

    // Cursor shape of a zone.
    static Qt::CursorShape cursorFor(ResizeZone zone);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void updateCursor(const QPointF& position);
    std::optional<QRectF> visibleBounds() const;

    std::optional<ResizeZone> activeZone_;
    QRect initialFrame_;
    QPointF startMouse_;
};

}  // namespace corvane
