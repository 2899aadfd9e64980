#include "overlay/OverlayView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "core/Scheduler.h"
#include "overlay/ArcTraceLoader.h"
#include "overlay/ExplanationDisclosure.h"
#include "overlay/FailureCard.h"
#include "overlay/LoadingStatusTitle.h"
#include "platform/AccessibleAnnouncement.h"
#include "overlay/OverlayActionButton.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayFailureKind.h"
#include "overlay/OverlayGeometry.h"
#include "overlay/OverlaySlabMetrics.h"
#include "overlay/OverlayStageText.h"
#include "overlay/OverlayStyle.h"
#include "overlay/PromptEditor.h"
#include "overlay/RefineInstructionField.h"
#include "overlay/ShimmerText.h"
#include "overlay/StageIconView.h"
#include "overlay/OverlayPanel.h"
#include "overlay/ScaleFadeEffect.h"

namespace corvane {

using Stage = OverlayViewModel::ImproveStage;
using Case = Stage::Case;
using Curve = OverlayAnimation::Curve;
namespace text = overlay_text;
namespace metrics = slab_metrics;

namespace {

constexpr double band = overlay_geometry::topInset;
constexpr double slabRadius = overlay_geometry::slabCornerRadius;
constexpr double dismissDelay = 0.25;
constexpr double contentHiddenScale = 0.98;
// Stage changes move with the spring the coordinator writes them in.
constexpr Curve contentTransitionCurve{Curve::Type::spring, 0.28, 1.0};

// The slab's card: the glass background in a rounded rectangle.
class SlabCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        overlay_style::paintGlassCard(p, overlay_style::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), slabRadius));
    }
};

// The header: pressing anywhere on it drags the panel (open-hand cursor).
class DragHeader : public QWidget {
public:
    explicit DragHeader(QWidget* parent) : QWidget(parent) { setCursor(Qt::OpenHandCursor); }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
        QWidget* w = window();
        // Only this handle moves the panel for the user: the place it ends up is remembered.
        if (auto* panel = qobject_cast<OverlayPanel*>(w)) panel->noteUserMove();
        // The window system moves the window; without one, follow the mouse.
        if (w->windowHandle() && w->windowHandle()->startSystemMove()) {
            manual_ = false;
        } else {
            manual_ = true;
            pressOffset_ = e->globalPosition().toPoint() - w->pos();
        }
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (manual_ && (e->buttons() & Qt::LeftButton)) window()->move(e->globalPosition().toPoint() - pressOffset_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        manual_ = false;
        QWidget::mouseReleaseEvent(e);
    }

private:
    bool manual_ = false;
    QPoint pressOffset_;
};

// The capsule with the detected intent.
class IntentChip : public QWidget {
public:
    IntentChip(QString shown, QWidget* parent) : QWidget(parent), shown_(std::move(shown)) {
        setFont(overlay_style::brandFont(11.5, overlay_style::Weight::Medium));
        setAccessibleName(QStringLiteral("Intent: ") + shown_);
        const QFontMetricsF fm(font());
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

// The box of the refinement field: tinted, its border accent while focused.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* field = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!field) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(field->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
        const QPainterPath shape = overlay_style::roundedRect(box, 10);
        p.fillPath(shape, overlay_style::withAlpha(overlay_style::secondary(), 0.10));
        const bool focused = field->hasFocus();
        QPen pen(focused ? overlay_style::withAlpha(overlay_style::accent(), 0.55) : overlay_style::withAlpha(overlay_style::secondary(), 0.18));
        pen.setWidthF(focused ? 1.5 : 1);
        p.strokePath(shape, pen);
    }
};

QWidget* padded(QWidget* child, int left, int top, int right, int bottom, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(left, top, right, bottom);
    l->setSpacing(0);
    child->setParent(box);
    l->addWidget(child);
    return box;
}

}  // namespace

