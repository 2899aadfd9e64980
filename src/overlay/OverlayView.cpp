/*
 * Shows the model's current stage as a slab and keeps its rows, height, keyboard focus and motion
 * in step. A stage change first rebuilds the rows and then sets focus and measures, because the
 * second half works on the new widgets. Text heights pass through slab_metrics into
 * measuredContentHeight_, and placeSlab turns the resulting height into geometry, animated when
 * the view is visible. Accept, cancel and the two settings actions play the exit first and run
 * their callback afterwards, at most once for each view.
 */
#include "overlay/OverlayView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

#include "core/Scheduler.h"
#include "design/AccessibleRoles.h"
#include "design/WindowAccessor.h"
#include "design/WindowTransparency.h"
#include "overlay/ArcTraceLoader.h"
#include "overlay/DesktopMotionSetting.h"
#include "overlay/ExplanationDisclosure.h"
#include "overlay/OverlayActionBar.h"
#include "overlay/OverlayActionButton.h"
#include "overlay/OverlayChime.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayGeometry.h"
#include "overlay/OverlayHeader.h"
#include "overlay/OverlaySlabMetrics.h"
#include "overlay/OverlayStageContent.h"
#include "overlay/OverlayStageText.h"
#include "overlay/OverlayStyle.h"
#include "overlay/PromptEditor.h"
#include "overlay/RefineInstructionField.h"
#include "overlay/StageIconView.h"
#include "overlay/ScaleFadeEffect.h"

namespace corvane {

using Stage = OverlayViewModel::ImproveStage;
using Case = Stage::Case;
using Curve = OverlayAnimation::Curve;
namespace text = overlay_text;
namespace metrics = slab_metrics;
using overlay_style::padded;

namespace {

// How far the slab travels on its way in: placeSlab puts it a whole band lower at presentation 0
// and at its resting place at 1.
constexpr double band = overlay_geometry::topInset;
constexpr double slabRadius = overlay_geometry::slabCornerRadius;
// The same figure as the exit spring in dismissThen is given; change the two together, or the
// callback no longer falls at the end of the motion.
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
        // A quarter point is left free on each side, half the width of the 0.5-point hairline, so
        // an edge stroked along the shape stays inside the widget.
        overlay_style::paintGlassCard(p, overlay_style::roundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), slabRadius));
    }
};

}  // namespace

OverlayView::OverlayView(OverlayViewModel* model, OverlaySlabLayout* layout, Callbacks callbacks, double maxSlabHeight,
                         QWidget* parent)
    : QWidget(parent), model_(model), layout_(layout), callbacks_(std::move(callbacks)), maxSlabHeight_(maxSlabHeight) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without a field on it the slab holds the keyboard itself: a pane named
    // after its stage, so a screen reader says where the focus is.
    accessibility::setRole(this, QAccessible::Pane);
    // Behind everything: once the view is in its panel, the panel shows
    // nothing of its own around the slab.
    (new WindowAccessor([](QWidget* window) { makeWindowTransparent(window, true, QStringLiteral("overlay")); }, this))->lower();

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

    // The header is made once and stays at index 0 of the column. The other rows are replaced at
    // each stage change, and their insert positions count on it being there.
    header_ = new OverlayHeader(column_);
    slabColumn_->addWidget(header_);

    // The order matters: handleStageChange gives the focus to editor_ or field_, which
    // rebuildStage has just created or cleared.
    connect(model_, &OverlayViewModel::improveStageChanged, this, [this] {
        rebuildStage();
        handleStageChange();
    });
    connect(model_, &OverlayViewModel::transformNameChanged, this, [this] { rebuildHeader(); });
    connect(model_, &OverlayViewModel::noticeChanged, this, [this] { rebuildHeader(); });
    connect(&DesktopMotionSetting::instance(), &DesktopMotionSetting::reduceMotionChanged, this,
            [this] { header_->setReduceMotion(OverlayDesktop::current().reduceMotion()); });
    // Typing comes round this way too: the editor writes to the model and the model's signal leads
    // back here, so the text must be set without moving the cursor.
    connect(model_, &OverlayViewModel::editedImprovedPromptChanged, this, [this] {
        if (editor_) editor_->setTextKeepingCursor(model_->editedImprovedPrompt());
        publishPreferences();
    });
    connect(model_, &OverlayViewModel::improveInstructionChanged, this, [this] {
        // Without the comparison each typed letter would come back through the model and replace
        // the field's text, putting the cursor at the start.
        if (field_ && field_->toPlainText() != model_->improveInstruction()) field_->setPlainText(model_->improveInstruction());
        updateActionStates();
    });
    connect(model_, &OverlayViewModel::inputChanged, this, [this] {
        // Only the loading subtitle shows the input; rebuilding in another stage would throw away
        // the editor or field in use.
        if (model_->improveStage().is(Case::loading)) rebuildContent();
        placeSlab();
    });
    connect(layout_, &OverlaySlabLayout::widthChanged, this, [this] {
        placeSlab();
        publishPreferences();
    });
    connect(layout_, &OverlaySlabLayout::manualHeightChanged, this, [this] { placeSlab(); });

    rebuildStage();
    // Set before the first placeSlab, so that the slab starts at its height instead of animating
    // towards it.
    shownSlabHeight_ = slabHeight();
    placeSlab();
}

