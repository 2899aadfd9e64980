#include "overlay/TipWindowController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "design/FloatingWindowTraits.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayGeometry.h"
#include "overlay/OverlayStyle.h"
#include "overlay/TipPillView.h"

namespace corvane {

namespace {
constexpr int panelWidth = 440;
constexpr int panelHeight = 104;
}  // namespace

TipWindowController::TipWindowController(QObject* parent) : QObject(parent) {
    // Kept out of the window manager's hands, as tooltips are: a window it
    // manages, even one kept above, goes below a focused full-screen window
    // (openbox), and the tip takes no clicks or keys that it would route.
    panel_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                                      Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint |
                                      Qt::BypassWindowManagerHint);
    // A visual with an alpha channel from the start (the X server picks it
    // when the window is created); the pill makes the rest of it clear.
    panel_->setAttribute(Qt::WA_TranslucentBackground);
    panel_->setAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel_->setAttribute(Qt::WA_QuitOnClose, false);
    panel_->setFocusPolicy(Qt::NoFocus);
    panel_->setObjectName(QStringLiteral("TipPanel"));
    panel_->setWindowTitle(QStringLiteral("Quillory Tip"));
    panel_->setGeometry(0, 0, panelWidth, panelHeight);
    // Without a compositor only the pill is drawn, not the box around it.
    traits_ = FloatingWindowTraits::attach(panel_);
    traits_->setOnAllDesktops(true);
    traits_->setVisibleArea([this] { return pill_ ? overlay_style::capsule(pill_->shownPillRect()) : QPainterPath(); });
}

TipWindowController::~TipWindowController() {
    dismiss();
    delete panel_;
}

TipPillView* TipWindowController::pill() const { return pill_; }

bool TipWindowController::isShown() const { return panel_->isVisible(); }

void TipWindowController::showTip(const QString& icon, const QString& message) {
    if (dismissTask_) Scheduler::current().cancel(dismissTask_);
    dismissTask_ = 0;

    if (pill_) pill_->deleteLater();
    auto* pill = new TipPillView(icon, message, panel_);
    pill->setGeometry(panel_->rect());
    pill_ = pill;
    connect(pill, &TipPillView::pillMoved, traits_, &FloatingWindowTraits::updateShape);

    // The pointer's screen, its visible frame: centred, bottom edge 80 up.
    QList<QRectF> frames;
    std::optional<int> primary;
    const auto screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        frames << QRectF(screens[i]->geometry());
        if (screens[i] == QGuiApplication::primaryScreen()) primary = i;
    }
    const auto index = overlay_geometry::screenIndexForPoint(frames, QPointF(OverlayDesktop::current().pointerPosition()), primary);
    if (index) {
        const QRect v = screens[*index]->availableGeometry();
        panel_->move(v.x() + v.width() / 2 - panelWidth / 2, v.y() + v.height() - int(overlay_geometry::bottomOffset) - panelHeight);
    }
    pill->show();
    panel_->show();
    traits_->updateShape();
    panel_->raise();

    QPointer<TipWindowController> self(this);
    dismissTask_ = Scheduler::current().schedule(showSeconds, this, [self] {
        if (!self) return;
        self->dismissTask_ = 0;
        self->dismiss();
    });
}

void TipWindowController::dismiss() {
    if (dismissTask_) Scheduler::current().cancel(dismissTask_);
    dismissTask_ = 0;
    panel_->hide();
}

}  // namespace corvane
