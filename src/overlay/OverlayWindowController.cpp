#include "overlay/OverlayWindowController.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "design/BrandFont.h"
#include "design/FloatingWindowTraits.h"
#include "overlay/ArcTraceLoader.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayGeometry.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayStageText.h"
#include "overlay/OverlayStyle.h"
#include "overlay/OverlayView.h"
#include "overlay/ResizeHandleOverlay.h"
#include "platform/SwayIpc.h"
#include "platform/WaylandDesktop.h"
#include "platform/WindowBackground.h"
#include "platform/WindowHints.h"
#include "platform/WindowShape.h"


namespace corvane {

namespace geo = overlay_geometry;
using Case = OverlayViewModel::ImproveStage::Case;

namespace {

struct Screens {
    QList<QRectF> frames;
    QList<QRectF> visible;
    std::optional<int> primary;
};

Screens currentScreens() {
    Screens s;
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        s.frames << QRectF(screens[i]->geometry());
        s.visible << QRectF(screens[i]->availableGeometry());
        if (screens[i] == QGuiApplication::primaryScreen()) s.primary = i;
    }
    return s;
}

std::optional<QRectF> pointerVisibleFrame() {
    const Screens s = currentScreens();
    const auto index = geo::screenIndexForPoint(s.frames, QPointF(OverlayDesktop::current().pointerPosition()), s.primary);
    if (!index) return std::nullopt;
    return s.visible[*index];
}

}  // namespace

OverlayWindowController::OverlayWindowController(QObject* parent)
    : QObject(parent), layout_(new OverlaySlabLayout(this)), panel_(new OverlayPanel) {
    layout_->setWidth(geo::initialWidth);
    frame_ = QRect(0, 0, int(geo::initialWidth), int(geo::initialWindowHeight));
    panel_->setGeometry(frame_);
    connect(panel_, &OverlayPanel::moved, this, [this] { windowDidMove(); });
    connect(panel_, &OverlayPanel::userMoveStarted, this, [this] { userMoving_ = true; });
    // Only the slab is drawn: the band above it and the corners around it
    // show the desktop, with a compositor or without.
    traits_ = FloatingWindowTraits::attach(panel_);
    traits_->setOnAllDesktops(true);
    traits_->setVisibleArea([this] { return showingUnseen_ || awaitingMap_ ? QPainterPath() : visibleSlabPath(); });
    panel_->installEventFilter(this);
}

OverlayWindowController::~OverlayWindowController() {
    mapStateGuard_.reset();
    delete panel_;
}

OverlayView* OverlayWindowController::hostingView() const { return hostingView_; }
ResizeHandleOverlay* OverlayWindowController::resizeHandleOverlay() const { return resizeHandleOverlay_; }

bool OverlayWindowController::isShown() const { return panel_->isVisible() && !showingUnseen_; }

QRect OverlayWindowController::clampToVisibleFrame(const QRect& frame) const {
    const Screens s = currentScreens();
    const auto index = geo::clampScreenIndex(s.frames, QRectF(frame), s.primary);
    if (!index) return frame;
    return geo::clampToVisibleFrame(QRectF(frame), s.visible[*index]).toRect();
}

void OverlayWindowController::setFrame(const QRect& frame) {
    frame_ = frame;
    ownMove_ = frame.topLeft();
    panel_->setGeometry(frame);
    // A hidden panel is marked once shown: showing it writes Qt's hints anew.
    if (panel_->isVisible()) markPlacement();
    placeOnSway();
    updateInputRegion();
}

void OverlayWindowController::markPlacement() {
    // Qt hands every position it sets to the window manager as the user's
    // choice; only a place the user dragged the panel to is one.
    if (!userFrame_ && QGuiApplication::platformName() == QLatin1String("xcb") && panel_->testAttribute(Qt::WA_WState_Created))
        platform::WindowHints::markPositionAsProgramChosen(quint32(panel_->winId()));
}