OverlayView::OverlayView(OverlayViewModel* model, OverlaySlabLayout* layout, Callbacks callbacks, double maxSlabHeight,
                         QWidget* parent)
    : QWidget(parent), model_(model), layout_(layout), callbacks_(std::move(callbacks)), maxSlabHeight_(maxSlabHeight) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);

    slab_ = new SlabCard(this);
    // The slab's rows lie on a column aligned to the slab's top. While the
    // slab grows the column already has the new height and the slab's edge
    // uncovers it; the rows are never squeezed.
    column_ = new QWidget(slab_);
    slabColumn_ = new QVBoxLayout(column_);
    slabColumn_->setContentsMargins(0, 0, 0, 0);
    slabColumn_->setSpacing(0);
    // The slab height comes from the measured text, never from the children.
    slabColumn_->setSizeConstraint(QLayout::SetNoConstraint);
    entry_ = new ScaleFadeEffect(0.96, slab_);
    entry_->setPresentation(0);
    slab_->setGraphicsEffect(entry_);

    header_ = new DragHeader(column_);
    slabColumn_->addWidget(header_);

    connect(model_, &OverlayViewModel::improveStageChanged, this, [this] {
        rebuildStage();
        handleStageChange();
    });
    connect(model_, &OverlayViewModel::transformNameChanged, this, [this] { rebuildHeader(); });
    connect(model_, &OverlayViewModel::editedImprovedPromptChanged, this, [this] {
        if (editor_) editor_->setTextKeepingCursor(model_->editedImprovedPrompt());
        publishPreferences();
    });
    connect(model_, &OverlayViewModel::improveInstructionChanged, this, [this] {
        if (field_ && field_->toPlainText() != model_->improveInstruction()) field_->setPlainText(model_->improveInstruction());
        updateActionStates();
    });
    connect(model_, &OverlayViewModel::inputChanged, this, [this] {
        if (model_->improveStage().is(Case::loading)) rebuildContent();
        placeSlab();
    });
    connect(layout_, &OverlaySlabLayout::widthChanged, this, [this] {
        placeSlab();
        publishPreferences();
    });
    connect(layout_, &OverlaySlabLayout::manualHeightChanged, this, [this] { placeSlab(); });

    rebuildStage();
    shownSlabHeight_ = slabHeight();
    placeSlab();
}

OverlayView::~OverlayView() = default;

// MARK: heights

double OverlayView::textWidth() const { return (layout_ ? layout_->width() : 640) - metrics::textInset; }

double OverlayView::loadingBaseNow() const {
    const Stage& stage = model_->improveStage();
    if (!stage.is(Case::loading)) return 80;
    const QString subtitle = text::loadingSubtitle(stage.asLoading()->kind, model_->input());
    return metrics::loadingBase(subtitle, metrics::measureTextHeight(subtitle, overlay_style::systemFont(14), textWidth()));
}

double OverlayView::slabHeight() const {
    if (!model_) return measuredContentHeight_;
    const Stage& stage = model_->improveStage();
    const auto manual = layout_ ? layout_->manualHeight() : std::nullopt;
    const double base = (!manual && stage.is(Case::loading)) ? loadingBaseNow() : 0;
    return metrics::slabHeight(stage, manual, base, measuredContentHeight_, maxSlabHeight_);
}

void OverlayView::reportHeight(double h) {
    measuredContentHeight_ = h;
    if (callbacks_.onSlabHeightChange) callbacks_.onSlabHeightChange(h);
    placeSlab();
}

void OverlayView::recomputeContentHeight() {
    if (!model_ || !layout_ || layout_->manualHeight()) return;
    const Stage& stage = model_->improveStage();
    const double chrome = metrics::chromeHeight(stage, explanationOpen_, measuredRationaleHeight_);
    QString result;
    if (auto own = text::stageResultText(stage)) result = text::acceptedText(stage, model_->editedImprovedPrompt());
    const double resultHeight = metrics::measureTextHeight(result, overlay_style::systemFont(14), textWidth());
    const auto h = metrics::recomputedHeight(stage, chrome, resultHeight, result.isEmpty(), loadingBaseNow(), maxSlabHeight_);
    if (h && metrics::shouldReport(*h, measuredContentHeight_)) reportHeight(*h);
    else placeSlab();
}