OverlayView::~OverlayView() = default;

// MARK: heights

double OverlayView::textWidth() const { return (layout_ ? layout_->width() : 640) - metrics::textInset; }

// The base is remeasured at each call. A subtitle 51.2 high gives 52 + 80 = 132; one 300 high is
// capped, 112 + 80 = 192. Outside loading the answer is 80, the same as for an empty subtitle.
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
    // Measured only when it counts: a manual height wins in every stage, and the other stages use
    // the measured content height.
    const double base = (!manual && stage.is(Case::loading)) ? loadingBaseNow() : 0;
    return metrics::slabHeight(stage, manual, base, measuredContentHeight_, maxSlabHeight_);
}

// The new height is stored before the callback and the placing, since slabHeight() reads it for
// the stages other than loading.
void OverlayView::reportHeight(double h) {
    measuredContentHeight_ = h;
    if (callbacks_.onSlabHeightChange) callbacks_.onSlabHeightChange(h);
    placeSlab();
}

// First estimate of the height, from the result in the system font; the failed and rate-limited
// stages get none here and wait for handleContentHeightPreference. A manual height switches all of
// this off.
void OverlayView::recomputeContentHeight() {
    if (!model_ || !layout_ || layout_->manualHeight()) return;
    const Stage& stage = model_->improveStage();
    const double chrome = metrics::chromeHeight(stage, explanationOpen_, measuredRationaleHeight_);
    QString result;
    if (auto own = text::stageResultText(stage)) result = text::acceptedText(stage, model_->editedImprovedPrompt());
    const double resultHeight = metrics::measureTextHeight(result, overlay_style::systemFont(14), textWidth());
    const auto h = metrics::recomputedHeight(stage, chrome, resultHeight, result.isEmpty(), loadingBaseNow(), maxSlabHeight_);
    // A change of 1 or less is not reported, so 200 to 200.8 leaves the stored height alone. The
    // slab is placed even then, because a loading slab takes its height from the subtitle and not
    // from the stored value.
    if (h && metrics::shouldReport(*h, measuredContentHeight_)) reportHeight(*h);
    else placeSlab();
}

// Second estimate, from the stage text in the brand font. Loading and refining are left out
// because their heights do not depend on that text.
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
        // The real rows are asked here, at the slab's width, because a wrapped card grows taller
        // as the slab narrows. With 150 from the text, 180 needed and a limit of 400 the slab gets
        // 180; the limit still wins over the need.
        const double needed = slabColumn_->hasHeightForWidth() ? slabColumn_->totalHeightForWidth(w) : slabColumn_->totalMinimumSize().height();
        h = std::min(maxSlabHeight_, std::max(*h, needed));
    }
    if (h && metrics::shouldReport(*h, measuredContentHeight_)) reportHeight(*h);
}

void OverlayView::handleRationaleHeightPreference(double value) {
    if (!layout_ || layout_->manualHeight()) return;
    // Differences up to half a point are dropped. The height is kept even while the list is
    // closed, but only an open list changes the slab.
    if (std::abs(value - measuredRationaleHeight_) > 0.5) {
        measuredRationaleHeight_ = value;
        if (explanationOpen_) recomputeContentHeight();
    }
}

