#pragma once

#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

#include "overlay/OverlaySlabLayout.h"
#include "overlay/OverlayViewModel.h"

namespace corvane {

class FloatingWindowTraits;
namespace platform {
class MapStateGuard;
}
class OverlayPanel;
class OverlayView;
class ResizeHandleOverlay;

// Owns the one overlay panel: shows each capture's overlay in it near the
// bottom of the pointer's screen (or where the user last put it), keeps part
// of it on screen, lets its height follow the slab, handles resizing and the
// panel's own keys, takes the keyboard on show and hands it back on cancel.
class OverlayWindowController : public QObject {
    Q_OBJECT
public:
    explicit OverlayWindowController(QObject* parent = nullptr);
    ~OverlayWindowController() override;

    // Shows `model` (the panel takes it over: it lives until the next
    // overlay replaces this one). Every callback runs on the GUI thread and
    // only from the user's keys and buttons.
    void showOverlay(OverlayViewModel* model, std::function<void(const QString&)> onAccept, std::function<void()> onCancel,
                     std::function<void()> onImproveRequest, std::function<void()> onImproveSubmit, std::function<void()> onRetry);
    void hideOverlay();
    // Makes the panel's window ahead of the first overlay, without showing
    // it, so the first press does not wait for it.
    void prepare();
    // Draws a panel once, off screen, in its loading and its answered stage,
    // so that the first real one finds its faces, styles and glyphs loaded,
    // and puts the window through one show and hide that nothing can see.
    // Only the first call does it; none while the panel is up.
    void warmUp();
    bool isWarmedUp() const { return warmedUp_; }
    // Lets go of a closed panel's views and their cached pictures, which
    // are otherwise kept until the next panel replaces them. Nothing while a
    // panel is up.
    void releaseClosedPanel();

    // The recoveries of the failure cards; the application sets them.
    std::function<void()> openSignIn;
    std::function<void()> openAccessibilitySettings;

    void applySlabHeight(double h);
    void windowDidMove();
    void resizeWillBegin();
    void resizeChanged(const QRect& frame);
    void resizeDidEnd();

    OverlayPanel* panel() const { return panel_; }
    OverlayView* hostingView() const;
    OverlayViewModel* currentModel() const { return currentModel_; }
    OverlaySlabLayout* layout() const { return layout_; }
    ResizeHandleOverlay* resizeHandleOverlay() const;
    const std::optional<QRect>& userFrame() const { return userFrame_; }
    bool isShown() const;

    QRect clampToVisibleFrame(const QRect& frame) const;

Q_SIGNALS:
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panel at its opening height, at the bottom centre of `visible`
    // (the primary screen's centre without one).
    QRect bottomCenterFrame(const std::optional<QRectF>& visible) const;
    void recordFrame(bool isResize, const QRect& frame);
    void updateMinimumResizeHeight(double h);
    void setFrame(const QRect& frame);
    void markPlacement();
    void placeOnSway();
    // Places the panel built for a show, raises it and gives it the keyboard;
    // `paintAhead` draws its first frame into a window already mapped.
    void bringToFront(const std::optional<QRectF>& pointerScreen, bool paintAhead);
    void finishAwaitedShow();
    QPainterPath visibleSlabPath() const;
    void updateInputRegion();
    void handlePanelReturn(QPointer<OverlayViewModel> model, const std::function<void(const QString&)>& onAccept,
                           const std::function<void()>& onImproveSubmit);
    bool handlePanelTab(QPointer<OverlayViewModel> model, const std::function<void()>& onImproveRequest);
    bool slabIsDismissing() const;
    void showOnceUnseen();
    void guardMapState();
    // hide: the window goes; keepMapped: a press takes it over as it is;
    // awaitMap: a press takes it over while the window manager has still to
    // map it, and its hints stay as they are until it has.
    enum class UnseenShowEnd { hide, keepMapped, awaitMap };
    void endUnseenShow(UnseenShowEnd end);
    void restoreFocusHints();
    void watchExposure();  // the panel's window exposures reach eventFilter
    void paintAheadOfMap();
    void dropPaintAhead();

    OverlaySlabLayout* layout_;
    OverlayPanel* panel_;
    QPointer<QWidget> content_;
    QPointer<OverlayView> hostingView_;
    QPointer<ResizeHandleOverlay> resizeHandleOverlay_;
    QPointer<OverlayViewModel> currentModel_;
    std::optional<QRect> userFrame_;
    bool suppressMoveTracking_ = false;
    std::optional<QPoint> ownMove_;  // a move the controller made itself
    std::optional<QPoint> swayPlaced_;  // where sway was last told to put the shown panel
    int swayRetries_ = 0;
    // The frame the panel was last given (placed, followed its content, or
    // moved and resized by the user). Height changes start from it, not
    // from the geometry the window system last reported: while the window
    // manager takes a newly shown panel in, that report can still be the
    // frame of a window not yet placed.
    QRect frame_;
    quint64 previousWindow_ = 0;
    bool cancelling_ = false;
    bool warmedUp_ = false;
    // True during the show that nothing can see, from the show until the
    // window manager has mapped the window: it is shaped to nothing.
    bool showingUnseen_ = false;
    bool shownQuietly_ = false;  // WA_ShowWithoutActivating as it was before that show
    // True from a press that took the unseen show's window over before the
    // window manager had mapped it until it has (or a while has passed): the
    // window stays shaped to nothing and where it was meanwhile.
    bool awaitingMap_ = false;
    std::optional<QRectF> awaitedScreen_;  // the pointer's screen at that press
    // True from a show that drew the panel's first frame into the window's
    // background until the window is on the screen or hidden again.
    bool paintedAhead_ = false;
    bool watchingExposure_ = false;
    // Keeps the window withdrawn while it is hidden and mapped while it is
    // shown, whatever the window manager makes of a show and a hide close
    // together.
    std::unique_ptr<platform::MapStateGuard> mapStateGuard_;
    bool userMoving_ = false;  // the drag handle was pressed since the panel showed
    FloatingWindowTraits* traits_ = nullptr;
};

}  // namespace corvane