void OverlayView::handleContentHeightPreference(double value) {
    if (!model_ || !layout_ || layout_->manualHeight()) return;
    const Stage& stage = model_->improveStage();
    if (stage.is(Case::loading) || stage.is(Case::refining)) return;
    const double chrome = metrics::chromeHeight(stage, explanationOpen_, measuredRationaleHeight_);
    auto h = metrics::heightFromSizingCopy(stage, chrome, value, maxSlabHeight_);
    if (h && failureCard_) {
        // A failure or rate-limit message is never cut: the slab is at least
        // as tall as its header, card (badge, message, wait line) and buttons.
        const int w = int(layout_->width());
        const double needed = slabColumn_->hasHeightForWidth() ? slabColumn_->totalHeightForWidth(w) : slabColumn_->totalMinimumSize().height();
        h = std::min(maxSlabHeight_, std::max(*h, needed));
    }
    if (h && metrics::shouldReport(*h, measuredContentHeight_)) reportHeight(*h);
}

void OverlayView::handleRationaleHeightPreference(double value) {
    if (!layout_ || layout_->manualHeight()) return;
    if (std::abs(value - measuredRationaleHeight_) > 0.5) {
        measuredRationaleHeight_ = value;
        if (explanationOpen_) recomputeContentHeight();
    }
}

void OverlayView::publishPreferences() {
    if (!model_) return;
    // The sizing copy: the stage text in the brand face, as the slab lays it out.
    const QString sizing = metrics::sizingText(model_->improveStage(), model_->input(), model_->editedImprovedPrompt());
    const double copy = metrics::measureTextHeight(sizing, overlay_style::brandFont(14), textWidth());
    if (!lastSizingCopyHeight_ || *lastSizingCopyHeight_ != copy) {
        lastSizingCopyHeight_ = copy;
        handleContentHeightPreference(copy);
    }
    const double rationale = (disclosure_ && explanationOpen_) ? disclosure_->listHeight(int(textWidth())) : 0;
    if (!lastRationaleHeight_ || *lastRationaleHeight_ != rationale) {
        lastRationaleHeight_ = rationale;
        handleRationaleHeightPreference(rationale);
    }
}

// MARK: appearance and stage changes

void OverlayView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!appeared_) {
        appeared_ = true;
        handleAppear();
    }
}

void OverlayView::handleAppear() {
    // The entry spring starts where the slab is already a third of the way in:
    // its first 70 ms would only draw frames in which nothing can be seen, and
    // the panel's first frame is what tells the user the key was heard.
    setPresented(true, Curve::spring(0.45, 0.52), 0.07);
    OverlayChime::instance().prepare();
    // No haptics on this desktop.
    if (model_ && model_->improveStage().is(Case::loading)) {
        loaderMorph_ = 0;
        showsLoader_ = true;
        arc_ = new ArcTraceLoader(slabRadius, 6, slab_);
        arc_->setGeometry(slab_->rect());
        arc_->show();
        arc_->raise();
        recomputeContentHeight();
    }
    publishPreferences();
    if (!editor_ && !field_) setFocus(Qt::OtherFocusReason);
    else if (editor_) editor_->setFocus(Qt::OtherFocusReason);
    else if (field_) field_->setFocus(Qt::OtherFocusReason);
}

