/*
 * Computes how tall the slab should be for a stage, from fixed amounts per stage plus the height
 * of its text. sizingText picks the text and measureTextHeight measures it; chromeHeight and
 * loadingBase supply the amounts that the last step, recomputedHeight or heightFromSizingCopy,
 * takes as arguments. Final heights are raised to a floor first and capped by maxSlabHeight last,
 * so the cap wins if the two conflict.
 */
#include "overlay/OverlaySlabMetrics.h"

#include <QFontMetricsF>

#include <algorithm>
#include <array>
#include <cmath>

#include "overlay/OverlayFailureKind.h"
#include "overlay/OverlayStageText.h"

namespace corvane::slab_metrics {

using Case = Stage::Case;

double chromeHeight(const Stage& stage, bool explanationOpen, double rationaleHeight) {
    switch (stage.stageCase()) {
    case Case::refining: return refiningChrome;
    case Case::failed:
    case Case::rateLimited: return 166;
    case Case::ready:
    case Case::refined:
        // With a rationale 40 high, an open explanation gives 175 + 8 + 40 = 223.
        if (overlay_text::stageExplanation(stage)) return explanationOpen ? 175 + 8 + rationaleHeight : 175;
        return 144;
    case Case::loading: return 144;
    }
    return 144;
}

double loadingBase(const QString& subtitle, double subtitleHeight) {
    if (subtitle.isEmpty()) return 80;
    // The cap limits the text alone, before the fixed 80 is added: a subtitle height of 31.2
    // counts as 32 and gives 112, if the cap allows it.
    return std::min(loadingTextCap, std::ceil(subtitleHeight)) + 62 + 18;
}

double slabHeight(const Stage& stage, const std::optional<double>& manualHeight, double loadingBaseValue,
                  double measuredContentHeight, double maxSlabHeight) {
    // A height the user chose wins even while loading, and then contentFloor applies in place of
    // loadingFloor.
    if (!manualHeight && stage.is(Case::loading)) return std::min(std::max(loadingFloor, loadingBaseValue), maxSlabHeight);
    const double h = manualHeight.value_or(measuredContentHeight);
    return std::min(std::max(contentFloor, h), maxSlabHeight);
}

QString sizingText(const Stage& stage, const QString& input, const QString& editedImprovedPrompt) {
    switch (stage.stageCase()) {
    case Case::loading: return overlay_text::loadingSubtitle(stage.asLoading()->kind, input);
    case Case::ready:
    case Case::refined: return overlay_text::acceptedText(stage, editedImprovedPrompt);
    case Case::failed: return userMessage(stage.asFailed()->error);
    case Case::rateLimited: return stage.asRateLimited()->message;
    case Case::refining: return {};
    }
    return {};
}

std::optional<double> recomputedHeight(const Stage& stage, double chrome, double resultTextHeight, bool resultTextEmpty,
                                       double loadingBaseValue, double maxSlabHeight) {
    double candidate = 0, floorValue = contentFloor;
    switch (stage.stageCase()) {
    case Case::ready:
    case Case::refined:
        // Empty text and text shorter than emptyResultHeight take the same room, so the slab does
        // not jump when a first short line appears.
        candidate = chrome + (resultTextEmpty ? emptyResultHeight : std::max(emptyResultHeight, std::ceil(resultTextHeight)));
        break;
    case Case::loading:
        candidate = loadingBaseValue;
        floorValue = loadingFloor;
        break;
    case Case::refining: candidate = chrome; break;
    case Case::failed:
    // Failure cards get no height here; heightFromSizingCopy handles them from the measured copy.
    case Case::rateLimited: return std::nullopt;
    }
    return std::min(maxSlabHeight, std::max(floorValue, candidate));
}

std::optional<double> heightFromSizingCopy(const Stage& stage, double chrome, double copyHeight, double maxSlabHeight) {
    double m;
    switch (stage.stageCase()) {
    case Case::ready:
    case Case::refined: m = std::max(copyHeight, emptyResultHeight); break;
    case Case::failed:
    case Case::rateLimited: m = std::max(copyHeight, 0.0); break;
    default: return std::nullopt;
    }
    return std::min(maxSlabHeight, std::max(contentFloor, chrome + m));
}

double measureTextHeight(const QString& text, const QFont& font, double width) {
    if (text.isEmpty()) return 0;
    // A slab measures the same few texts again and again while it shows (its
    // subtitle on every height it works out): the last few answers are kept.
    struct Measured {
        QString text;
        QString font;
        double width;
        double height;
    };
    // Each thread has its own entries, so no lock is needed. They are overwritten in turn, and a
    // hit does not make an entry last longer.
    thread_local std::array<Measured, 8> recent;
    thread_local size_t next = 0;
    const QString fontKey = font.key();
    // Unused entries hold empty text, which returned above, so they cannot match.
    for (const Measured& m : recent)
        if (m.width == width && m.text == text && m.font == fontKey) return m.height;
    const QFontMetricsF fm(font);
    // The width is kept at 1 or more, and the huge height leaves wrapping alone to decide the
    // result.
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e7), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    recent[next] = Measured{text, fontKey, width, r.height()};
    next = (next + 1) % recent.size();
    return r.height();
}

}  // namespace corvane::slab_metrics
