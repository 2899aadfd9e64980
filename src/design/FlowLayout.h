#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <limits>

namespace corvane {

// Wraps its items into left-to-right rows, like words in a paragraph. Each item
// keeps its ideal size (sizeHint); an item wider than the bounds gets a row of
// its own at full width. Items of a row share the row's top edge.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    enum class FlowRowAlignment { leading, center, trailing };

    explicit FlowLayout(QWidget* parent = nullptr, qreal spacing = 8, qreal rowSpacing = 8,
                        FlowRowAlignment rowAlignment = FlowRowAlignment::leading);
    ~FlowLayout() override;

    qreal flowSpacing() const { return spacing_; }
    qreal rowSpacing() const { return rowSpacing_; }
    FlowRowAlignment rowAlignment() const { return rowAlignment_; }
    void setFlowSpacing(qreal spacing);
    void setRowSpacing(qreal spacing);
    void setRowAlignment(FlowRowAlignment alignment);

    // The geometry on its own, over item sizes.
    struct Row {
        QList<int> indices;
        qreal width = 0;
        qreal height = 0;
    };
    static QList<Row> buildRows(const QList<QSizeF>& sizes, qreal maxWidth, qreal spacing);
    // The size for a proposed width (infinity: unbounded).
    static QSizeF sizeThatFits(const QList<QSizeF>& sizes, qreal proposedWidth, qreal spacing, qreal rowSpacing);
    // Where each item goes inside `bounds`.
    static QList<QRectF> placeSubviews(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing,
                                       qreal rowSpacing, FlowRowAlignment alignment);
    static constexpr qreal unbounded = std::numeric_limits<qreal>::infinity();

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> itemSizes() const;

    QList<QLayoutItem*> items_;
    qreal spacing_;
    qreal rowSpacing_;
    FlowRowAlignment rowAlignment_;
};

}  // namespace corvane
