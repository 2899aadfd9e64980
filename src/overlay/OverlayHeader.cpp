/*
 * Builds the header's row of widgets for a stage and turns a left press on it into a move of the
 * window. showStage discards the previous widgets and sets the pointers that the text accessors
 * and setReduceMotion read later; these are null before the first call, and afterwards for parts
 * the stage does not have. A press first asks the window system to do the move. If that fails,
 * manual_ and pressOffset_ carry the drag through the mouse move handler until the release.
 */
#include "overlay/OverlayHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "design/AccessibleRoles.h"
#include "overlay/LoadingStatusTitle.h"
#include "overlay/OverlayPanel.h"
#include "overlay/OverlayStageText.h"
#include "overlay/OverlayStyle.h"
#include "overlay/StageIconView.h"
#include "platform/AccessibleAnnouncement.h"

namespace corvane {

namespace text = overlay_text;

namespace {

// The capsule with the detected intent.
class IntentChip : public QWidget {
public:
    IntentChip(QString shown, QWidget* parent) : QWidget(parent), shown_(std::move(shown)) {
        setFont(overlay_style::brandFont(11.5, overlay_style::Weight::Medium));
        accessibility::setRole(this, QAccessible::StaticText);
        setAccessibleName(QStringLiteral("Intent: ") + shown_);
        const QFontMetricsF fm(font());
        // The font must be set before this point, because the size comes from its metrics.
        // Rounding up keeps the text from being clipped: an advance of 40.3 gives a width of 63.
        setFixedSize(int(std::ceil(fm.horizontalAdvance(shown_) + 22)), int(std::ceil(fm.height() + 8)));
    }
    const QString& shown() const { return shown_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(overlay_style::capsule(rect()), overlay_style::withAlpha(overlay_style::secondary(), 0.15));
        p.setFont(font());
        p.setPen(overlay_style::secondary());
        p.drawText(rect(), Qt::AlignCenter, shown_);
    }

private:
    QString shown_;
};

}  // namespace

OverlayHeader::OverlayHeader(QWidget* parent) : QWidget(parent) { setCursor(Qt::OpenHandCursor); }

void OverlayHeader::showStage(const OverlayViewModel::ImproveStage& stage, const std::optional<QString>& transformName,
                              bool reduceMotion, const std::optional<QString>& notice) {
    // A widget holds one layout at a time, so the old one must go before the new row is installed.
    // Deleting it leaves the child widgets alive.
    delete layout();
    // Deletion is deferred, so the child list does not change while it is walked and a child whose
    // signal led here survives the call. Hiding takes the old widgets off screen at once.
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child)) w->deleteLater(), w->hide();
    // These three are not set for every stage, so without the reset they would point at widgets
    // about to be deleted. The icon and hint are replaced on each call.
    title_ = nullptr;
    loadingTitle_ = nullptr;
    chip_ = nullptr;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);
    using Case = OverlayViewModel::ImproveStage::Case;
    loading_ = stage.is(Case::loading);
    stageIcon_ = new StageIconView(text::stageIcon(stage), loading_ && !reduceMotion, this);
    row->addWidget(stageIcon_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    QWidget* title = nullptr;
    if (auto* loading = stage.asLoading()) {
        loadingTitle_ = new LoadingStatusTitle(loading->kind, transformName, reduceMotion, this);
        // The lambda keeps its own pointer because loadingTitle_ changes with the next stage. The
        // title is also the connection's context, so the connection ends with it.
        LoadingStatusTitle* announcer = loadingTitle_;
        connect(loadingTitle_, &LoadingStatusTitle::announced, loadingTitle_,
                [announcer](const QString& phrase) { platform::postAccessibleAnnouncement(announcer, phrase); });
        title = loadingTitle_;
    } else {
        QFont f = overlay_style::brandFont(17, overlay_style::Weight::Semibold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        title_ = overlay_style::plainLabel(text::title(stage, transformName), f, overlay_style::primary, this);
        title = title_;
    }
    column->addWidget(title);
    // Presence decides, not content: an empty notice still replaces the key hint.
    hint_ = notice ? overlay_style::plainLabel(*notice, overlay_style::brandFont(12), overlay_style::orange, this)
                   : overlay_style::plainLabel(text::keyHint(stage), overlay_style::brandFont(12), overlay_style::secondary, this);
    column->addWidget(hint_);
    row->addLayout(column);
    row->addStretch(1);
    if (auto intent = text::intentChipIntent(stage, transformName)) {
        chip_ = new IntentChip(text::intentChipText(*intent), this);
        row->addWidget(chip_, 0, Qt::AlignVCenter);
    }
    // Texts and chip belong to the drag area: clicks on them move the panel.
    // They show now, so the header is measured with them before the next
    // turn of the event loop.
    for (QWidget* w : {static_cast<QWidget*>(stageIcon_), title, static_cast<QWidget*>(hint_), chip_}) {
        if (!w) continue;
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->show();
    }
}

void OverlayHeader::setReduceMotion(bool reduceMotion) {
    if (loadingTitle_) loadingTitle_->setReduceMotion(reduceMotion);
    // loading_ was stored by showStage, so switching reduced motion off does not start a pulse in
    // a stage that is not loading.
    if (stageIcon_) stageIcon_->setPulsing(loading_ && !reduceMotion);
}

QString OverlayHeader::titleText() const {
    if (loadingTitle_) return loadingTitle_->visibleText();
    return title_ ? title_->text() : QString();
}

QString OverlayHeader::hintText() const { return hint_ ? hint_->text() : QString(); }

std::optional<QString> OverlayHeader::intentChipText() const {
    if (!chip_) return std::nullopt;
    // The cast holds because showStage assigns nothing but an IntentChip or null to chip_.
    return static_cast<IntentChip*>(chip_)->shown();
}

void OverlayHeader::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    // The panel is told before the move begins, and on every left press, even one that moves
    // nothing.
    QWidget* w = window();
    // Only this handle moves the panel for the user: the place it ends up is remembered.
    if (auto* panel = qobject_cast<OverlayPanel*>(w)) panel->noteUserMove();
    // The window system moves the window; without one, follow the mouse.
    if (w->windowHandle() && w->windowHandle()->startSystemMove()) {
        manual_ = false;
    } else {
        manual_ = true;
        // The offset keeps the grabbed spot under the pointer: a press at (500, 300) on a window
        // at (400, 250) stores (100, 50), so a pointer at (520, 310) puts the window at (420,
        // 260).
        pressOffset_ = e->globalPosition().toPoint() - w->pos();
    }
    e->accept();
}

void OverlayHeader::mouseMoveEvent(QMouseEvent* e) {
    if (manual_ && (e->buttons() & Qt::LeftButton)) window()->move(e->globalPosition().toPoint() - pressOffset_);
}

void OverlayHeader::mouseReleaseEvent(QMouseEvent* e) {
    manual_ = false;
    QWidget::mouseReleaseEvent(e);
}

}  // namespace corvane
