#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>

#include <functional>

#include "design/CVButtonStyle.h"
#include "design/Theme.h"

namespace corvane {

class AnimatedValue;
class CVText;
class PointingHandCursor;

// A button drawn by one of the app's button styles. Its label is a symbol
// and/or a text in the button's font and colour, centred; or, when the caller
// gives the button a layout, the widgets in it (they let clicks through to the
// button). Hover changes ease out over 0.12 s and press changes over 0.08 s.
class CVButton : public QAbstractButton {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    explicit CVButton(CVButtonStyle style, QWidget* parent = nullptr);
    CVButton(CVButtonStyle style, const QString& text, QWidget* parent = nullptr);

    const CVButtonStyle& buttonStyle() const { return style_; }
    void setButtonStyle(const CVButtonStyle& style);

    // The label's symbol (macOS symbol name); empty for none.
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbolName);
    // Colour of the label, chosen per scheme when painting (primary by default).
    void setForeground(ColorRole role);
    void setForeground(const QColor& color);
    QColor foreground(ColorScheme scheme) const;
    // Space between symbol and text; extra padding around the label.
    void setSpacing(qreal spacing);
    void setContentPadding(const QMargins& padding);
    // Draws the whole button (fill and label) at this opacity; it stays clickable.
    void setContentOpacity(qreal opacity);
    qreal contentOpacity() const { return contentOpacity_; }
    // Where the label sits horizontally (centred unless told).
    void setLabelAlignment(Qt::Alignment alignment);
    // A fixed frame (e.g. 28 by 28 icon buttons); an empty size fits the label.
    void setFixedFrame(const QSize& size);
    // For a button whose label is the caller's widgets: `title` ("&Verify")
    // shows in `label` with its letter underlined, Alt and that letter press
    // the button, and a screen reader reads both as "Verify".
    void setLabelTitle(CVText* label, const QString& title);

    bool isHovered() const { return hovered_; }
    CVButtonState visualState() const { return {isDown(), hovered_}; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void hoveredChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setHovered(bool hovered);
    void syncAnimations();
    QSize labelSize() const;
    QPainterPath backgroundShape() const;

    CVButtonStyle style_;
    QString symbol_;
    QString nameFromToolTip_;
    ColorRole foreground_;
    qreal spacing_ = 6;
    QMargins extraPadding_;
    QSize fixedFrame_;
    Qt::Alignment labelAlignment_ = Qt::AlignHCenter;
    qreal contentOpacity_ = 1.0;
    bool hovered_ = false;
    AnimatedValue* hoverAmount_;
    AnimatedValue* pressAmount_;
    PointingHandCursor* cursor_ = nullptr;
};

}  // namespace corvane
