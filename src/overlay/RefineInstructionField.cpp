#include "overlay/RefineInstructionField.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPalette>

#include "overlay/OverlayStyle.h"

namespace corvane {

RefineInstructionField::RefineInstructionField(Keys keys, QWidget* parent) : QPlainTextEdit(parent), keys_(std::move(keys)) {
    setFrameShape(QFrame::NoFrame);
    setFont(overlay_style::brandFont(13.5));
    setPlaceholderText(QStringLiteral("Describe any changes…"));
    // The hint in the panel's secondary text colour: the style's own faded
    // text reads at under 4.5:1 on the panel.
    QPalette hint = palette();
    hint.setColor(QPalette::PlaceholderText, overlay_style::secondary());
    setPalette(hint);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    setViewportMargins(12, 10, 12, 10);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    setAccessibleName(QStringLiteral("Describe any changes"));
}

bool RefineInstructionField::event(QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Not the field's key: the panel decides.
            k->ignore();
            return false;
        }
    }
    return QPlainTextEdit::event(e);
}

void RefineInstructionField::keyPressEvent(QKeyEvent* e) {
    const bool live = !keys_.enabled || keys_.enabled();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (e->modifiers() & ~Qt::KeypadModifier) break;
        // The field's own submit: sends when there is something to send, and
        // never inserts a line break.
        if (live && keys_.canSubmit && keys_.canSubmit() && keys_.onSubmit) keys_.onSubmit();
        e->accept();
        return;
    case Qt::Key_Escape:
        if (live && keys_.onCancel) keys_.onCancel();
        e->accept();
        return;
    default: break;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void RefineInstructionField::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    update();
    if (parentWidget()) parentWidget()->update();
}

void RefineInstructionField::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    update();
    if (parentWidget()) parentWidget()->update();
}

}  // namespace corvane
