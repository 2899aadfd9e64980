#include "pages/SelectableText.h"

#include "design/Appearance.h"

namespace corvane::pages {

SelectableText::SelectableText(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : QLabel(parent), color_(std::move(color)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    applyColor(theme::currentScheme());
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, &SelectableText::applyColor);
}

void SelectableText::applyColor(ColorScheme scheme) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color_(scheme));
    p.setColor(QPalette::Text, color_(scheme));
    setPalette(p);
}

}  // namespace corvane::pages
