/*
 * Draws the app's name as plain text in a fixed-size widget that lets mouse events through. The
 * font set in the constructor, letter spacing included, serves both measuring and painting.
 */
#include "shell/widgets/Wordmark.h"

#include <QPainter>

#include "design/BrandFont.h"
#include "design/Theme.h"

namespace corvane {

using namespace Qt::StringLiterals;

Wordmark::Wordmark(qreal size, QWidget* parent) : QWidget(parent) {
    QFont face = namedFont(u"InstrumentSerif-Regular"_s, size);
    face.setLetterSpacing(QFont::AbsoluteSpacing, 0.1);
    setFont(face);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString Wordmark::text() { return u"Quillory"_s; }

QSize Wordmark::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 1, metrics.height()};
}

void Wordmark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(theme::primary(theme::currentScheme()));
    // Moves the drawing rectangle and not the widget, so neighbours in the layout stay where they
    // are.
    painter.drawText(QRectF(rect()).translated(0, 2.5), Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace corvane