void OverlayView::handleStageChange() {
    if (!model_) return;
    const Stage stage = model_->improveStage();
    measuredRationaleHeight_ = 0;
    lastRationaleHeight_.reset();
    if (auto* r = stage.asReady()) playChimeOnce(r->cached);
    if (stage.is(Case::refined) && !didPlayRefinedChime_) {
        didPlayRefinedChime_ = true;
        OverlayChime::instance().play();
    }
    if (!stage.is(Case::loading)) retireLoader();
    switch (stage.stageCase()) {
    case Case::ready:
        model_->setEditedImprovedPrompt(stage.asReady()->result.improvedPrompt);
        if (editor_) editor_->setFocus(Qt::OtherFocusReason);
        break;
    case Case::refined:
        model_->setEditedImprovedPrompt(stage.asRefined()->text);
        if (editor_) editor_->setFocus(Qt::OtherFocusReason);
        break;
    case Case::refining:
        explanationOpen_ = false;
        if (field_) field_->setFocus(Qt::OtherFocusReason);
        break;
    case Case::loading:
    case Case::failed:
    case Case::rateLimited:
        explanationOpen_ = false;
        // The field is gone; the keyboard stays with the slab.
        setFocus(Qt::OtherFocusReason);
        break;
    }
    if (editor_) editor_->setTextKeepingCursor(model_->editedImprovedPrompt());
    rebuildExplanation();
    recomputeContentHeight();
    lastSizingCopyHeight_.reset();
    publishPreferences();
}

void OverlayView::playChimeOnce(bool cached) {
    if (didPlayReadyChime_ || cached) return;
    didPlayReadyChime_ = true;
    OverlayChime::instance().play();
}

void OverlayView::retireLoader() {
    if (!showsLoader_) return;
    morphAnimation_.start(loaderMorph_, 1, Curve::easeOut(0.2), [this](double v) {
        loaderMorph_ = v;
        if (arc_) arc_->setMorphProgress(v);
    });
    QPointer<OverlayView> self(this);
    Scheduler::current().schedule(0.22, this, [self] {
        if (!self) return;
        self->showsLoader_ = false;
        if (self->arc_) {
            self->arc_->hide();
            self->arc_->deleteLater();
            self->arc_ = nullptr;
        }
    });
}

// MARK: building the slab

void OverlayView::rebuildStage() {
    rebuildHeader();
    rebuildContent();
    rebuildExplanation();
    rebuildActionBar();
    if (arc_) arc_->raise();
}

