#include "design/CVModalBackdrop.h"

#include <QApplication>
#include <QEvent>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include "design/CVSurface.h"
#include "design/FadeOutSnapshot.h"
#include "design/FocusRing.h"
#include "design/Theme.h"

namespace corvane {
namespace {
constexpr int kFadeMs = 160;
// The least space between a sheet and the layer's edges.
constexpr int kEdgeMargin = 8;

// The layers holding the keyboard, the last one shown on top.
QList<QPointer<CVModalBackdrop>>& heldLayers() {
    static QList<QPointer<CVModalBackdrop>> layers;
    return layers;
}

CVModalBackdrop* topLayer() {
    auto& layers = heldLayers();
    layers.removeAll(nullptr);
    return layers.isEmpty() ? nullptr : layers.constLast().data();
}

// An editor that types a tab keeps Tab for itself.
bool typesTabs(const QWidget* widget) {
    if (auto* edit = qobject_cast<const QTextEdit*>(widget)) return !edit->tabChangesFocus() && !edit->isReadOnly();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->tabChangesFocus() && !edit->isReadOnly();
    return false;
}
}  // namespace

CVModalBackdrop::CVModalBackdrop(std::function<void()> onDismiss, QWidget* content, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)), content_(content) {
    if (content_) content_->setParent(this);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    // Keeps the focus while the content has nothing to focus.
    setFocusPolicy(Qt::NoFocus);
    raise();
}

CVModalBackdrop::~CVModalBackdrop() {
    // Going with its window: only stop listening, move no focus.
    if (!holding_) return;
    holding_ = false;
    qApp->removeEventFilter(this);
    heldLayers().removeAll(this);
}

bool CVModalBackdrop::inside(const QWidget* widget) const {
    return widget && (widget == this || isAncestorOf(widget));
}

bool CVModalBackdrop::holdsKeyboard() const { return holding_ && topLayer() == this; }

QList<QWidget*> CVModalBackdrop::focusChain() const {
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(this)) continue;
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) continue;
        chain.append(w);
    }
    return chain;
}

void CVModalBackdrop::holdKeyboard() {
    if (holding_) return;
    holding_ = true;
    QWidget* focused = window()->focusWidget();
    if (!inside(focused)) returnFocus_ = focused;
    heldLayers().removeAll(this);
    heldLayers().append(this);
    qApp->installEventFilter(this);
    // A ring shows inside at once only for someone who was using the keyboard.
    focusInside(focusRing::shows(focused) ? Qt::TabFocusReason : Qt::OtherFocusReason);
}

void CVModalBackdrop::releaseKeyboard() {
    if (!holding_) return;
    holding_ = false;
    qApp->removeEventFilter(this);
    heldLayers().removeAll(this);
    QWidget* focused = window()->focusWidget();
    if (focused && !inside(focused)) return;  // the focus has already moved on
    const Qt::FocusReason reason = focusRing::shows(focused) ? Qt::TabFocusReason : Qt::OtherFocusReason;
    if (CVModalBackdrop* below = topLayer(); below && below->window() == window()) {
        below->focusInside(reason);
        return;
    }
    if (returnFocus_ && returnFocus_->isVisible() && returnFocus_->isEnabled()) {
        returnFocus_->setFocus(reason);
    } else if (focused) {
        // Nothing to go back to: the window keeps the focus, not a widget being hidden.
        focused->clearFocus();
        window()->setFocus(Qt::OtherFocusReason);
    }
}

void CVModalBackdrop::focusInside(Qt::FocusReason reason) {
    // Content that names where typing starts opens there.
    if (focusStart_ && focusStart_->isEnabled() && focusStart_->isVisibleTo(this)) {
        focusStart_->setFocus(reason);
        return;
    }
    const QList<QWidget*> chain = focusChain();
    if (chain.isEmpty()) {
        setFocusPolicy(Qt::StrongFocus);
        setFocus(reason);
        return;
    }
    chain.constFirst()->setFocus(reason);
}

bool CVModalBackdrop::handleKey(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (!event->isAutoRepeat() && onDismiss_) onDismiss_();
        return true;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && mods == Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        if (key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier) && inside(focused) && typesTabs(focused))
            return false;
        const bool forward = key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        const QList<QWidget*> chain = focusChain();
        if (chain.isEmpty()) return true;
        const qsizetype at = chain.indexOf(focused);
        qsizetype next = 0;
        if (at < 0) next = forward ? 0 : chain.size() - 1;
        else next = (at + (forward ? 1 : chain.size() - 1)) % chain.size();
        chain.at(next)->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    if (event->modifiers() & Qt::AltModifier) {
        const QKeySequence pressed(event->keyCombination());
        for (QAbstractButton* button : content_ ? content_->findChildren<QAbstractButton*>() : QList<QAbstractButton*>()) {
            if (!button->isVisible() || !button->isEnabled()) continue;
            if (QKeySequence::mnemonic(button->text()) != pressed) continue;
            button->setFocus(Qt::ShortcutFocusReason);
            button->animateClick();
            return true;
        }
    }
    return false;
}