// Measures the stage text and the explanation list and passes on only what changed since the last
// call. An unset last value counts as changed, which is how handleStageChange forces a new round.
void OverlayView::publishPreferences() {
    if (!model_) return;
    // The sizing copy: the stage text in the brand face, as the slab lays it out.
    const QString sizing = metrics::sizingText(model_->improveStage(), model_->input(), model_->editedImprovedPrompt());
    const double copy = metrics::measureTextHeight(sizing, overlay_style::brandFont(14), textWidth());
    if (!lastSizingCopyHeight_ || *lastSizingCopyHeight_ != copy) {
        // Stored before the handler runs: reporting a height can lead to a width change and so
        // back into this method, and the nested call then stops at an equal height.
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
    // Hiding and showing the view again must not replay the entry or take the focus a second time.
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
        // A child of the slab and not of the column, so it covers the slab's current frame;
        // placeSlab resizes it along with the slab.
        arc_ = new ArcTraceLoader(slabRadius, 6, slab_);
        arc_->setGeometry(slab_->rect());
        arc_->show();
        arc_->raise();
        // Needed for loading, since publishPreferences leads to handleContentHeightPreference,
        // which returns at once in this stage.
        recomputeContentHeight();
    }
    publishPreferences();
    nameAfterStage();
    // The slab itself takes the focus when there is nothing to type in, so that Return and Escape
    // still reach keyPressEvent.
    if (!editor_ && !field_) setFocus(Qt::OtherFocusReason);
    else if (editor_) editor_->setFocus(Qt::OtherFocusReason);
    else if (field_) field_->setFocus(Qt::OtherFocusReason);
}

void OverlayView::nameAfterStage() {
    if (!model_) return;
    const Stage stage = model_->improveStage();
    // The stage's title ("Couldn't improve", "Just a moment"; "Working" while
    // loading) and, as its description, the keys that act on it.
    setAccessibleName(stage.is(Case::loading) ? QStringLiteral("Working")
                                              : overlay_text::title(stage, model_->transformName()));
    setAccessibleDescription(overlay_text::keyHint(stage));
}

