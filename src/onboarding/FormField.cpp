#include "onboarding/FormField.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include "design/Appearance.h"
#include "design/Theme.h"

namespace corvane {

FormField::FormField(const QFont& font, const QString& placeholder, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(edit_);
    edit_->setFrame(false);
    edit_->setFont(font);
    edit_->setPlaceholderText(placeholder);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyColors();
    connect(&Appearance::instance(), &Appearance::schemeChanged, this, [this] { applyColors(); });
}

void FormField::applyColors() {
    const ColorScheme scheme = theme::currentScheme();
    QPalette palette = edit_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme::primary(scheme));
    palette.setColor(QPalette::PlaceholderText, theme::tertiary(scheme));
    edit_->setPalette(palette);
    update();
}

void FormField::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The application palette changes with the scheme; keep the field's own colours.
        if (edit_->palette().color(QPalette::Text) != theme::primary(theme::currentScheme())) applyColors();
    }
    QWidget::changeEvent(event);
}

void FormField::mousePressEvent(QMouseEvent* event) {
    // A press on the padding around the text is one on the field. (The frame
    // is no focus proxy: a screen reader would find it focused beside the text.)
    edit_->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void FormField::paintEvent(QPaintEvent*) {
    const ColorScheme scheme = theme::currentScheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10);
    painter.fillPath(shape, theme::neutral(scheme, 0.07, 0.035));
    painter.setPen(QPen(theme::neutral(scheme, 0.16, 0.16), 1));
    painter.drawPath(shape);
}

}  // namespace corvane