void OverlayView::rebuildHeader() {
    if (!model_) return;
    delete header_->layout();
    for (QObject* child : header_->children())
        if (auto* w = qobject_cast<QWidget*>(child)) w->deleteLater(), w->hide();
    title_ = nullptr;
    loadingTitle_ = nullptr;
    chip_ = nullptr;

    const Stage& stage = model_->improveStage();
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);
    stageIcon_ = new StageIconView(text::stageIcon(stage), stage.is(Case::loading) && !OverlayDesktop::current().reduceMotion(), header_);
    row->addWidget(stageIcon_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    if (auto* loading = stage.asLoading()) {
        loadingTitle_ = new LoadingStatusTitle(loading->kind, model_->transformName(), OverlayDesktop::current().reduceMotion(), header_);
        LoadingStatusTitle* announcer = loadingTitle_;
        connect(loadingTitle_, &LoadingStatusTitle::announced, loadingTitle_,
                [announcer](const QString& phrase) { platform::postAccessibleAnnouncement(announcer, phrase); });
        titleHolder_ = loadingTitle_;
    } else {
        QFont f = overlay_style::brandFont(17, overlay_style::Weight::Semibold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
        title_ = overlay_style::plainLabel(text::title(stage, model_->transformName()), f, overlay_style::primary, header_);
        titleHolder_ = title_;
    }
    column->addWidget(titleHolder_);
    hint_ = overlay_style::plainLabel(text::keyHint(stage), overlay_style::brandFont(12), overlay_style::secondary, header_);
    column->addWidget(hint_);
    row->addLayout(column);
    row->addStretch(1);
    if (auto intent = text::intentChipIntent(stage, model_->transformName())) {
        chip_ = new IntentChip(text::intentChipText(*intent), header_);
        row->addWidget(chip_, 0, Qt::AlignVCenter);
    }
    // Texts and chip belong to the drag area: clicks on them move the panel.
    // They show now, so the header is measured with them before the next
    // turn of the event loop.
    for (QWidget* w : {static_cast<QWidget*>(stageIcon_), titleHolder_, static_cast<QWidget*>(hint_), chip_}) {
        if (!w) continue;
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->show();
    }
}

void OverlayView::rebuildContent() {
    if (!model_) return;
    // After the first appearance a stage's content comes and goes with a
    // scale-from-0.98 and fade transition (none with reduced motion).
    const bool transition = appeared_ && isVisible() && !OverlayDesktop::current().reduceMotion();
    if (content_) {
        if (transition) keepOutgoingPicture(content_);
        slabColumn_->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    editor_ = nullptr;
    field_ = nullptr;
    failureCard_ = nullptr;

    const Stage& stage = model_->improveStage();
    QWidget* content = nullptr;
    switch (stage.stageCase()) {
    case Case::loading: {
        auto* shimmer = new ShimmerText(text::loadingSubtitle(stage.asLoading()->kind, model_->input()), overlay_style::brandFont(14), 5);
        shimmer->setAccessibleName(QStringLiteral("Working"));
        auto* box = new QWidget(column_);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(20, 4, 20, 0);
        shimmer->setParent(box);
        l->addWidget(shimmer, 0, Qt::AlignTop);
        l->addStretch(1);
        content = box;
        break;
    }
    case Case::ready:
    case Case::refined: {
        QPointer<OverlayView> self(this);
        editor_ = new PromptEditor({[self](const QString& t) {
                                        if (self && self->callbacks_.onAccept) self->callbacks_.onAccept(t);
                                    },
                                    [self] {
                                        if (self && self->callbacks_.onCancel) self->callbacks_.onCancel();
                                    },
                                    [self] {
                                        if (self && self->callbacks_.onImproveRequest) self->callbacks_.onImproveRequest();
                                    },
                                    [self] { return self && self->live(); }});
        editor_->setPlainText(model_->editedImprovedPrompt());
        // The editor scrolls: when the slab is short it is the one to give up
        // room, down to one line, so the "What changed?" rows keep theirs.
        editor_->setMinimumHeight(QFontMetrics(editor_->font()).lineSpacing());
        connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
            if (model_ && editor_) model_->setEditedImprovedPrompt(editor_->toPlainText());
        });
        content = padded(editor_, 19, 6, 19, 6, column_);
        break;
    }
    case Case::failed: {
        const auto kind = overlayFailureKind(stage.asFailed()->error);
        const FailureBadge badge = failureBadge(kind);
        failureCard_ = new FailureCard(badge.symbol, badge.title, userMessage(stage.asFailed()->error));
        content = padded(failureCard_, 20, 8, 20, 8, column_);
        break;
    }
    case Case::rateLimited: {
        failureCard_ = FailureCard::rateLimited(stage.asRateLimited()->message, stage.asRateLimited()->retryAfter);
        content = padded(failureCard_, 20, 12, 20, 12, column_);
        break;
    }
    case Case::refining: {
        QPointer<OverlayView> self(this);
        field_ = new RefineInstructionField({[self] {
                                                 return self && self->model_ &&
                                                        text::canSubmitRefine(self->model_->improveStage(), self->model_->improveInstruction());
                                             },
                                             [self] {
                                                 if (self && self->callbacks_.onImproveSubmit) self->callbacks_.onImproveSubmit();
                                             },
                                             [self] {
                                                 if (self && self->callbacks_.onCancel) self->callbacks_.onCancel();
                                             },
                                             [self] { return self && self->live(); }});
        field_->setPlainText(model_->improveInstruction());
        connect(field_, &QPlainTextEdit::textChanged, this, [this] {
            if (model_ && field_) model_->setImproveInstruction(field_->toPlainText());
        });
        auto* box = new FieldBox(column_);
        box->field = field_;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(20, 8, 20, 8);
        field_->setParent(box);
        l->addWidget(field_);
        box->setFixedHeight(110);
        content = box;
        break;
    }
    }
    content_ = content;
    slabColumn_->insertWidget(1, content_, stage.is(Case::refining) ? 0 : 1);
    content_->show();
    if (transition) startContentTransition();
}

