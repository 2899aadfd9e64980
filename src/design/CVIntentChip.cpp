/*
 * Turns a dotted intent into the text of a symbol-less capsule. The raw string is kept and
 * converted again for each look and accessible name.
 */
#include "design/CVIntentChip.h"

#include "design/BrandFont.h"

namespace corvane {

CVIntentChip::CVIntentChip(const QString& intent, QWidget* parent) : CVCapsuleBadge(parent) { setIntent(intent); }

void CVIntentChip::setIntent(const QString& intent) {
    intent_ = intent;
    // Reads intent_ through displayIntent, so the assignment has to come first.
    setAccessibleName(QStringLiteral("Intent: ") + displayIntent());
    updateGeometry();
    update();
}

QString CVIntentChip::displayIntent(const QString& intent) {
    QString first;
    for (qsizetype i = 0; i < intent.size(); ++i) {
        const QChar ch = intent.at(i);
        if (ch != QLatin1Char('.')) {
            first += ch;
            continue;
        }
        if (first.isEmpty()) continue;  // a dot ending an empty piece is dropped
        // Later dots stay in the second piece: ".a.b.c" gives "a · b.c". With nothing after the
        // dot, "a." comes back whole.
        const QString second = intent.mid(i + 1);
        if (second.isEmpty()) return intent;
        return first + QStringLiteral(" \u00B7 ") + second;
    }
    // Reached when no dot follows a non-empty piece, so ".a" keeps its leading dot.
    return intent;
}

CVCapsuleBadge::Look CVIntentChip::look(ColorScheme scheme) const {
    const bool dark = scheme == ColorScheme::Dark;
    Look l;
    l.text = displayIntent();
    l.textFont = brandFont(11.5, FontWeight::Medium);
    l.foreground = dark ? theme::white(0.84) : theme::withOpacity(theme::primary(scheme), 0.74);
    l.padding = QMarginsF(10, 5, 10, 5);
    l.fill = dark ? theme::white(0.10) : theme::black(0.06);
    l.border = dark ? theme::white(0.08) : theme::black(0.07);
    return l;
}

}  // namespace corvane
