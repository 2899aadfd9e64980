/*
 * Holds the equality and the setters behind one overlay's state. Each setter stores its value
 * before it emits, so a slot that reads the model back sees the new state. Except for the last
 * ready pair, a write is first compared with the stored value, and for the stage that test is the
 * payload comparison below.
 */
#include "overlay/OverlayViewModel.h"

namespace corvane {

using Stage = OverlayViewModel::ImproveStage;

// The case comes from the variant's index, so the enum and the variant's alternatives must keep
// the same order: index 2 is Refined and gives "refined".
QString Stage::caseName() const {
    switch (stageCase()) {
    case Case::loading: return QStringLiteral("loading");
    case Case::ready: return QStringLiteral("ready");
    case Case::refined: return QStringLiteral("refined");
    case Case::failed: return QStringLiteral("failed");
    case Case::rateLimited: return QStringLiteral("rateLimited");
    case Case::refining: return QStringLiteral("refining");
    }
    return {};
}

bool operator==(const Stage& a, const Stage& b) {
    // Past this check both hold the same alternative, so b's accessor below can't return nullptr
    // once a's has matched.
    if (a.value_.index() != b.value_.index()) return false;
    if (auto* x = a.asLoading()) return x->kind == b.asLoading()->kind;
    if (auto* x = a.asReady()) return x->result == b.asReady()->result && x->cached == b.asReady()->cached;
    if (auto* x = a.asRefined()) return x->text == b.asRefined()->text && x->explanation == b.asRefined()->explanation;
    if (auto* x = a.asFailed()) return x->error == b.asFailed()->error;
    if (auto* x = a.asRateLimited()) {
        auto* y = b.asRateLimited();
        // A wait of 30 against none differs here, before either optional is dereferenced.
        if (x->message != y->message || x->retryAfter.has_value() != y->retryAfter.has_value()) return false;
        return !x->retryAfter || *x->retryAfter == *y->retryAfter;
    }
    return true;  // refining
}

OverlayViewModel::OverlayViewModel(QString input, QObject* parent) : QObject(parent), input_(std::move(input)) {}

void OverlayViewModel::setInput(const QString& value) {
    if (input_ == value) return;
    input_ = value;
    Q_EMIT inputChanged();
}

void OverlayViewModel::setTransformName(const std::optional<QString>& value) {
    // An absent name and an empty one differ, so going from one to the other notifies.
    if (transformName_ == value) return;
    transformName_ = value;
    Q_EMIT transformNameChanged();
}

void OverlayViewModel::setImproveStage(const ImproveStage& value) {
    if (improveStage_ == value) return;
    improveStage_ = value;
    Q_EMIT improveStageChanged();
}

void OverlayViewModel::setImproveInstruction(const QString& value) {
    if (improveInstruction_ == value) return;
    improveInstruction_ = value;
    Q_EMIT improveInstructionChanged();
}

void OverlayViewModel::setLastReady(const std::optional<ReadyPair>& value) {
    lastReady_ = value;
    Q_EMIT lastReadyChanged();
}

void OverlayViewModel::setNotice(const std::optional<QString>& value) {
    if (notice_ == value) return;
    notice_ = value;
    Q_EMIT noticeChanged();
}

void OverlayViewModel::setEditedImprovedPrompt(const QString& value) {
    if (editedImprovedPrompt_ == value) return;
    editedImprovedPrompt_ = value;
    Q_EMIT editedImprovedPromptChanged();
}

}  // namespace corvane
