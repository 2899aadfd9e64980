#include "shell/widgets/SegmentedControl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "design/BrandFont.h"
#include "design/FocusRing.h"
#include "design/Theme.h"

namespace corvane {

SegmentedControl::SegmentedControl(QStringList segments, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)) {
    setFocusPolicy(Qt::StrongFocus);
    focusRing::track(this);
    setFont(brandFont(12.5, FontWeight::Medium));
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= segments_.size() || index == current_) return;
    current_ = index;
    update();
}

void SegmentedControl::activate(int index) {
    if (index < 0 || index >= segments_.size()) return;
    setCurrentIndex(index);
    Q_EMIT activated(index);
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const auto& segment : segments_) widest = std::max(widest, metrics.horizontalAdvance(segment));
    return {int(segments_.size()) * (widest + 28) + 4, 28};
}

QRectF SegmentedControl::segmentRect(int index) const {
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal width = track.width() / std::max<qsizetype>(1, segments_.size());
    return QRectF(track.left() + index * width, track.top(), width, track.height());
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = theme::currentScheme();
    const bool dark = scheme == ColorScheme::Dark;
    painter.fillPath(theme::continuousRoundedRect(QRectF(rect()), 7), theme::neutral(scheme, 0.08, 0.06));
    const QRectF selected = segmentRect(current_);
    const QPainterPath knob = theme::continuousRoundedRect(selected, 5.5);
    painter.fillPath(knob.translated(0, 0.5), theme::black(dark ? 0.3 : 0.08));
    painter.fillPath(knob, dark ? QColor(0x63, 0x65, 0x6B) : QColor(Qt::white));
    for (int i = 0; i < segments_.size(); ++i) {
        painter.setPen(i == current_ ? theme::primary(scheme) : theme::secondary(scheme));
        painter.drawText(segmentRect(i), Qt::AlignCenter, segments_.at(i));
    }
    focusRing::paint(painter, this, theme::continuousRoundedRect(QRectF(rect()), 7));
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < segments_.size(); ++i)
        if (segmentRect(i).contains(event->position())) {
            activate(i);
            return;
        }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) activate(std::max(0, current_ - 1));
    else if (event->key() == Qt::Key_Right) activate(std::min<int>(segments_.size() - 1, current_ + 1));
    else QWidget::keyPressEvent(event);
}

}  // namespace corvane