void OverlayWindowController::placeOnSway() {
    // sway floats the panel in the middle of the screen whatever position it
    // asks for, and moves it only when its own IPC says so.
    if (!panel_->isVisible() || swayPlaced_ == frame_.topLeft() ||
        platform::waylandDesktop() != platform::WaylandDesktop::sway)
        return;
    if (platform::sway_ipc::moveWindow(quint32(panel_->winId()), frame_.topLeft())) {
        swayPlaced_ = frame_.topLeft();
        return;
    }
    // sway knows the window only once it has drawn into it: asked too early,
    // sway finds no such window. Asked again a little later, for a second.
    if (swayRetries_ >= 20) return;
    ++swayRetries_;
    QTimer::singleShot(50, this, [this] { placeOnSway(); });
}

QPainterPath OverlayWindowController::visibleSlabPath() const {
    QRectF slab = hostingView_ ? QRectF(hostingView_->slabFrame().translated(hostingView_->mapTo(panel_, QPoint(0, 0))))
                               : geo::slabRect(QRectF(QPointF(0, 0), QSizeF(panel_->size())));
    return overlay_style::roundedRect(slab, geo::slabCornerRadius);
}

void OverlayWindowController::updateInputRegion() {
    OverlayDesktop::current().setInputRegion(panel_, geo::inputRegion(panel_->size()));
}

QRect OverlayWindowController::bottomCenterFrame(const std::optional<QRectF>& visible) const {
    QRectF frame(frame_);
    frame.setHeight(int(geo::initialWindowHeight));
    if (visible) {
        frame = geo::placeAtBottomCenter(frame, *visible);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        frame.moveCenter(QRectF(screen->availableGeometry()).center());
    }
    return frame.toRect();
}

bool OverlayWindowController::slabIsDismissing() const { return hostingView_ && hostingView_->isDismissing(); }