void OverlayView::handleStageChange() {
    if (!model_) return;
    // A copy and not a reference, so the stage stays the same here while the setters below emit
    // their signals.
    const Stage stage = model_->improveStage();
    // The old stage's list height must not count in the new chrome height; clearing the last value
    // makes publishPreferences measure the new list.
    measuredRationaleHeight_ = 0;
    lastRationaleHeight_.reset();
    if (auto* r = stage.asReady()) playChimeOnce(r->cached);
    if (stage.is(Case::refined) && !didPlayRefinedChime_) {
        didPlayRefinedChime_ = true;
        OverlayChime::instance().play();
    }
    if (!stage.is(Case::loading)) retireLoader();
    nameAfterStage();
    switch (stage.stageCase()) {
    case Case::ready:
        // Replaces any edit left from an earlier result, which acceptedText would otherwise prefer
        // to the new one.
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
    // rebuildContent filled the editor before the prompt was replaced above, so the new text is
    // set here once more.
    if (editor_) editor_->setTextKeepingCursor(model_->editedImprovedPrompt());
    rebuildExplanation();
    recomputeContentHeight();
    // Forgotten on purpose: two failures with equally high messages would otherwise look
    // unchanged, and recomputeContentHeight gives no height for that stage.
    lastSizingCopyHeight_.reset();
    publishPreferences();
}

void OverlayView::playChimeOnce(bool cached) {
    // A cached result neither plays nor uses up the one chime: a fresh result after it still
    // sounds, while coming back to it from refining does not sound again.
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
    // Slightly later than the 0.2 morph, so the loader is removed after it has finished. Two stage
    // changes in quick succession can schedule this twice; the second finds arc_ null and does
    // nothing.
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
    // Content goes to index 1, the explanation to index 2 and the buttons to the end, so they are
    // built in this order.
    rebuildHeader();
    rebuildContent();
    rebuildExplanation();
    rebuildActionBar();
    if (arc_) arc_->raise();
}

void OverlayView::rebuildHeader() {
    if (!model_) return;
    header_->showStage(model_->improveStage(), model_->transformName(), OverlayDesktop::current().reduceMotion(),
                       model_->notice());
}

void OverlayView::rebuildContent() {
    if (!model_) return;
    // After the first appearance a stage's content comes and goes with a
    // scale-from-0.98 and fade transition (none with reduced motion).
    const bool transition = appeared_ && isVisible() && !OverlayDesktop::current().reduceMotion();
    if (content_) {
        // The picture must be taken while the old content is still visible and in its place; after
        // hide() keepOutgoingPicture would return without one.
        if (transition) keepOutgoingPicture(content_);
        slabColumn_->removeWidget(content_);
        content_->hide();
        // Deleted later and not at once, because the stage change may come from a key press that
        // this very widget is still handling.
        content_->deleteLater();
    }
    editor_ = nullptr;
    field_ = nullptr;
    failureCard_ = nullptr;

    // The hooks are stored in the content's widgets, so they hold a guarded pointer and do nothing
    // once the view is gone.
    QPointer<OverlayView> self(this);
    OverlayStageContent::Hooks hooks{[self](const QString& t) {
                                         if (self && self->callbacks_.onAccept) self->callbacks_.onAccept(t);
                                     },
                                     [self] {
                                         if (self && self->callbacks_.onCancel) self->callbacks_.onCancel();
                                     },
                                     [self] {
                                         if (self && self->callbacks_.onImproveRequest) self->callbacks_.onImproveRequest();
                                     },
                                     [self] {
                                         if (self && self->callbacks_.onImproveSubmit) self->callbacks_.onImproveSubmit();
                                     },
                                     [self] { return self && self->live(); }};
    const OverlayStageContent built = OverlayStageContent::build(*model_, std::move(hooks), column_);
    editor_ = built.editor;
    field_ = built.field;
    failureCard_ = built.failureCard;
    content_ = built.widget;
    // The content takes the spare height, except in refining, where its box has a fixed height and
    // rebuildActionBar adds a stretch instead.
    slabColumn_->insertWidget(1, content_, model_->improveStage().is(Case::refining) ? 0 : 1);
    content_->show();
    if (transition) startContentTransition();
}

// Leaves a still image of the old content in the column to fade out while the widget itself goes
// away. It lies outside the layout, lets the mouse through and sits below the new content. An
// earlier picture is deleted first, so there is at most one.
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
            // The cast holds because keepOutgoingPicture gives each picture an effect of this
            // type. The two run opposite ways: at 0.3 the new content is at 0.3 and the old at
            // 0.7.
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
    // It lives inside the box just removed, so the pointer is cleared even when the new stage has
    // no explanation; publishPreferences and toggleExplanation test it.
    disclosure_ = nullptr;
    const auto explanation = text::stageExplanation(model_->improveStage());
    // A screen reader in the result hears how to reach the list.
    if (editor_) editor_->setAccessibleDescription(explanation ? ExplanationDisclosure::keys() : QString());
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
    // Cleared before the early return below: loading has no buttons, and keyPressEvent relies on
    // null to know that.
    defaultButton_ = nullptr;
    cancelButton_ = nullptr;

    const Stage& stage = model_->improveStage();
    if (stage.is(Case::loading)) return;
    if (stage.is(Case::refining)) slabColumn_->addStretch(1);

    // The actions that end the overlay go through methods that play the exit first. Improve,
    // submit and retry are passed on as they are, since the slab stays up for them.
    OverlayActionBar::Actions actions{[this] { accept(); },
                                      [this] { cancel(); },
                                      [this] { backToImproved(); },
                                      callbacks_.onImproveRequest,
                                      callbacks_.onImproveSubmit,
                                      callbacks_.onRetry,
                                      [this] { runFailureAction(callbacks_.openSignIn); },
                                      [this] { runFailureAction(callbacks_.openAccessibilitySettings); },
                                      [this] { return live(); }};
    auto* bar = new OverlayActionBar(stage, std::move(actions), column_);
    defaultButton_ = bar->defaultButton();
    cancelButton_ = bar->cancelButton();
    actionBar_ = bar;
    slabColumn_->addWidget(actionBar_);
    actionBar_->show();
    updateActionStates();
}

// Run after each build of the bar and each change of the instruction. In the failed and
// rate-limited stages the button's state is left as the bar set it.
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
        // Read when the delay has passed, not at the click, so it is the model's text at that
        // moment that is delivered.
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
    // The operation is copied into the closure, as the reference would not be a sound thing to
    // keep through the delay. Cancel runs first, so the overlay is told to close before the
    // sign-in or settings action starts.
    dismissThen([this, operation] {
        if (callbacks_.onCancel) callbacks_.onCancel();
        if (operation) operation();
    });
}

