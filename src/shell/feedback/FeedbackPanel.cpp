/*
 * Hosts one content widget in a frameless tool window that stays on top and can be dragged by its
 * background. Escape and close requests go to onCancel when it is set, so the owner decides how
 * the panel goes away; without it Qt's default handling runs. A drag needs a press first, which
 * stores the offset that later moves subtract.
 */
#include "shell/feedback/FeedbackPanel.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "design/FloatingWindowTraits.h"
#include "shell/feedback/FeedbackView.h"

namespace corvane {

FeedbackPanel::FeedbackPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Quillory"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedSize(472, 372);
    // Only the card is drawn; without a compositor the frame around it is
    // left out of the window so the desktop shows there.
    auto* traits = FloatingWindowTraits::attach(this);
    traits->setOnAllDesktops(true);
    traits->setVisibleArea([this] { return FeedbackView::cardShape(size()); });
}

void FeedbackPanel::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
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

void FeedbackPanel::closeEvent(QCloseEvent* event) {
    if (onCancel) {
        // Ignoring the event keeps Qt from closing the window itself, so onCancel alone decides.
        event->ignore();
        onCancel();
        return;
    }
    QWidget::closeEvent(event);
}

void FeedbackPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        // With the pointer at (500, 300) and the frame at (400, 250) the offset is (100, 50);
        // moving the pointer to (520, 310) then puts the frame at (420, 260).
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void FeedbackPanel::mouseMoveEvent(QMouseEvent* event) {
    // There is no release handler: the first move without the left button held ends the drag.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - dragOffset_);
    else dragging_ = false;
    QWidget::mouseMoveEvent(event);
}

}  // namespace corvane