void OverlayWindowController::showOverlay(OverlayViewModel* model, std::function<void(const QString&)> onAccept,
                                          std::function<void()> onCancel, std::function<void()> onImproveRequest,
                                          std::function<void()> onImproveSubmit, std::function<void()> onRetry) {
    if (!model) return;
    // A press that finds the unseen show still waiting for the window
    // manager takes its window over as it is, mapped: hidden and shown again
    // in one go, a busy window manager or compositor may never show it.
    const bool takingOverUnseen = showingUnseen_;
    // (Its hints, position, shape and stacking are changed only once the
    // window manager has mapped it: see below.)
    const bool awaitMap = takingOverUnseen && panel_->windowHandle() && !panel_->windowHandle()->isExposed();
    if (takingOverUnseen) endUnseenShow(awaitMap ? UnseenShowEnd::awaitMap : UnseenShowEnd::keepMapped);
    if (!panel_->isVisible() || takingOverUnseen) previousWindow_ = OverlayDesktop::current().activeWindow();
    cancelling_ = false;
    userMoving_ = false;

    // 1. The largest slab the pointer's screen allows, or the user's height.
    // The pointer's screen, asked once: it bounds the slab and places the panel.
    const std::optional<QRectF> pointerScreen = pointerVisibleFrame();
    double maxSlab = geo::maxSlabHeight(pointerScreen);
    if (layout_->manualHeight() && *layout_->manualHeight() > maxSlab) maxSlab = *layout_->manualHeight();

    // Cancel hands the keyboard back to the window that had it.
    QPointer<OverlayWindowController> self(this);
    auto cancel = [self, onCancel] {
        if (self) self->cancelling_ = true;
        if (onCancel) onCancel();
    };

    // 2-3. The slab view and its container.
    OverlayView::Callbacks callbacks{onAccept,
                                     cancel,
                                     onImproveRequest,
                                     onImproveSubmit,
                                     onRetry,
                                     [self](double h) {
                                         if (self) self->applySlabHeight(h);
                                     },
                                     [self] {
                                         if (self && self->openSignIn) self->openSignIn();
                                     },
                                     [self] {
                                         if (self && self->openAccessibilitySettings) self->openAccessibilitySettings();
                                     }};
    if (hostingView_) hostingView_->retire();
    if (content_) {
        content_->hide();
        content_->deleteLater();
    }
    if (resizeHandleOverlay_) {
        resizeHandleOverlay_->hide();
        resizeHandleOverlay_->deleteLater();
    }
    auto* container = new QWidget(panel_);
    container->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(container);
    stack->setContentsMargins(0, 0, 0, 0);
    // The panel keeps the model alive with its content.
    if (!model->parent()) model->setParent(container);
    auto* view = new OverlayView(model, layout_, std::move(callbacks), maxSlab, container);
    stack->addWidget(view);
    hostingView_ = view;
    currentModel_ = model;
    content_ = container;
    connect(view, &OverlayView::slabHeightChanged, this, [self] {
        if (self) self->traits_->updateShape();
    });

    // 4. Resize handles above the view, and the panel's keys.
    auto* handles = new ResizeHandleOverlay(panel_);
    handles->onResizeWillBegin = [self] {
        if (self) self->resizeWillBegin();
    };
    handles->onResizeChange = [self](const QRect& frame) {
        if (self) self->resizeChanged(frame);
    };
    handles->onResizeDidEnd = [self] {
        if (self) self->resizeDidEnd();
    };
    resizeHandleOverlay_ = handles;
    QPointer<OverlayViewModel> weakModel(model);
    panel_->onAccept = [self, weakModel, onAccept, onImproveSubmit] {
        if (self) self->handlePanelReturn(weakModel, onAccept, onImproveSubmit);
    };
    panel_->onCancel = [self, cancel] {
        if (self && self->slabIsDismissing()) return;
        cancel();
    };
    panel_->onTab = [self, weakModel, onImproveRequest] { return self && self->handlePanelTab(weakModel, onImproveRequest); };

    // 5-6. Placed and brought to the front. A window the window manager is
    // still taking in from the unseen show is left alone until it has mapped
    // it: moved, reshaped, raised and activated in the middle of that, a busy
    // KWin at times never draws it (or falls over).
    if (awaitMap) {
        awaitingMap_ = true;
        awaitedScreen_ = pointerScreen;
        container->setGeometry(panel_->rect());
        handles->setGeometry(panel_->rect());
        // Should the window manager never get to it, the panel is brought up
        // all the same.
        QTimer::singleShot(2000, this, [this] { finishAwaitedShow(); });
        return;
    }
    bringToFront(pointerScreen, takingOverUnseen);
}

void OverlayWindowController::finishAwaitedShow() {
    if (!awaitingMap_) return;
    awaitingMap_ = false;
    restoreFocusHints();
    // Mapped and exposed, the window has been painted: nothing to draw ahead.
    bringToFront(awaitedScreen_, false);
}

void OverlayWindowController::bringToFront(const std::optional<QRectF>& pointerScreen, bool paintAhead) {
    // 5. Where the panel opens.
    suppressMoveTracking_ = true;
    if (userFrame_) {
        setFrame(clampToVisibleFrame(*userFrame_));
    } else {
        setFrame(bottomCenterFrame(pointerScreen));
    }
    suppressMoveTracking_ = false;
    content_->setGeometry(panel_->rect());
    resizeHandleOverlay_->setGeometry(panel_->rect());
    content_->show();
    resizeHandleOverlay_->show();
    resizeHandleOverlay_->raise();
    // 6. In front, with the keyboard. A window being mapped is shaped on its
    // way (its show event); one mapped already is reshaped below.
    const bool mapped = panel_->isVisible();
    guardMapState();
    panel_->show();
    // Already mapped, the window gets no show event: its first frame is
    // drawn here, shown by the X server as the shape below reveals it.
    if (paintAhead) paintAheadOfMap();
    // The panel stands for the application the user came from, not for our
    // main window: when it closes, the keyboard goes back there. (On a
    // Wayland session; X11 window managers keep it as Qt marks it.)
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        platform::waylandDesktop() != platform::WaylandDesktop::none)
        platform::WindowHints::clearTransientFor(quint32(panel_->winId()));
    // The window manager is taking the window in meanwhile: what is left
    // asks the X server no more than it must. (Its input region was set with
    // its frame; activating it raises it.)
    markPlacement();
    placeOnSway();
    if (mapped) traits_->updateShape();
    OverlayDesktop::current().activate(panel_);
    Q_EMIT shown();
}