void OverlayView::dismissThen(std::function<void()> action) {
    // The first request wins: Escape pressed just after Accept adds no cancel. The flag is not
    // reset here, so a view that has begun to leave does not come back.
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
    // Restoring the stage runs the whole stage change at once through the model's signal, which
    // also replaces the field. The instruction is cleared afterwards, so the next refinement
    // starts empty.
    if (const auto& pair = model_->lastReady()) model_->setImproveStage(Stage::ready(pair->result, pair->cached));
    model_->setImproveInstruction(QString());
    // Matters when there was no earlier result to restore: the field is then still there, and the
    // slab takes the keyboard from it.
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
    // Starts from the present value, so an exit during the entry carries on from there, for
    // example from 0.6 down to 0, without a jump.
    presentAnimation_.start(
        presentation_, presented ? 1 : 0, curve,
        [this](double v) {
            presentation_ = v;
            entry_->setPresentation(v);
            // At rest the effect is switched off and the slab is painted directly. The absolute
            // value keeps it on when the spring runs past 1.
            entry_->setEnabled(std::abs(v - 1) > 0.001);
            placeSlab();
        },
        {}, lead);
}

// Jumps to the end state of whatever is running. The height animation is stopped and the shown
// height set to the target before placeSlab, which would otherwise start a new animation.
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

// Single place where height, presentation and width become geometry; the animations call it on
// each step. The shown height trails the target: it follows at once during an interactive resize
// or while hidden, and by a spring otherwise.
void OverlayView::placeSlab() {
    const double target = slabHeight();
    if (target != shownSlabHeight_ && !heightAnimation_.isRunning()) {
        if (layout_ && layout_->isInteractivelyResizing()) {
            shownSlabHeight_ = target;
        } else if (isVisible()) {
            const double from = shownSlabHeight_;
            // Each step comes back into placeSlab, where the running animation keeps a second one
            // from starting.
            heightAnimation_.start(from, target, Curve::spring(0.25, 1.0), [this](double v) {
                shownSlabHeight_ = v;
                placeSlab();
            });
        } else {
            shownSlabHeight_ = target;
        }
    } else if (heightAnimation_.isRunning() && layout_ && layout_->isInteractivelyResizing()) {
        // The user has taken hold of the edge: a spring still running would lag behind the
        // pointer, so the slab jumps to the target.
        heightAnimation_.stop();
        shownSlabHeight_ = target;
    }
    const double w = layout_ ? layout_->width() : width();
    const double h = std::round(shownSlabHeight_);
    const double offset = (1 - presentation_) * band;
    // Centred across and standing on the view's bottom edge: a 640 by 200 slab in a view of 700 by
    // 400 lies at x 30, y 200 once fully presented.
    const QRect g(int((width() - w) / 2), int(std::round(height() - h + offset)), int(w), int(h));
    // The larger of shown and target height. Growing from 160 to 240, the column has 240 from the
    // start; shrinking from 240 to 160, it is 200 when the slab is 200 and follows it down.
    const QRect columnRect(0, 0, int(w), int(std::max(h, std::round(target))));
    if (column_->geometry() != columnRect) column_->setGeometry(columnRect);
    // Signals only a real change of frame, so repeated calls are cheap. A move or a new width
    // counts as well as a new height.
    if (slab_->geometry() != g) {
        slab_->setGeometry(g);
        if (arc_) arc_->setGeometry(slab_->rect());
        Q_EMIT slabHeightChanged();
    }
}

// MARK: reading

bool OverlayView::isPromptEditorFocused() const { return editor_ && editor_->hasFocus(); }
bool OverlayView::isImproveInstructionFocused() const { return field_ && field_->hasFocus(); }

// Empty while loading, which has no action bar.
QList<OverlayActionButton*> OverlayView::actionButtons() const {
    return actionBar_ ? actionBar_->buttons() : QList<OverlayActionButton*>{};
}

// Compares with the accessible name and returns the first match, or null. The pointer lasts only
// until the bar is rebuilt at the next stage change.
OverlayActionButton* OverlayView::actionButton(const QString& title) const {
    for (auto* b : actionButtons())
        if (b->accessibleName() == title) return b;
    return nullptr;
}

QString OverlayView::titleText() const { return header_->titleText(); }

QString OverlayView::hintText() const { return header_->hintText(); }

std::optional<QString> OverlayView::intentChipText() const { return header_->intentChipText(); }

LoadingStatusTitle* OverlayView::loadingTitle() const { return header_->loadingTitle(); }

StageIconView* OverlayView::stageIcon() const { return header_->stageIcon(); }

// Empty when the header shows no icon.
QString OverlayView::stageIconSymbol() const { return header_->stageIcon() ? header_->stageIcon()->symbol() : QString(); }

ScaleFadeEffect* OverlayView::contentTransition() const { return contentEffect_; }

// In the view's coordinates and as placed now, so during an animation it is a passing frame and
// not the final one.
QRect OverlayView::slabFrame() const { return slab_->geometry(); }

}  // namespace corvane
