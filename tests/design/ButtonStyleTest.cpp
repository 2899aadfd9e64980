// Button fills per style, state and scheme, read back from drawn pixels.
#include <QSignalSpy>
#include <QTest>

#include "DesignTestSupport.h"
#include "design/CVButton.h"
#include "design/CVRowHoverModifier.h"
#include "design/PointingHandCursor.h"

using namespace corvane;
using namespace corvane::test;

namespace {

// One row of the fill table. Every row is checked twice, against the colour the style function
// returns and against a pixel of a drawn button. Rows may share a name, because the trace adds the
// scheme.
struct FillCase {
    const char* name;
    CVButtonStyle style;
    bool hovered;
    bool pressed;
    ColorScheme scheme;
    QColor expected;  // the fill, before compositing
};

QColor W(qreal a) { return theme::white(a); }
QColor B(qreal a) { return theme::black(a); }
// Compared with QColor equality, so a fill that should be absent has to be transparent black;
// over() then leaves the grey background unchanged.
const QColor kClear(0, 0, 0, 0);
constexpr auto D = ColorScheme::Dark;
constexpr auto L = ColorScheme::Light;

// The rows fix the order of precedence: for hover, navigation and row styles pressed wins over
// hovered, and for the navigation row active sits between the two. The link style has a single
// fill for hovered and pressed.
std::vector<FillCase> fillCases() {
    const CVButtonStyle hover = CVHoverButtonStyle{8, false};
    const CVButtonStyle navActive = CVNavRowButtonStyle{true, 8};
    const CVButtonStyle navIdle = CVNavRowButtonStyle{false, 8};
    const CVButtonStyle link = CVLinkButtonStyle{};
    const CVButtonStyle row = CVRowButtonStyle{10};
    return {
        {"hover idle", hover, false, false, D, kClear},
        {"hover hovered", hover, true, false, D, W(0.10)},
        {"hover hovered", hover, true, false, L, B(0.07)},
        {"hover pressed", hover, true, true, D, W(0.14)},
        {"hover pressed", hover, true, true, L, B(0.11)},
        {"nav active", navActive, false, false, D, W(0.07)},
        {"nav active", navActive, false, false, L, B(0.05)},
        {"nav active beats hover", navActive, true, false, D, W(0.07)},
        {"nav pressed beats active", navActive, true, true, L, B(0.11)},
        {"nav idle hovered", navIdle, true, false, L, B(0.07)},
        {"nav idle", navIdle, false, false, L, kClear},
        {"link hovered", link, true, false, D, W(0.10)},
        {"link pressed same as hovered", link, true, true, D, W(0.10)},
        {"link pressed same as hovered", link, true, true, L, B(0.07)},
        {"row hovered", row, true, false, D, W(0.06)},
        {"row hovered", row, true, false, L, B(0.045)},
        {"row pressed", row, true, true, L, B(0.11)},
    };
}

}  // namespace

TEST(ButtonStyle, FillsPerStyleStateAndSchemeAreDrawn) {
    for (const auto& c : fillCases()) {
        SCOPED_TRACE(std::string(c.name) + " " + name(c.scheme));
        // Has to come before the button is drawn. It forces the scheme that the direct call below
        // gets as an argument, and with animations off the first picture already shows the final
        // fill.
        SchemeScope scope(c.scheme);
        // The state lists pressed first and hovered second, the reverse of the order in FillCase.
        EXPECT_EQ(buttonStyles::fill(c.style, c.scheme, {c.pressed, c.hovered}), c.expected);

        CVButton button(c.style);
        button.resize(60, 30);
        hover(&button, c.hovered);
        // Sets the pressed look without a mouse event, so no click is emitted and the hover state
        // set above stays as it is.
        button.setDown(c.pressed);
        const QImage image = renderOver(&button);
        // The centre of a 60 by 30 button with no label, so nothing but the fill covers the grey.
        // White at 0.10 over 128 gives 25.5 + 115.2, which rounds to 141.
        EXPECT_TRUE(near(image.pixelColor(30, 15), over(c.expected)));
    }
}