void OverlayWindowController::prepare() {
    // The window on the X server, made but not mapped: the first show then
    // only maps it.
    panel_->winId();
}

void OverlayWindowController::warmUp() {
    if (warmedUp_ || panel_->isVisible() || content_) return;
    warmedUp_ = true;
    registerAppFontsAhead();
    // Kept, hidden, as the panel's content until the first real panel takes
    // its place, as a closed panel's content is kept until the next: the
    // faces and glyphs it drew stay loaded meanwhile. Its own layout, so
    // nothing of its sizing reaches the real panels; a cached answer, so no
    // chime.
    auto* container = new QWidget(panel_);
    container->setAttribute(Qt::WA_TranslucentBackground);
    container->hide();
    auto* layout = new OverlaySlabLayout(container);
    layout->setWidth(geo::initialWidth);
    auto* model = new OverlayViewModel(QStringLiteral("Warm up the panel before its first use"));
    model->setImproveStage(OverlayViewModel::ImproveStage::loading(OverlayViewModel::LoadingKind::improving));
    model->setParent(container);
    OverlayView::Callbacks none{[](const QString&) {}, [] {}, [] {}, [] {}, [] {}, [](double) {}, [] {}, [] {}};
    auto* view = new OverlayView(model, layout, std::move(none), geo::initialWindowHeight, container);
    view->resize(int(geo::initialWidth), int(geo::initialWindowHeight));
    view->presentAtOnce();
    content_ = container;
    // The size the first panel opens at: the user's, or the loading slab's.
    const QSize opening(userFrame_ ? userFrame_->width() : int(geo::initialWidth),
                        int(std::floor(layout_->manualHeight() ? *layout_->manualHeight() : view->slabHeight()) + geo::topInset));
    QImage image(view->size() * panel_->devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(panel_->devicePixelRatioF());
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    {
        // The loader runs only on a shown panel: one frame of it by hand.
        QPainter painter(&image);
        ArcTraceLoader(overlay_geometry::slabCornerRadius, 6).paintFrame(painter, QSizeF(view->width(), 100), 0.3);
    }
    ImprovementResult answer;
    answer.intent = QStringLiteral("writing");
    answer.improvedPrompt = QStringLiteral("Warm up the panel before its first use, then show it.");
    answer.refinementAvailable = true;
    model->setImproveStage(OverlayViewModel::ImproveStage::ready(answer, true));
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The chime's audio libraries load on a worker meanwhile, not while the
    // first panel shows.
    OverlayChime::instance().prepare();
    showOnceUnseen();
    // The panel's own pixels: made now, they are reused while a later size
    // needs more than half of them and no more than all of them. Just under
    // twice the opening size holds the loading panel and one grown to show
    // an answer; made any larger, the first panel would make them anew.
    if (QBackingStore* store = panel_->backingStore()) {
        store->resize(QSize(opening.width(), int(opening.height() * 1.9)));
        const QRect all(QPoint(), store->size());
        store->beginPaint(all);
        store->endPaint();
    }
}

void OverlayWindowController::showOnceUnseen() {
    // The first show of a window costs the first press several milliseconds
    // more than later shows, in Qt and in the window manager taking the
    // window in: paid here instead. The window is shaped to nothing while it
    // is mapped, whether a compositor runs or not, and does not ask for the
    // keyboard.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    showingUnseen_ = true;
    traits_->updateShape();
    // Never mapped unless shaped to nothing (no SHAPE extension, no show).
    if (!traits_->isShaped()) {
        showingUnseen_ = false;
        traits_->updateShape();
        return;
    }
    guardMapState();
    watchExposure();
    shownQuietly_ = panel_->testAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Nothing to give the keyboard to, either: with no window active, a
    // window manager (openbox) activates a new window whatever its user time.
    panel_->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    suppressMoveTracking_ = true;
    panel_->show();
    // Hidden again once the window manager has mapped it (its exposure), not
    // at once: a window hidden before the window manager took it in is mapped
    // by some all the same (xfwm4), and KWin, busy, at times never maps it
    // again after it was withdrawn from under it.
}

void OverlayWindowController::guardMapState() {
    if (!mapStateGuard_ && QGuiApplication::platformName() == QLatin1String("xcb"))
        mapStateGuard_ = std::make_unique<platform::MapStateGuard>(quint32(panel_->winId()), [this] { return !panel_->isVisible(); });
}

void OverlayWindowController::endUnseenShow(UnseenShowEnd end) {
    if (!showingUnseen_) return;
    if (end == UnseenShowEnd::hide) panel_->hide();
    suppressMoveTracking_ = false;
    if (end != UnseenShowEnd::awaitMap) restoreFocusHints();
    showingUnseen_ = false;
    // A window kept mapped stays shaped to nothing until it has been placed
    // and drawn for the panel that takes it over.
    if (end == UnseenShowEnd::hide) traits_->updateShape();
}

void OverlayWindowController::restoreFocusHints() {
    panel_->setAttribute(Qt::WA_ShowWithoutActivating, shownQuietly_);
    panel_->windowHandle()->setFlag(Qt::WindowDoesNotAcceptFocus, bool(panel_->windowFlags() & Qt::WindowDoesNotAcceptFocus));
}

bool OverlayWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Show) {
        paintAheadOfMap();
    } else if (event->type() == QEvent::Expose && watched == panel_->windowHandle() && panel_->windowHandle()->isExposed()) {
        dropPaintAhead();
        // Out of Qt's handling of the exposure before the window goes again.
        if (showingUnseen_) QMetaObject::invokeMethod(this, [this] { endUnseenShow(UnseenShowEnd::hide); }, Qt::QueuedConnection);
        if (awaitingMap_) QMetaObject::invokeMethod(this, [this] { finishAwaitedShow(); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void OverlayWindowController::paintAheadOfMap() {
    // The panel's show event comes after its views were shown and before its
    // window is mapped. Mapped, the window would stay empty until Qt has
    // heard of the exposure and painted, a round trip through a busy event
    // loop: its first frame, drawn now, is what the X server fills it with as
    // it maps it. The next paint draws over it as ever.
    if (showingUnseen_ || !hostingView_ || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const qreal ratio = panel_->devicePixelRatioF();
    QImage frame(QSize(qRound(panel_->width() * ratio), qRound(panel_->height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    panel_->render(&frame, QPoint(), QRegion(), QWidget::DrawChildren);
    if (!platform::WindowBackground::setPicture(quint32(panel_->winId()), frame)) return;
    paintedAhead_ = true;
    watchExposure();
}

void OverlayWindowController::watchExposure() {
    if (watchingExposure_ || !panel_->windowHandle()) return;
    panel_->windowHandle()->installEventFilter(this);
    watchingExposure_ = true;
}

void OverlayWindowController::dropPaintAhead() {
    // Once on the screen the window has no background again: a panel that
    // grows would otherwise show the old frame, tiled, in its new part until
    // Qt paints there.
    if (!paintedAhead_) return;
    paintedAhead_ = false;
    platform::WindowBackground::clear(quint32(panel_->winId()));
}

void OverlayWindowController::hideOverlay() {
    endUnseenShow(UnseenShowEnd::hide);
    if (awaitingMap_) {
        awaitingMap_ = false;
        restoreFocusHints();
    }
    const bool handBack = cancelling_;
    cancelling_ = false;
    userMoving_ = false;
    panel_->hide();
    dropPaintAhead();
    swayPlaced_.reset();
    swayRetries_ = 0;
    hostingView_ = nullptr;
    currentModel_ = nullptr;
    if (handBack && previousWindow_) OverlayDesktop::current().activateWindow(previousWindow_);
    Q_EMIT hidden();
}

void OverlayWindowController::releaseClosedPanel() {
    if (panel_->isVisible()) return;
    // A panel has been drawn for real: no warm-up is needed any more.
    warmedUp_ = true;
    // Deleted now, not later: the heap is trimmed right after.
    delete content_.data();
    delete resizeHandleOverlay_.data();
    // The closed panel's pixels (shared with the X server, several hundred
    // KB) are not kept while the app rests: the next show paints the whole
    // window anyway, into a store made to its size.
    if (QBackingStore* store = panel_->backingStore(); store && store->size().width() > 1)
        store->resize(QSize(1, 1));
}

void OverlayWindowController::applySlabHeight(double h) {
    if (layout_->manualHeight()) return;
    const double target = std::floor(h);
    updateMinimumResizeHeight(target);
    if (auto frame = geo::frameForSlabHeight(QRectF(frame_), h)) {
        suppressMoveTracking_ = true;
        setFrame(frame->toRect());
        suppressMoveTracking_ = false;
    }
}

void OverlayWindowController::updateMinimumResizeHeight(double h) {
    if (!resizeHandleOverlay_) return;
    const bool result = currentModel_ && (currentModel_->improveStage().is(Case::ready) || currentModel_->improveStage().is(Case::refined));
    resizeHandleOverlay_->setMinimumSlabHeight(result ? geo::minSlabHeight : std::max(h, geo::minSlabHeight));
}

void OverlayWindowController::windowDidMove() {
    const QRect frame = panel_->geometry();
    if (ownMove_ && *ownMove_ == frame.topLeft()) return;  // our own placement arriving late
    if (suppressMoveTracking_ || !panel_->isVisible()) return;
    // The window manager placing or nudging the panel is not the user's move.
    if (!userMoving_) return;
    const QRect clamped = clampToVisibleFrame(frame);
    if (clamped != frame) {
        suppressMoveTracking_ = true;
        setFrame(clamped);
        suppressMoveTracking_ = false;
    }
    ownMove_.reset();
    frame_ = panel_->geometry();
    recordFrame(false, frame_);
    updateInputRegion();
}

void OverlayWindowController::recordFrame(bool isResize, const QRect& frame) {
    layout_->setWidth(frame.width());
    if (isResize) layout_->setManualHeight(std::max(geo::minSlabHeight, frame.height() - geo::topInset));
    userFrame_ = frame;
}

void OverlayWindowController::resizeWillBegin() {
    suppressMoveTracking_ = true;
    layout_->setInteractivelyResizing(true);
}

void OverlayWindowController::resizeChanged(const QRect& frame) {
    recordFrame(true, frame);
    setFrame(frame);
    panel_->update();
}

void OverlayWindowController::resizeDidEnd() {
    layout_->setInteractivelyResizing(false);
    suppressMoveTracking_ = false;
}

void OverlayWindowController::handlePanelReturn(QPointer<OverlayViewModel> model, const std::function<void(const QString&)>& onAccept,
                                                const std::function<void()>& onImproveSubmit) {
    if (!model || slabIsDismissing()) return;
    const auto& stage = model->improveStage();
    if (stage.is(Case::ready) || stage.is(Case::refined)) {
        if (!model->editedImprovedPrompt().isEmpty() && onAccept) onAccept(model->editedImprovedPrompt());
    } else if (stage.is(Case::refining)) {
        if (onImproveSubmit) onImproveSubmit();
    }
}

bool OverlayWindowController::handlePanelTab(QPointer<OverlayViewModel> model, const std::function<void()>& onImproveRequest) {
    if (!model || slabIsDismissing()) return false;
    if (!model->improveStage().is(Case::ready)) return false;
    if (onImproveRequest) onImproveRequest();
    return true;
}

}  // namespace corvane
