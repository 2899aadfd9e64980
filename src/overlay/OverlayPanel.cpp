#include "overlay/OverlayPanel.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace corvane {

OverlayPanel::OverlayPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint) {
    // The X server gives a window its visual when it is created: the panel
    // asks for one with an alpha channel now, before it is first shown. The
    // view inside makes it clear of everything else once it is in it.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Quillory Overlay"));
    setObjectName(QStringLiteral("OverlayPanel"));
}

bool OverlayPanel::focusNextPrevChild(bool) {
    // No focus chain: Tab is one of the panel's keys, and the keyboard stays
    // with the editor or the field.
    return false;
}

void OverlayPanel::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onAccept) onAccept();
        e->accept();
        return;
    case Qt::Key_Escape:
        if (onCancel) onCancel();
        e->accept();
        return;
    case Qt::Key_Tab:
        if (onTab && onTab()) {
            e->accept();
            return;
        }
        break;
    default: break;
    }
    QWidget::keyPressEvent(e);
}

void OverlayPanel::closeEvent(QCloseEvent* e) {
    // The panel stays: the cancel hides it the way Escape does.
    e->ignore();
    if (isVisible() && onCancel) onCancel();
}

void OverlayPanel::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The content and the resize handles always cover the whole panel.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->setGeometry(rect());
}

void OverlayPanel::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    Q_EMIT moved();
}

}  // namespace corvane
