#pragma once

#include <QColor>
#include <QMargins>

#include <optional>
#include <variant>

#include "design/Theme.h"

namespace corvane {

// Button styles: how a CVButton draws its feedback behind (or on) its label.
// Fills are white in the dark scheme and black in the light one at a small
// opacity; pressed wins over active (navigation rows) over hovered.

// Icon buttons: a rounded rectangle, or a circle when isCircular.
struct CVHoverButtonStyle {
    qreal cornerRadius = 8;
    bool isCircular = false;
};
// Sidebar navigation rows: adds an active state and a hairline border.
struct CVNavRowButtonStyle {
    bool isActive = false;
    qreal cornerRadius = 8;
};
// Text links: 6 points of padding left and right, 3 above and below, radius 6.
struct CVLinkButtonStyle {};
// List rows.
struct CVRowButtonStyle {
    qreal cornerRadius = 10;
};
// The prominent style fades its label instead of filling.
struct CVProminentButtonStyle {};
// The desktop's own bordered buttons, accent-filled or neutral (the looks the
// glass helpers fall back to).
struct CVBorderedProminentButtonStyle {};
struct CVBorderedButtonStyle {};

using CVButtonStyle = std::variant<CVHoverButtonStyle, CVNavRowButtonStyle, CVLinkButtonStyle, CVRowButtonStyle,
                                   CVProminentButtonStyle, CVBorderedProminentButtonStyle, CVBorderedButtonStyle>;

struct CVButtonState {
    bool pressed = false;
    bool hovered = false;
};

namespace buttonStyles {

// The fill behind the label for a state (transparent when none).
QColor fill(const CVButtonStyle& style, ColorScheme scheme, CVButtonState state);
// The border drawn over the fill, if any, for a state.
std::optional<QColor> border(const CVButtonStyle& style, ColorScheme scheme, CVButtonState state);
// The opacity of the label.
qreal labelOpacity(const CVButtonStyle& style, CVButtonState state);
// Padding the style adds around the label.
QMargins padding(const CVButtonStyle& style);
// The label colour the style insists on (bordered prominent: white), if any.
std::optional<QColor> labelColor(const CVButtonStyle& style, ColorScheme scheme);
// Whether the style shows the pointing-hand cursor while hovered.
bool showsPointingHand(const CVButtonStyle& style);
// Whether a press change animates (0.08 s); the link and prominent styles animate hover only.
bool animatesPress(const CVButtonStyle& style);
qreal cornerRadius(const CVButtonStyle& style);
bool isCircular(const CVButtonStyle& style);

// The row hover fill (CVRowHoverModifier): pressed white 0.14 / black 0.11,
// hovered white 0.06 / black 0.045, else clear.
QColor rowHoverFill(ColorScheme scheme, bool pressed, bool hovered);

}  // namespace buttonStyles
}  // namespace corvane
