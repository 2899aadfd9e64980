#include "overlay/PromptEditor.h"

#include <QKeyEvent>

#include "overlay/OverlayStyle.h"

namespace corvane {

PromptEditor::PromptEditor(Keys keys, QWidget* parent) : QPlainTextEdit(parent), keys_(std::move(keys)) {
    setFrameShape(QFrame::NoFrame);
    setFont(overlay_style::brandFont(14));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(false);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    setAccessibleName(QStringLiteral("Improved prompt"));
}

void PromptEditor::setTextKeepingCursor(const QString& text) {
    if (toPlainText() == text) return;
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

bool PromptEditor::event(QEvent* e) {
    // Tab must reach keyPressEvent, not the focus chain.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void PromptEditor::keyPressEvent(QKeyEvent* e) {
    const bool live = !keys_.enabled || keys_.enabled();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return with Shift or Ctrl held is still Return: it accepts too, and
        // a non-empty text never gets a line break from it.
        if (!toPlainText().isEmpty()) {
            if (live && keys_.onAccept) keys_.onAccept(toPlainText());
            e->accept();
            return;
        }
        break;  // an empty editor takes the line break
    case Qt::Key_Escape:
        if (live && keys_.onCancel) keys_.onCancel();
        e->accept();
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (live && keys_.onImproveRequest) keys_.onImproveRequest();
        e->accept();
        return;
    default: break;
    }
    QPlainTextEdit::keyPressEvent(e);
}

}  // namespace corvane