void OverlayView::keepOutgoingPicture(QWidget* content) {
    delete outgoing_.data();
    if (content->size().isEmpty() || !content->isVisible()) return;
    auto* picture = new QLabel(column_);
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(content->grab());
    picture->setGeometry(content->geometry());
    auto* effect = new ScaleFadeEffect(contentHiddenScale, picture);
    effect->setPresentation(1);
    picture->setGraphicsEffect(effect);
    picture->lower();
    picture->show();
    outgoing_ = picture;
}

void OverlayView::startContentTransition() {
    auto* effect = new ScaleFadeEffect(contentHiddenScale, content_);
    effect->setPresentation(0);
    content_->setGraphicsEffect(effect);
    contentEffect_ = effect;
    contentAnimation_.start(
        0, 1, contentTransitionCurve,
        [this](double v) {
            if (contentEffect_) contentEffect_->setPresentation(v);
            if (outgoing_) static_cast<ScaleFadeEffect*>(outgoing_->graphicsEffect())->setPresentation(1 - v);
        },
        [this] { finishContentTransition(); });
}

void OverlayView::finishContentTransition() {
    contentAnimation_.stop();
    // Fully shown: draw the content directly again.
    if (content_ && contentEffect_ && content_->graphicsEffect() == contentEffect_) content_->setGraphicsEffect(nullptr);
    delete outgoing_.data();
}

void OverlayView::rebuildExplanation() {
    if (!model_) return;
    if (explanation_) {
        slabColumn_->removeWidget(explanation_);
        explanation_->hide();
        explanation_->deleteLater();
        explanation_ = nullptr;
    }
    disclosure_ = nullptr;
    const auto explanation = text::stageExplanation(model_->improveStage());
    if (!explanation) return;
    disclosure_ = new ExplanationDisclosure(*explanation, explanationOpen_);
    connect(disclosure_, &ExplanationDisclosure::toggled, this, [this] {
        if (!live()) return;
        explanationOpen_ = disclosure_->isOpen();
        recomputeContentHeight();
        publishPreferences();
    });
    explanation_ = padded(disclosure_, 20, 11, 20, 4, column_);
    slabColumn_->insertWidget(2, explanation_);
    explanation_->show();
}

void OverlayView::rebuildActionBar() {
    if (!model_) return;
    if (actionBar_) {
        slabColumn_->removeWidget(actionBar_);
        actionBar_->hide();
        actionBar_->deleteLater();
        actionBar_ = nullptr;
    }
    // A stretch keeps the refining slab's field at its own height.
    for (int i = slabColumn_->count() - 1; i >= 0; --i)
        if (slabColumn_->itemAt(i)->spacerItem()) delete slabColumn_->takeAt(i);
    defaultButton_ = nullptr;
    cancelButton_ = nullptr;

    const Stage& stage = model_->improveStage();
    if (stage.is(Case::loading)) return;
    if (stage.is(Case::refining)) slabColumn_->addStretch(1);

    actionBar_ = new QWidget(column_);
    auto* row = new QHBoxLayout(actionBar_);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(10);
    using Style = OverlayActionButton::Style;
    auto make = [this, row](const QString& title, Style style, auto action) {
        auto* b = new OverlayActionButton(title, style, actionBar_);
        connect(b, &QAbstractButton::clicked, this, [this, action] {
            if (live()) action();
        });
        row->addWidget(b);
        return b;
    };
    auto cb = [](const std::function<void()>& f) {
        return [f] {
            if (f) f();
        };
    };

    switch (stage.stageCase()) {
    case Case::ready: {
        row->addStretch(1);
        auto* improve = make(QStringLiteral("Improve"), Style::bordered, cb(callbacks_.onImproveRequest));
        improve->setKeyCap(QStringLiteral("⇥"));
        improve->setToolTip(QStringLiteral("Improve (Tab) — describe how to improve the result further"));
        defaultButton_ = make(QStringLiteral("Accept"), Style::prominent, [this] { accept(); });
        defaultButton_->setKeyCap(QStringLiteral("↩"));
        break;
    }
    case Case::refined:
        row->addStretch(1);
        defaultButton_ = make(QStringLiteral("Accept"), Style::prominent, [this] { accept(); });
        defaultButton_->setKeyCap(QStringLiteral("↩"));
        break;
    case Case::refining: {
        row->addStretch(1);
        auto* back = make(QStringLiteral("Back"), Style::bordered, [this] { backToImproved(); });
        back->setToolTip(QStringLiteral("Back to the improved prompt"));
        defaultButton_ = make(QStringLiteral("Improve"), Style::prominent, cb(callbacks_.onImproveSubmit));
        defaultButton_->setKeyCap(QStringLiteral("↩"));
        break;
    }
    case Case::failed: {
        cancelButton_ = make(QStringLiteral("Cancel"), Style::bordered, [this] { cancel(); });
        cancelButton_->setSymbol(QStringLiteral("xmark"));
        cancelButton_->setStretches(true);
        const OverlayRecovery recovery = failureRecovery(overlayFailureKind(stage.asFailed()->error));
        if (recovery != OverlayRecovery::none) {
            const FailureBadge label = recoveryLabel(recovery);
            std::function<void()> action;
            if (recovery == OverlayRecovery::tryAgain) action = cb(callbacks_.onRetry);
            else if (recovery == OverlayRecovery::openSignIn) action = [this] { runFailureAction(callbacks_.openSignIn); };
            else action = [this] { runFailureAction(callbacks_.openAccessibilitySettings); };
            defaultButton_ = make(label.title, Style::prominent, action);
            defaultButton_->setSymbol(label.symbol);
            defaultButton_->setStretches(true);
        }
        break;
    }
    case Case::rateLimited:
        cancelButton_ = make(QStringLiteral("Cancel"), Style::bordered, [this] { cancel(); });
        cancelButton_->setSymbol(QStringLiteral("xmark"));
        cancelButton_->setStretches(true);
        break;
    case Case::loading: break;
    }
    slabColumn_->addWidget(actionBar_);
    actionBar_->show();
    updateActionStates();
}

