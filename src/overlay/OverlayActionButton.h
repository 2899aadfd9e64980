#pragma once

#include <QAbstractButton>

namespace corvane {

// A button of the slab's action bar: the bordered look, or the prominent
// (accent-filled) one, with an optional key cap ("↩", "⇥") or leading symbol.
// Failure-bar buttons stretch to share the row. Buttons never take the focus:
// the keyboard stays with the editor or the field.
class OverlayActionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Style { bordered, prominent };

    OverlayActionButton(const QString& title, Style style, QWidget* parent = nullptr);

    void setKeyCap(const QString& keyCap);
    void setSymbol(const QString& symbolName);
    void setStretches(bool stretches);
    const QString& keyCap() const { return keyCap_; }
    const QString& symbol() const { return symbol_; }
    Style buttonStyle() const { return style_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString keyCap_;
    QString symbol_;
    Style style_;
    bool hovered_ = false;
};

}  // namespace corvane
