/*
 * Turns a button into a container for a row of widgets. The constructor installs the row,
 * labelRow() lets others fill it, and the size hints come from that row, so the button grows with
 * its contents. labelRole() ties label colours to the button's own foreground.
 */
#include "onboarding/LabelButton.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

#include "design/BrandFont.h"

namespace corvane {

LabelButton::LabelButton(CVButtonStyle style, const QMargins& padding, int spacing, QWidget* parent)
    : CVButton(std::move(style), parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->setSpacing(spacing);
    setFocusPolicy(Qt::StrongFocus);
}

QBoxLayout* LabelButton::labelRow() const { return static_cast<QBoxLayout*>(layout()); }

// The returned role holds a pointer to this button and must not outlive it. It asks for the
// foreground at each call, so nothing is cached.
CVText::ColorRole LabelButton::labelRole() const {
    return [this](ColorScheme scheme) { return foreground(scheme); };
}

QFont LabelButton::controlFont() { return systemFont(13, FontWeight::Medium); }

QSize LabelButton::sizeHint() const { return layout()->sizeHint(); }
QSize LabelButton::minimumSizeHint() const { return layout()->minimumSize(); }

void LabelButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (isEnabled()) {
            // Passing null removes and deletes the dimming effect, as the widget owns the effect
            // set on it.
            setGraphicsEffect(nullptr);
        } else {
            auto* dim = new QGraphicsOpacityEffect(this);
            dim->setOpacity(0.45);
            setGraphicsEffect(dim);
        }
    }
    CVButton::changeEvent(event);
}

}  // namespace corvane
