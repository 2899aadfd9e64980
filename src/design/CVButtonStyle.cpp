/*
 * Turns a button style and its pressed and hovered flags into the colours, margins and radii a
 * button is drawn with. The functions keep no state, so a caller asks again after a state or
 * scheme change. fill and cornerRadius visit the variant and stop compiling when an alternative is
 * unhandled; the others test for particular styles and give the rest a default, so a new style
 * passes through them silently.
 */
#include "design/CVButtonStyle.h"

namespace corvane::buttonStyles {
namespace {

// Merges the call operators of several lambdas into one overload set, so std::visit picks the
// branch by the alternative held.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Deduces the bases from the braced lambdas, whose types can't be written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

const QColor kClear = QColor(0, 0, 0, 0);

}  // namespace

QColor fill(const CVButtonStyle& style, ColorScheme scheme, CVButtonState state) {
    return std::visit(
        Overloaded{
            [&](const CVHoverButtonStyle&) {
                if (state.pressed) return theme::neutral(scheme, 0.14, 0.11);
                if (state.hovered) return theme::neutral(scheme, 0.10, 0.07);
                return kClear;
            },
            [&](const CVNavRowButtonStyle& s) {
                if (state.pressed) return theme::neutral(scheme, 0.14, 0.11);
                // Tested before hover, so an active row keeps 0.07 or 0.05 under the pointer and
                // only a press changes it.
                if (s.isActive) return theme::neutral(scheme, 0.07, 0.05);
                if (state.hovered) return theme::neutral(scheme, 0.10, 0.07);
                return kClear;
            },
            [&](const CVLinkButtonStyle&) {
                // Pressing a link that is already hovered leaves its fill as it is.
                if (state.pressed || state.hovered) return theme::neutral(scheme, 0.10, 0.07);
                return kClear;
            },
            [&](const CVRowButtonStyle&) {
                if (state.pressed) return theme::neutral(scheme, 0.14, 0.11);
                if (state.hovered) return theme::neutral(scheme, 0.06, 0.045);
                return kClear;
            },
            [&](const CVProminentButtonStyle&) { return kClear; },
            [&](const CVBorderedProminentButtonStyle&) {
                const QColor accent = theme::accent(scheme);
                // Qt divides the HSV value by 1.18 here and multiplies it by 1.08 for hover: 200
                // becomes about 169 or 216.
                if (state.pressed) return accent.darker(118);
                if (state.hovered) return accent.lighter(108);
                return accent;
            },
            [&](const CVBorderedButtonStyle&) {
                // Dark uses translucent white that strengthens with interaction; light uses opaque
                // greys that darken from white.
                if (scheme == ColorScheme::Dark) {
                    if (state.pressed) return theme::white(0.22);
                    return theme::white(state.hovered ? 0.17 : 0.13);
                }
                if (state.pressed) return QColor(228, 228, 231);
                return state.hovered ? QColor(248, 248, 250) : QColor(255, 255, 255);
            },
        },
        style);
}

std::optional<QColor> border(const CVButtonStyle& style, ColorScheme scheme, CVButtonState state) {
    if (const auto* nav = std::get_if<CVNavRowButtonStyle>(&style)) {
        // One border serves all three conditions; a row that is idle and inactive has none.
        if (nav->isActive || state.hovered || state.pressed) return theme::neutral(scheme, 0.08, 0.07);
        return std::nullopt;
    }
    if (std::holds_alternative<CVBorderedButtonStyle>(style)) return theme::neutral(scheme, 0.10, 0.12);
    return std::nullopt;
}

qreal labelOpacity(const CVButtonStyle& style, CVButtonState state) {
    if (std::holds_alternative<CVProminentButtonStyle>(style)) {
        if (state.pressed) return 0.82;
        if (state.hovered) return 0.92;
    }
    return 1.0;
}

QMargins padding(const CVButtonStyle& style) {
    if (std::holds_alternative<CVLinkButtonStyle>(style)) return {6, 3, 6, 3};
    if (std::holds_alternative<CVBorderedProminentButtonStyle>(style) ||
        std::holds_alternative<CVBorderedButtonStyle>(style))
        return {12, 5, 12, 5};
    return {};
}

std::optional<QColor> labelColor(const CVButtonStyle& style, ColorScheme) {
    if (std::holds_alternative<CVBorderedProminentButtonStyle>(style)) return QColor(Qt::white);
    return std::nullopt;
}

bool showsPointingHand(const CVButtonStyle& style) {
    return !std::holds_alternative<CVBorderedProminentButtonStyle>(style) &&
           !std::holds_alternative<CVBorderedButtonStyle>(style);
}

bool animatesPress(const CVButtonStyle& style) {
    return !std::holds_alternative<CVLinkButtonStyle>(style) && !std::holds_alternative<CVProminentButtonStyle>(style);
}

qreal cornerRadius(const CVButtonStyle& style) {
    // The branches must share one return type for std::visit, hence qreal(6) rather than a plain
    // int 6.
    return std::visit(Overloaded{
                          [](const CVHoverButtonStyle& s) { return s.cornerRadius; },
                          [](const CVNavRowButtonStyle& s) { return s.cornerRadius; },
                          [](const CVLinkButtonStyle&) { return qreal(6); },
                          [](const CVRowButtonStyle& s) { return s.cornerRadius; },
                          [](const CVProminentButtonStyle&) { return qreal(0); },
                          [](const CVBorderedProminentButtonStyle&) { return qreal(6); },
                          [](const CVBorderedButtonStyle&) { return qreal(6); },
                      },
                      style);
}

bool isCircular(const CVButtonStyle& style) {
    // Null for the other styles, which are then not circular. cornerRadius doesn't look at this
    // flag and still returns the field, 8 by default, for a circle.
    const auto* hover = std::get_if<CVHoverButtonStyle>(&style);
    return hover && hover->isCircular;
}

// Same values as the CVRowButtonStyle branch of fill; changing one alone makes the two kinds of
// row differ.
QColor rowHoverFill(ColorScheme scheme, bool pressed, bool hovered) {
    if (pressed) return theme::neutral(scheme, 0.14, 0.11);
    if (hovered) return theme::neutral(scheme, 0.06, 0.045);
    return kClear;
}

}  // namespace corvane::buttonStyles