void OverlayView::updateActionStates() {
    if (!model_ || !defaultButton_) return;
    const Stage& stage = model_->improveStage();
    if (stage.is(Case::ready) || stage.is(Case::refined)) defaultButton_->setEnabled(text::canAccept(stage));
    if (stage.is(Case::refining)) defaultButton_->setEnabled(text::canSubmitRefine(stage, model_->improveInstruction()));
}

// MARK: actions

void OverlayView::accept() {
    if (!live()) return;
    dismissThen([this] {
        if (!model_) return;
        const QString accepted = text::acceptedText(model_->improveStage(), model_->editedImprovedPrompt());
        if (callbacks_.onAccept) callbacks_.onAccept(accepted);
    });
}

void OverlayView::cancel() {
    if (!live()) return;
    dismissThen([this] {
        if (callbacks_.onCancel) callbacks_.onCancel();
    });
}

void OverlayView::runFailureAction(const std::function<void()>& operation) {
    if (!live()) return;
    dismissThen([this, operation] {
        if (callbacks_.onCancel) callbacks_.onCancel();
        if (operation) operation();
    });
}

void OverlayView::dismissThen(std::function<void()> action) {
    if (dismissing_) return;
    dismissing_ = true;
    setPresented(false, Curve::spring(0.25, 1.0));
    QPointer<OverlayView> self(this);
    Scheduler::current().schedule(dismissDelay, this, [self, action = std::move(action)] {
        // A newer overlay took the panel meanwhile: this one has nothing to do.
        if (!self || self->retired_) return;
        action();
    });
}

void OverlayView::backToImproved() {
    if (!live() || !model_) return;
    if (const auto& pair = model_->lastReady()) model_->setImproveStage(Stage::ready(pair->result, pair->cached));
    model_->setImproveInstruction(QString());
    if (field_ && field_->hasFocus()) setFocus(Qt::OtherFocusReason);
}

void OverlayView::toggleExplanation() {
    if (!live() || !disclosure_) return;
    disclosure_->setOpen(!disclosure_->isOpen(), true);
    explanationOpen_ = disclosure_->isOpen();
    recomputeContentHeight();
    publishPreferences();
}