TEST(ButtonStyle, NavRowBorderShowsWhenActiveHoveredOrPressed) {
    const CVButtonStyle idle = CVNavRowButtonStyle{false, 8};
    const CVButtonStyle active = CVNavRowButtonStyle{true, 8};
    // An idle row with no state yields an empty result that tests false, not a transparent colour.
    // As above, the state is pressed, then hovered.
    EXPECT_FALSE(buttonStyles::border(idle, ColorScheme::Dark, {false, false}));
    EXPECT_EQ(buttonStyles::border(idle, ColorScheme::Dark, {false, true}), theme::white(0.08));
    EXPECT_EQ(buttonStyles::border(idle, ColorScheme::Light, {true, false}), theme::black(0.07));
    // Being active is enough for a border without any state, in the same colour as an idle row
    // that is pressed.
    EXPECT_EQ(buttonStyles::border(active, ColorScheme::Light, {false, false}), theme::black(0.07));

    // Drawn: the top edge of an idle row is clear, of an active row it is not.
    SchemeScope scope(ColorScheme::Light);
    CVButton idleRow(idle), activeRow(active);
    for (auto* b : {&idleRow, &activeRow}) b->resize(120, 32);
    // The middle of the top edge keeps clear of the rounded corners. Tolerance 0 demands the exact
    // background, so even a faint line would fail.
    EXPECT_TRUE(near(renderOver(&idleRow).pixelColor(60, 0), QColor(128, 128, 128), 0));
    // The active fill alone would give 122 here (128 times 0.95). The pixel has to differ from
    // that by more than 1 in some channel, which proves a border on top of the fill.
    EXPECT_FALSE(near(renderOver(&activeRow).pixelColor(60, 0), over(theme::black(0.05)), 1));
}

