/*
 * Shows one exchangeable content widget in a frameless window that stays on top, hands Escape to a
 * callback, and lets the left button drag the window in place of a title bar.
 */
#include "shell/FeedbackPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace corvane {

FeedbackPanel::FeedbackPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Quillory"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(472, 372);
}

void FeedbackPanel::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        // Deleted later because the old content may itself be the caller, in one of its own signal
        // handlers.
        content_->deleteLater();
    }
    content_ = content;
    if (content_) layout()->addWidget(content_);
}

void FeedbackPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && onCancel) {
        onCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FeedbackPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        // Keeps the grabbed point under the pointer: pressed at (500, 300) with the window at
        // (400, 200), the offset is (100, 100).
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void FeedbackPanel::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
    else dragging_ = false;
    QWidget::mouseMoveEvent(event);
}

}  // namespace corvane
