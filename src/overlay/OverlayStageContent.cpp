/*
 * Builds the middle part of the slab for the model's current stage and hands back raw pointers to
 * what it made. Each case creates its main widget without a parent and then moves it into a box
 * under the given parent, so deleting the box deletes everything in it. At most one of the editor,
 * field and failure card pointers is set, and the caller must drop them together with the box.
 * Typed text goes into the model through a guarded pointer, so a widget that outlives the model
 * writes nowhere.
 */
#include "overlay/OverlayStageContent.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "overlay/FailureCard.h"
#include "overlay/OverlayFailureKind.h"
#include "overlay/OverlayStageText.h"
#include "overlay/OverlayStyle.h"
#include "overlay/PromptEditor.h"
#include "overlay/RefineInstructionField.h"
#include "overlay/ShimmerText.h"

namespace corvane {

namespace text = overlay_text;
using overlay_style::padded;
using Case = OverlayViewModel::ImproveStage::Case;

namespace {

// The box of the refinement field: tinted, its border accent while focused.
class FieldBox : public QWidget {
public:
    using QWidget::QWidget;
    // Set after construction, once the field exists; until then paintEvent draws nothing. The
    // field belongs to this box as its child.
    QWidget* field = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!field) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half of the 1.5 wide focus pen, so the stroke's outer edge falls on the
        // field's edge (0.75 - 0.75 = 0). The 1 wide idle pen ends 0.25 inside it.
        const QRectF box = QRectF(field->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
        const QPainterPath shape = overlay_style::roundedRect(box, 10);
        p.fillPath(shape, overlay_style::withAlpha(overlay_style::secondary(), 0.10));
        const bool focused = field->hasFocus();
        QPen pen(focused ? overlay_style::withAlpha(overlay_style::accent(), 0.55) : overlay_style::withAlpha(overlay_style::secondary(), 0.18));
        pen.setWidthF(focused ? 1.5 : 1);
        p.strokePath(shape, pen);
    }
};

}  // namespace

OverlayStageContent OverlayStageContent::build(OverlayViewModel& model, Hooks hooks, QWidget* parent) {
    OverlayStageContent out;
    const auto& stage = model.improveStage();
    QPointer<OverlayViewModel> owner(&model);
    switch (stage.stageCase()) {
    case Case::loading: {
        auto* shimmer = new ShimmerText(text::loadingSubtitle(stage.asLoading()->kind, model.input()), overlay_style::brandFont(14), 5);
        shimmer->setAccessibleName(QStringLiteral("Working"));
        auto* box = new QWidget(parent);
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(20, 4, 20, 0);
        shimmer->setParent(box);
        l->addWidget(shimmer, 0, Qt::AlignTop);
        l->addStretch(1);
        out.widget = box;
        break;
    }
    case Case::ready:
    case Case::refined: {
        auto* editor = new PromptEditor({hooks.accept, hooks.cancel, hooks.improveRequest, hooks.live});
        editor->setPlainText(model.editedImprovedPrompt());
        // The editor scrolls: when the slab is short it is the one to give up
        // room, down to one line, so the "What changed?" rows keep theirs.
        editor->setMinimumHeight(QFontMetrics(editor->font()).lineSpacing());
        // Connected after setPlainText, so the first fill is not written back to the model as if
        // the user had typed it.
        QObject::connect(editor, &QPlainTextEdit::textChanged, editor, [owner, editor] {
            if (owner) owner->setEditedImprovedPrompt(editor->toPlainText());
        });
        out.editor = editor;
        out.widget = padded(editor, 19, 6, 19, 6, parent);
        break;
    }
    case Case::failed: {
        const auto kind = overlayFailureKind(stage.asFailed()->error);
        const FailureBadge badge = failureBadge(kind);
        out.failureCard = new FailureCard(badge.symbol, badge.title, userMessage(stage.asFailed()->error));
        out.widget = padded(out.failureCard, 20, 8, 20, 8, parent);
        break;
    }
    case Case::rateLimited: {
        out.failureCard = FailureCard::rateLimited(stage.asRateLimited()->message, stage.asRateLimited()->retryAfter);
        out.widget = padded(out.failureCard, 20, 12, 20, 12, parent);
        break;
    }
    case Case::refining: {
        // The submit test reads the model each time it is called, so it sees the current stage and
        // instruction and not those of the moment the field was built.
        auto* field = new RefineInstructionField(
            {[owner] { return owner && text::canSubmitRefine(owner->improveStage(), owner->improveInstruction()); },
             hooks.improveSubmit, hooks.cancel, hooks.live});
        field->setPlainText(model.improveInstruction());
        QObject::connect(field, &QPlainTextEdit::textChanged, field, [owner, field] {
            if (owner) owner->setImproveInstruction(field->toPlainText());
        });
        auto* box = new FieldBox(parent);
        box->field = field;
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(20, 8, 20, 8);
        field->setParent(box);
        l->addWidget(field);
        // With 8 above and 8 below, the field gets 110 - 16 = 94 of this height.
        box->setFixedHeight(110);
        out.field = field;
        out.widget = box;
        break;
    }
    }
    return out;
}

}  // namespace corvane