TEST(ButtonStyle, CircularHoverButtonDrawsACircleEvenWithACornerRadius) {
    SchemeScope scope(ColorScheme::Dark);
    // Both buttons have radius 8 and differ in the circular flag alone. In a 60 by 30 frame the
    // circle spans x 15 to 45, so x 8 and x 3 are outside it and x 30 is its centre.
    CVButton round(CVHoverButtonStyle{8, true}), square(CVHoverButtonStyle{8, false});
    for (auto* b : {&round, &square}) {
        b->resize(60, 30);
        hover(b, true);
    }
    const QColor background(128, 128, 128);
    // A point inside the rectangle but outside the centred 30-point circle.
    EXPECT_TRUE(near(renderOver(&round).pixelColor(8, 15), background, 0));
    EXPECT_TRUE(near(renderOver(&square).pixelColor(8, 15), over(theme::white(0.10))));
    EXPECT_TRUE(near(renderOver(&round).pixelColor(30, 15), over(theme::white(0.10))));
    // Clicks outside the circle miss the button.
    QSignalSpy clicked(&round, &QAbstractButton::clicked);
    QTest::mouseClick(&round, Qt::LeftButton, {}, QPoint(3, 15));
    EXPECT_EQ(clicked.count(), 0);
    // The spy keeps counting across both clicks, so a total of 1 means that this click alone was
    // accepted.
    QTest::mouseClick(&round, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_EQ(clicked.count(), 1);
}

TEST(ButtonStyle, ProminentStyleFadesItsLabelAndLinkPadsIt) {
    // The state is pressed, then hovered. With both set the pressed opacity of 0.82 wins over the
    // 0.92 for hover.
    EXPECT_DOUBLE_EQ(buttonStyles::labelOpacity(CVProminentButtonStyle{}, {true, true}), 0.82);
    EXPECT_DOUBLE_EQ(buttonStyles::labelOpacity(CVProminentButtonStyle{}, {false, true}), 0.92);
    EXPECT_DOUBLE_EQ(buttonStyles::labelOpacity(CVProminentButtonStyle{}, {false, false}), 1.0);
    // Even pressed, this style has no fill of its own, so the label opacity carries the feedback.
    // Just the alpha is compared, as the other channels do not matter at zero.
    EXPECT_EQ(buttonStyles::fill(CVProminentButtonStyle{}, ColorScheme::Dark, {true, true}).alpha(), 0);
    EXPECT_EQ(buttonStyles::padding(CVLinkButtonStyle{}), QMargins(6, 3, 6, 3));
    EXPECT_EQ(buttonStyles::padding(CVHoverButtonStyle{}), QMargins());

    CVButton link(CVLinkButtonStyle{}, QStringLiteral("Learn more"));
    CVButton plain(CVRowButtonStyle{}, QStringLiteral("Learn more"));
    // Both buttons have the same text, so its size cancels out and the link's padding remains: 6 +
    // 6 across and 3 + 3 down.
    EXPECT_EQ(link.sizeHint() - plain.sizeHint(), QSize(12, 6));
}

TEST(ButtonStyle, ReleasingInsideReturnsToTheHoverFill) {
    SchemeScope scope(ColorScheme::Dark);
    CVButton button(CVHoverButtonStyle{});
    button.resize(40, 40);
    // The synthetic enter stays in force until a leave event arrives, which is why the release
    // further down falls back to the hover fill and not to a clear one.
    hover(&button, true);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(near(renderOver(&button).pixelColor(20, 20), over(theme::white(0.14))));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(near(renderOver(&button).pixelColor(20, 20), over(theme::white(0.10))));
}

TEST(ButtonStyle, PointingHandWhileHoveredAndPairedPops) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    {
        // The inner block ends the button's life before the last check, so the destructor's effect
        // on the cursor stack can be seen.
        CVButton button(CVHoverButtonStyle{});
        hover(&button, true);
        // An assertion that stops the test, because the next line dereferences the cursor.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        hover(&button, true);  // a second enter does not push again
        // One leave has to empty the stack. Had the second enter pushed again, a cursor would
        // still be set here.
        hover(&button, false);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // Leaves the button hovered on purpose, so that its destructor has a push to undo.
        hover(&button, true);
    }
    // Destroyed while hovered: the push is undone.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ButtonStyle, RowHoverModifierSetsTheCallersFlagAndLeavesTheCursor) {
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    SchemeScope scope(ColorScheme::Light);
    CVRowHoverModifier row(10);
    row.resize(200, 40);
    QSignalSpy changed(&row, &CVRowHoverModifier::hoveredChanged);
    hover(&row, true);
    EXPECT_TRUE(row.isHovered());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Black at 0.045 over 128 gives 122.
    EXPECT_TRUE(near(renderOver(&row).pixelColor(100, 20), over(theme::black(0.045))));
    row.setPressed(true);
    // The pressed fill replaces the hover fill and is not laid over it: 128 times 0.89 gives 114.
    EXPECT_TRUE(near(renderOver(&row).pixelColor(100, 20), over(theme::black(0.11))));
    row.setPressed(false);
    hover(&row, false);
    EXPECT_FALSE(row.isHovered());
    // One signal for entering and one for leaving; the two setPressed calls add none. The test
    // stops on any other count because the lines below index both entries.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool());
    EXPECT_TRUE(near(renderOver(&row).pixelColor(100, 20), QColor(128, 128, 128), 0));
}

TEST(ButtonStyle, AnIconOnlyButtonIsNamedByItsTooltip) {
    // With a symbol and no text there is nothing to read out, so the tooltip supplies the
    // accessible name.
    CVButton bell(CVHoverButtonStyle{8, false});
    bell.setSymbol(QStringLiteral("bell"));
    bell.setToolTip(QStringLiteral("Notifications"));
    EXPECT_EQ(bell.accessibleName(), QStringLiteral("Notifications"));
    bell.setToolTip(QStringLiteral("Hide sidebar"));  // the name follows the tooltip
    EXPECT_EQ(bell.accessibleName(), QStringLiteral("Hide sidebar"));

    CVButton named(CVHoverButtonStyle{8, false});
    // Set before the tooltip, so the check shows that a later tooltip does not overwrite an
    // explicit name.
    named.setAccessibleName(QStringLiteral("Delete"));
    named.setToolTip(QStringLiteral("Delete this memory"));
    EXPECT_EQ(named.accessibleName(), QStringLiteral("Delete"));  // a name of its own stays

    CVButton labelled(CVBorderedButtonStyle{}, QStringLiteral("Save"));
    labelled.setToolTip(QStringLiteral("Save the display name"));
    EXPECT_EQ(labelled.accessibleName(), QString());  // its text names it
}
