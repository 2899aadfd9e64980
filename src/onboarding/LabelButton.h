#pragma once

#include <QMargins>

#include "design/CVButton.h"
#include "design/CVText.h"

class QBoxLayout;

namespace corvane {

// A button whose label is a row of widgets (symbols, key caps, texts, a
// spinner) laid out inside `padding`. Disabled, the whole button dims.
class LabelButton : public CVButton {
    Q_OBJECT
public:
    LabelButton(CVButtonStyle style, const QMargins& padding, int spacing, QWidget* parent = nullptr);

    QBoxLayout* labelRow() const;
    // The label colour the style gives (white on the prominent style).
    CVText::ColorRole labelRole() const;
    // The padding of the desktop's large and regular bordered buttons.
    static QMargins largePadding() { return {16, 7, 16, 7}; }
    static QMargins regularPadding() { return {12, 5, 12, 5}; }
    // The font the bordered buttons' own labels use.
    static QFont controlFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
};

}  // namespace corvane
