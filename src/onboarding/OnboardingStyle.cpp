/*
 * Builds the small pieces the first-run screens are put together from: colour roles, texts, rows
 * and a fade. A colour role is a function of the colour scheme, not a finished colour, so the same
 * role gives the right shade for whichever scheme it is called with. The widgets made here come
 * back without a parent, and the caller has to place them in a layout or give them an owner.
 */
#include "onboarding/OnboardingStyle.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "design/CVKeyCap.h"

namespace corvane::onboarding {

QColor errorRed(ColorScheme scheme) {
    const QColor red = scheme == ColorScheme::Dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    return theme::withOpacity(red, 0.9);
}

// The opacity is captured by value, so the role stays valid after this call returns.
CVText::ColorRole accentRole(qreal opacity) {
    return [opacity](ColorScheme s) { return theme::withOpacity(theme::accent(s), opacity); };
}

CVText::ColorRole secondaryRole(qreal opacity) {
    return [opacity](ColorScheme s) { return theme::withOpacity(theme::secondary(s), opacity); };
}

CVText::ColorRole fixedRole(const QColor& color) {
    return [color](ColorScheme) { return color; };
}

CVText::ColorRole greenRole() {
    return [](ColorScheme s) { return theme::systemGreen(s); };
}

QFont tracked(QFont font, qreal tracking) {
    // Absolute spacing is added to each letter gap; a negative value such as -0.6 draws the
    // letters closer.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

CVText* text(const QString& content, const QFont& font, CVText::ColorRole role, int maxLines,
             Qt::Alignment alignment) {
    auto* label = new CVText(content);
    label->setFont(font);
    label->setColorRole(std::move(role));
    label->setMaxLines(maxLines);
    label->setAlignment(alignment);
    return label;
}

CVText* centredParagraph(const QString& content, const QFont& font, CVText::ColorRole role, int maxWidth) {
    auto* label = text(content, font, std::move(role), 0, Qt::AlignHCenter | Qt::AlignTop);
    label->setMaximumWidth(maxWidth);
    return label;
}

QWidget* centred(QWidget* inner) {
    auto* box = new QWidget;
    auto* layout = row(box, 0);
    layout->addStretch(0);
    // The only item with a stretch factor, so it grows first, up to its maximum width, and the two
    // spacers split the rest. In a row 580 wide, a paragraph capped at 420 leaves 80 on each side.
    layout->addWidget(inner, 1);
    layout->addStretch(0);
    return box;
}

QWidget* keyCapRow(const QStringList& labels, int spacing) {
    auto* box = new QWidget;
    auto* layout = row(box, spacing);
    for (const QString& label : labels) layout->addWidget(new CVKeyCap(label, box));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through the caps to the widget beneath.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

QBoxLayout* row(QWidget* owner, int spacing) {
    // Passing the owner installs the layout on it, so the owner must not have one already.
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QBoxLayout* column(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace corvane::onboarding

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace corvane::onboarding {

void fadeIn(QWidget* widget, int ms) {
    if (!theme::animationsEnabled() || !widget) return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    // The widget owns the effect and the effect owns the animation, so a widget deleted in
    // mid-fade takes both with it.
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // The effect is dropped at the end so that the widget paints directly again.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start();
}

}  // namespace corvane::onboarding

#include "design/SymbolView.h"

namespace corvane::onboarding {

QWidget* statusRow(const QString& symbolName, CVText::ColorRole color, const QString& message, CVText** textOut) {
    auto* box = new QWidget;
    auto* layout = row(box, 7);
    layout->addWidget(new SymbolView(symbolName, 13, FontWeight::Regular, std::move(color)));
    auto* label = text(message, brandFont(12.5));
    layout->addWidget(label);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lets the caller keep the label, to change the message later.
    if (textOut) *textOut = label;
    return box;
}

}  // namespace corvane::onboarding
