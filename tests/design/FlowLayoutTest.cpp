/*
 * Checks a layout that fills rows from the left and wraps when the next item does not fit. The
 * first two tests call the static size and placement functions with plain sizes, so no widgets are
 * involved. The last one runs the same rules through real widgets and the QLayout interface.
 * Spacing is 8 between items and 6 between rows throughout.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include "design/FlowLayout.h"

using namespace corvane;
using Align = FlowLayout::FlowRowAlignment;

namespace {
QList<QSizeF> widths(std::initializer_list<qreal> ws, qreal height = 20) {
    QList<QSizeF> out;
    for (qreal w : ws) out << QSizeF(w, height);
    return out;
}
}  // namespace

TEST(FlowLayout, SizeTable) {
    struct Case {
        const char* name;
        QList<QSizeF> sizes;
        qreal proposal;
        QSizeF expected;
    };
    // A row's width counts the gaps: 46 + 8 + 46 is exactly 100 and fits, while three items of 40
    // need 136, so the third wraps and the widest row is 40 + 8 + 40 = 88.
    const Case cases[] = {
        {"no subviews", {}, 100, {0, 0}},
        {"no subviews, open width", {}, FlowLayout::unbounded, {0, 0}},
        {"open width puts all on one row", widths({40, 40, 40}), FlowLayout::unbounded, {136, 20}},
        {"three of 40 in 100: two rows", widths({40, 40, 40}), 100, {88, 20 + 6 + 20}},
        {"exact fit stays on one row", widths({46, 46}), 100, {100, 20}},
        {"too wide: own row, reported width capped", widths({150}), 100, {100, 20}},
        {"row height is the tallest", {QSizeF(30, 10), QSizeF(30, 25), QSizeF(80, 12)}, 70, {70, 25 + 6 + 12}},
        {"rows narrower than the proposal", {QSizeF(30, 10), QSizeF(30, 25), QSizeF(50, 12)}, 70, {68, 25 + 6 + 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::sizeThatFits(c.sizes, c.proposal, 8, 6), c.expected);
    }
}

TEST(FlowLayout, PlacementTable) {
    struct Case {
        const char* name;
        QList<QSizeF> sizes;
        QRectF bounds;
        Align alignment;
        QList<QPointF> origins;
    };
    // Free width is shifted to the left of the row: 26 + 8 + 26 = 60 in 100 leaves 40, so centring
    // starts at 20 and the second item at 54. An oversized row is held at the left edge when
    // centred, but trailing keeps its right edge aligned, giving 100 - 150 = -50.
    const Case cases[] = {
        {"leading wraps the third", widths({40, 40, 40}), {10, 5, 100, 200}, Align::leading, {{10, 5}, {58, 5}, {10, 31}}},
        {"center a 60 row in 100", widths({26, 26}), {0, 0, 100, 50}, Align::center, {{20, 0}, {54, 0}}},
        {"center a row wider than bounds starts at the left", widths({150}), {0, 0, 100, 50}, Align::center, {{0, 0}}},
        {"trailing", widths({30, 30}), {0, 0, 100, 50}, Align::trailing, {{32, 0}, {70, 0}}},
        {"trailing too wide starts left of the bounds", widths({150}), {0, 0, 100, 50}, Align::trailing, {{-50, 0}}},
        {"shorter items share the row's top", {QSizeF(30, 10), QSizeF(30, 25)}, {0, 0, 100, 50}, Align::leading, {{0, 0}, {38, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRectF> placed = FlowLayout::placeSubviews(c.sizes, c.bounds, 8, 6, c.alignment);
        // Stops the test on a mismatch, because the loop indexes both lists.
        ASSERT_EQ(placed.size(), c.origins.size());
        for (int i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].topLeft(), c.origins[i]) << i;
            EXPECT_EQ(placed[i].size(), c.sizes[i]) << i;  // each keeps its ideal size
        }
    }
}

TEST(FlowLayout, LaysOutWidgets) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 8, 6);
    QList<QWidget*> chips;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(40, 20);
        flow->addWidget(w);
        chips << w;
    }
    EXPECT_EQ(flow->heightForWidth(100), 46);
    // The size hint assumes open width, so all three chips count as one row.
    EXPECT_EQ(flow->sizeHint(), QSize(136, 20));
    host.resize(100, 46);
    // The host is never shown, so the layout has to be applied by hand before geometries are read.
    flow->activate();
    EXPECT_EQ(chips[1]->geometry(), QRect(48, 0, 40, 20));
    // The third chip starts the second row, at 20 + 6 = 26.
    EXPECT_EQ(chips[2]->geometry(), QRect(0, 26, 40, 20));
}
