/*
 * Breaks a list of item sizes into rows and turns those rows into a total size or into rectangles.
 * The static functions work on plain sizes; both measuring and placing go through buildRows, so
 * they agree on the breaks when given the same width. The QLayout overrides feed them the items'
 * size hints and add or remove the contents margins around the result.
 */
#include "design/FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace corvane {

FlowLayout::FlowLayout(QWidget* parent, qreal spacing, qreal rowSpacing, FlowRowAlignment rowAlignment)
    : QLayout(parent), spacing_(spacing), rowSpacing_(rowSpacing), rowAlignment_(rowAlignment) {
    // A layout set on a widget otherwise takes its margins from the style.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, not the widgets they wrap. takeAt returns null once the list is
// empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setFlowSpacing(qreal spacing) {
    spacing_ = spacing;
    invalidate();
}
void FlowLayout::setRowSpacing(qreal spacing) {
    rowSpacing_ = spacing;
    invalidate();
}
void FlowLayout::setRowAlignment(FlowRowAlignment alignment) {
    rowAlignment_ = alignment;
    invalidate();
}

// Greedy: an item joins the current row while it still fits, gap included. With widths 50, 40, 30,
// a spacing of 8 and a maximum of 100, the first two make 98 and share a row; the third would make
// 136 and starts the next. The first item of a row is taken whatever its width, so no row is
// empty.
QList<FlowLayout::Row> FlowLayout::buildRows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing) {
    QList<Row> rows;
    Row current;
    for (int i = 0; i < sizes.size(); ++i) {
        const QSizeF size = sizes[i];
        const qreal candidate = current.indices.isEmpty() ? size.width() : current.width + spacing + size.width();
        if (current.indices.isEmpty() || candidate <= maxWidth) {
            current.indices << i;
            current.width = candidate;
            current.height = std::max(current.height, size.height());
        } else {
            rows << current;
            current = Row{{i}, size.width(), size.height()};
        }
    }
    if (!current.indices.isEmpty()) rows << current;
    return rows;
}

QSizeF FlowLayout::sizeThatFits(const QList<QSizeF>& sizes, qreal proposedWidth, qreal spacing, qreal rowSpacing) {
    const QList<Row> rows = buildRows(sizes, proposedWidth, spacing);
    if (rows.isEmpty()) return {0, 0};
    qreal widest = 0, height = 0;
    for (const Row& row : rows) {
        widest = std::max(widest, row.width);
        height += row.height;
    }
    // Gaps lie only between rows: heights 20 and 30 with a row spacing of 8 give 58.
    height += rowSpacing * (rows.size() - 1);
    // An item wider than the proposal is reported at the proposed width; with an unbounded
    // proposal the widest row decides.
    return {std::min(proposedWidth, widest), height};
}

QList<QRectF> FlowLayout::placeSubviews(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing,
                                        qreal rowSpacing, FlowRowAlignment alignment) {
    QList<QRectF> placed(sizes.size());
    qreal y = bounds.top();
    for (const Row& row : buildRows(sizes, bounds.width(), spacing)) {
        qreal x = bounds.left();
        // A row wider than the bounds starts at their left edge instead of at a negative offset.
        if (alignment == FlowRowAlignment::center) x = bounds.left() + std::max(0.0, (bounds.width() - row.width) / 2.0);
        if (alignment == FlowRowAlignment::trailing) x = bounds.right() - row.width;
        for (int index : row.indices) {
            placed[index] = QRectF(QPointF(x, y), sizes[index]);
            x += sizes[index].width() + spacing;
        }
        y += row.height + rowSpacing;
    }
    return placed;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_ << item;
    invalidate();
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

QList<QSizeF> FlowLayout::itemSizes() const {
    QList<QSizeF> sizes;
    for (QLayoutItem* item : items_) sizes << (item->isEmpty() ? QSizeF(0, 0) : QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const QSizeF size = sizeThatFits(itemSizes(), width - m.left() - m.right(), spacing_, rowSpacing_);
    // Rounded up, so that a fractional height is not cut off.
    return static_cast<int>(std::ceil(size.height())) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSizeF size = sizeThatFits(itemSizes(), unbounded, spacing_, rowSpacing_);
    return QSize(static_cast<int>(std::ceil(size.width())) + m.left() + m.right(),
                 static_cast<int>(std::ceil(size.height())) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    // Rows can break down to one item each, so the largest single minimum is enough.
    for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRectF bounds = QRectF(rect).marginsRemoved(QMarginsF(contentsMargins()));
    const QList<QRectF> placed = placeSubviews(itemSizes(), bounds, spacing_, rowSpacing_, rowAlignment_);
    // The rectangles come back in item order, so one index serves both lists.
    for (int i = 0; i < items_.size(); ++i) items_[i]->setGeometry(placed[i].toRect());
}

}  // namespace corvane