bool CVModalBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    if (!holding_ || !watched->isWidgetType() || topLayer() != this) return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Alt and a letter are kept from the window's shortcuts, so a button
        // of the covered page never answers its mnemonic; the key press that
        // follows presses the content's own button instead.
        if (static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier) {
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress:
        // Keys go to the focus widget, which is inside the layer (see FocusIn).
        if (handleKey(static_cast<QKeyEvent*>(event))) return true;
        break;
    case QEvent::FocusIn:
        // A widget of the covered page took the focus (a mnemonic, a
        // programmatic setFocus): the layer takes it back.
        if (!inside(widget) && widget->hasFocus()) {
            QMetaObject::invokeMethod(this, [this] {
                if (holdsKeyboard() && !inside(QApplication::focusWidget()) &&
                    QApplication::focusWidget() && QApplication::focusWidget()->window() == window())
                    focusInside(Qt::OtherFocusReason);
            }, Qt::QueuedConnection);
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void CVModalBackdrop::placeContent() {
    if (!content_) return;
    QSize size = content_->sizeHint().expandedTo(content_->minimumSizeHint());
    if (content_->hasHeightForWidth()) size.setHeight(content_->heightForWidth(size.width()));
    // A surface's shadow may reach past the layer's edges; the surface itself
    // keeps a margin from them and is centred on the layer. A content that
    // cannot shrink enough stays centred and spills evenly.
    QMargins room;
    if (auto* surface = qobject_cast<CVSurface*>(content_.data())) {
        const QMarginsF r = surface->shadowMargins();
        room = QMargins(qCeil(r.left()), qCeil(r.top()), qCeil(r.right()), qCeil(r.bottom()));
    }
    const QSize available = this->size() + QSize(room.left() + room.right() - 2 * kEdgeMargin,
                                                 room.top() + room.bottom() - 2 * kEdgeMargin);
    size = size.boundedTo(available).expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize());
    const QSize shape = size - QSize(room.left() + room.right(), room.top() + room.bottom());
    const QPoint shapeOrigin((width() - shape.width()) / 2, (height() - shape.height()) / 2);
    content_->setGeometry(QRect(shapeOrigin - QPoint(room.left(), room.top()), size));
}

void CVModalBackdrop::resizeEvent(QResizeEvent*) { placeContent(); }

void CVModalBackdrop::showEvent(QShowEvent*) {
    placeContent();
    raise();
    fade(0.0, 1.0, {});
    holdKeyboard();
}

void CVModalBackdrop::hideEvent(QHideEvent*) { releaseKeyboard(); }

void CVModalBackdrop::fadeOut() {
    releaseKeyboard();
    // Closed, the layer answers no key and no click any more: its Alt letters
    // belong to the page again at once. A picture of it fades out instead.
    FadeOutSnapshot::start(this, window(), kFadeMs);
    hide();
    deleteLater();
}

void CVModalBackdrop::fade(qreal from, qreal to, std::function<void()> done) {
    if (!theme::animationsEnabled()) {
        if (done) done();
        return;
    }
    if (!opacity_) {
        opacity_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(opacity_);
    }
    delete animation_;
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(from);
    animation_->setEndValue(to);
    animation_->setDuration(kFadeMs);
    animation_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { if (opacity_) opacity_->setOpacity(v.toReal()); });
    connect(animation_, &QVariantAnimation::finished, this, [this, to, done] {
        if (to >= 1.0) {
            // Fully shown: drop the effect so the sheet draws directly.
            setGraphicsEffect(nullptr);
            opacity_ = nullptr;
        }
        if (done) done();
    });
    opacity_->setOpacity(from);
    animation_->start();
}

void CVModalBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), dimColor());
}

void CVModalBackdrop::mousePressEvent(QMouseEvent* event) {
    // Presses on the content are taken by the content's own widgets; a press
    // that reaches the backdrop is outside the content, unless the content
    // lets clicks through, so check the geometry as well.
    pressedOutside_ = event->button() == Qt::LeftButton &&
                      !(content_ && content_->isVisible() && content_->geometry().contains(event->position().toPoint()));
    event->accept();
}

void CVModalBackdrop::mouseReleaseEvent(QMouseEvent* event) {
    const bool outside =
        !(content_ && content_->isVisible() && content_->geometry().contains(event->position().toPoint()));
    const bool tap = pressedOutside_ && outside && rect().contains(event->position().toPoint());
    pressedOutside_ = false;
    event->accept();
    if (tap && onDismiss_) onDismiss_();
}

}  // namespace corvane