// MARK: keys

void OverlayView::keyPressEvent(QKeyEvent* e) {
    if (dismissing_) {
        // The slab is on its way out: its keys do nothing any more.
        e->accept();
        return;
    }
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (defaultButton_ && defaultButton_->isEnabled()) {
            defaultButton_->click();
            e->accept();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (cancelButton_) {
            cancelButton_->click();
            e->accept();
            return;
        }
        break;
    default: break;
    }
    // Not a key of the slab's buttons: the panel decides.
    e->ignore();
}

// MARK: geometry and animation

void OverlayView::setPresented(bool presented, Curve curve, double lead) {
    presented_ = presented;
    presentAnimation_.start(
        presentation_, presented ? 1 : 0, curve,
        [this](double v) {
            presentation_ = v;
            entry_->setPresentation(v);
            entry_->setEnabled(std::abs(v - 1) > 0.001);
            placeSlab();
        },
        {}, lead);
}

void OverlayView::finishAnimations() {
    presentAnimation_.stop();
    presentation_ = presented_ ? 1 : 0;
    entry_->setPresentation(presentation_);
    entry_->setEnabled(presentation_ < 0.999);
    heightAnimation_.stop();
    finishContentTransition();
    shownSlabHeight_ = slabHeight();
    placeSlab();
}

void OverlayView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeSlab();
}

void OverlayView::placeSlab() {
    const double target = slabHeight();
    if (target != shownSlabHeight_ && !heightAnimation_.isRunning()) {
        if (layout_ && layout_->isInteractivelyResizing()) {
            shownSlabHeight_ = target;
        } else if (isVisible()) {
            const double from = shownSlabHeight_;
            heightAnimation_.start(from, target, Curve::spring(0.25, 1.0), [this](double v) {
                shownSlabHeight_ = v;
                placeSlab();
            });
        } else {
            shownSlabHeight_ = target;
        }
    } else if (heightAnimation_.isRunning() && layout_ && layout_->isInteractivelyResizing()) {
        heightAnimation_.stop();
        shownSlabHeight_ = target;
    }
    const double w = layout_ ? layout_->width() : width();
    const double h = std::round(shownSlabHeight_);
    const double offset = (1 - presentation_) * band;
    const QRect g(int((width() - w) / 2), int(std::round(height() - h + offset)), int(w), int(h));
    const QRect columnRect(0, 0, int(w), int(std::max(h, std::round(target))));
    if (column_->geometry() != columnRect) column_->setGeometry(columnRect);
    if (slab_->geometry() != g) {
        slab_->setGeometry(g);
        if (arc_) arc_->setGeometry(slab_->rect());
        Q_EMIT slabHeightChanged();
    }
}

// MARK: reading

bool OverlayView::isPromptEditorFocused() const { return editor_ && editor_->hasFocus(); }
bool OverlayView::isImproveInstructionFocused() const { return field_ && field_->hasFocus(); }

QList<OverlayActionButton*> OverlayView::actionButtons() const {
    if (!actionBar_) return {};
    return actionBar_->findChildren<OverlayActionButton*>(Qt::FindDirectChildrenOnly);
}

OverlayActionButton* OverlayView::actionButton(const QString& title) const {
    for (auto* b : actionButtons())
        if (b->text() == title) return b;
    return nullptr;
}

QString OverlayView::titleText() const {
    if (loadingTitle_) return loadingTitle_->visibleText();
    return title_ ? title_->text() : QString();
}

QString OverlayView::hintText() const { return hint_ ? hint_->text() : QString(); }

std::optional<QString> OverlayView::intentChipText() const {
    if (!chip_) return std::nullopt;
    return static_cast<IntentChip*>(chip_)->shown();
}

QString OverlayView::stageIconSymbol() const { return stageIcon_ ? stageIcon_->symbol() : QString(); }

ScaleFadeEffect* OverlayView::contentTransition() const { return contentEffect_; }

QRect OverlayView::slabFrame() const { return slab_->geometry(); }

}  // namespace corvane
