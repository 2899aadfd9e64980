#pragma once

#include <QFont>
#include <QString>

#include <cmath>

#include <optional>

#include "overlay/OverlayViewModel.h"

namespace corvane {

// How tall the slab is: pure functions of the stage, the measured text heights
// and the layout, shared by the slab view, the window controller and tests.
namespace slab_metrics {

using Stage = OverlayViewModel::ImproveStage;

inline constexpr double loadingFloor = 100;
inline constexpr double contentFloor = 160;
inline constexpr double emptyResultHeight = 44;
inline constexpr double loadingTextCap = 112;
inline constexpr double refiningChrome = 228;
// Horizontal room the text loses to the slab's padding.
inline constexpr double textInset = 40;

// The slab height outside the measured text.
double chromeHeight(const Stage& stage, bool explanationOpen, double rationaleHeight);

// The loading slab before its floor: min(112, ceil(text)) + 80, or 80 when the
// subtitle is empty.
double loadingBase(const QString& subtitle, double subtitleHeight);

// The slab height of a render: a loading slab from its subtitle, every other
// stage from the measured content height; a manual height wins in every stage.
double slabHeight(const Stage& stage, const std::optional<double>& manualHeight, double loadingBase,
                  double measuredContentHeight, double maxSlabHeight);

// The text whose height decides the slab height.
QString sizingText(const Stage& stage, const QString& input, const QString& editedImprovedPrompt);

// The candidate after a stage change or explanation toggle; nullopt for the
// stages whose height only the sizing copy decides (failed, rate-limited).
std::optional<double> recomputedHeight(const Stage& stage, double chrome, double resultTextHeight, bool resultTextEmpty,
                                       double loadingBaseValue, double maxSlabHeight);

// The height from the sizing copy's measured height.
std::optional<double> heightFromSizingCopy(const Stage& stage, double chrome, double copyHeight, double maxSlabHeight);

// Whether a new height is far enough from the stored one to store and report.
inline bool shouldReport(double candidate, double stored) { return std::abs(candidate - stored) > 1; }

// The height of `text` wrapped into `width` points in `font`.
double measureTextHeight(const QString& text, const QFont& font, double width);

}  // namespace slab_metrics
}  // namespace corvane
