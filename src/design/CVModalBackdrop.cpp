#include "design/CVModalBackdrop.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "design/Theme.h"

namespace corvane {
namespace {
constexpr int kFadeMs = 200;
}

CVModalBackdrop::CVModalBackdrop(std::function<void()> onDismiss, QWidget* content, QWidget* parent)
    : QWidget(parent), onDismiss_(std::move(onDismiss)), content_(content) {
    if (content_) content_->setParent(this);
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    raise();
}

bool CVModalBackdrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void CVModalBackdrop::placeContent() {
    if (!content_) return;
    QSize size = content_->sizeHint().expandedTo(content_->minimumSizeHint());
    if (content_->hasHeightForWidth()) size.setHeight(content_->heightForWidth(size.width()));
    size = size.expandedTo(content_->minimumSize()).boundedTo(content_->maximumSize()).boundedTo(this->size());
    content_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
}

void CVModalBackdrop::resizeEvent(QResizeEvent*) { placeContent(); }

void CVModalBackdrop::showEvent(QShowEvent*) {
    placeContent();
    raise();
    fade(0.0, 1.0, {});
}

void CVModalBackdrop::fadeOut() {
    fade(1.0, 0.0, [this] { deleteLater(); });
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
