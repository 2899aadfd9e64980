#pragma once

#include <QLabel>

#include <functional>

#include "design/Theme.h"

namespace corvane::pages {

// Plain text the user can select and copy, wrapped at the width it is given,
// in a colour chosen per scheme (recoloured when the scheme changes).
class SelectableText : public QLabel {
    Q_OBJECT
public:
    using ColorRole = std::function<QColor(ColorScheme)>;

    SelectableText(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);

private:
    void applyColor(ColorScheme scheme);

    ColorRole color_;
};

}  // namespace corvane::pages
