#include "design/CVViewHeader.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

#include "design/AccessibleRoles.h"
#include "design/BrandFont.h"
#include "design/CVText.h"

namespace corvane {

namespace {

// The baseline of a widget that shows one line of text of its own, from its
// top: texts, labels and buttons draw their line centred.
std::optional<qreal> ownTextBaseline(const QWidget* w) {
    if (!qobject_cast<const CVText*>(w) && !qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w))
        return std::nullopt;
    const QFontMetricsF metrics(w->font());
    return (w->height() + metrics.ascent() - metrics.descent()) / 2;
}

// The first text baseline inside `w` (its first child that shows text, in
// order), from its top.
std::optional<qreal> innerTextBaseline(const QWidget* w) {
    if (auto own = ownTextBaseline(w)) return own;
    for (const QObject* child : w->children()) {
        const auto* widget = qobject_cast<const QWidget*>(child);
        if (!widget || widget->isWindow() || !widget->isVisibleTo(w)) continue;
        if (auto inner = innerTextBaseline(widget)) return widget->y() + *inner;
    }
    return std::nullopt;
}

// A view without any text sits on its bottom edge.
qreal firstTextBaseline(const QWidget* w) { return innerTextBaseline(w).value_or(w->height()); }

}  // namespace

CVViewHeader::CVViewHeader(const QString& title, const QString& subtitle, QWidget* accessory, QWidget* parent)
    : QWidget(parent), title_(new CVText(title)), subtitle_(new CVText(subtitle)), accessory_(accessory) {
    QFont titleFont = brandFont(23, FontWeight::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    title_->setFont(titleFont);
    accessibility::setRole(title_, QAccessible::Heading);
    subtitle_->setFont(brandFont(13));
    subtitle_->setColorRole(CVText::secondaryStyle());

    column_ = new QVBoxLayout;
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(4);
    column_->addWidget(title_);
    column_->addWidget(subtitle_);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addLayout(column_);
    row->addSpacing(12 - row->spacing());
    row->addStretch(1);
    if (accessory_) {
        // The accessory's first line of text sits on the title's baseline.
        accessoryColumn_ = new QVBoxLayout;
        accessoryColumn_->setContentsMargins(0, 0, 0, 0);
        accessoryColumn_->addWidget(accessory_);
        accessoryColumn_->addStretch(1);
        row->addLayout(accessoryColumn_);
        accessory_->installEventFilter(this);
        title_->installEventFilter(this);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scheduleAlignment();
}

bool CVViewHeader::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::Show:
    case QEvent::FontChange: scheduleAlignment(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void CVViewHeader::scheduleAlignment() {
    // Measured once the layouts inside the accessory have placed its children.
    if (alignmentPending_) return;
    alignmentPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        alignmentPending_ = false;
        alignBaselines();
    }, Qt::QueuedConnection);
}

void CVViewHeader::alignBaselines() {
    if (!accessory_ || !accessoryColumn_) return;
    const qreal title = firstTextBaseline(title_);
    const qreal accessory = firstTextBaseline(accessory_);
    const int titleTop = int(std::lround(std::max<qreal>(0, accessory - title)));
    const int accessoryTop = int(std::lround(std::max<qreal>(0, title - accessory)));
    if (column_->contentsMargins().top() != titleTop) column_->setContentsMargins(0, titleTop, 0, 0);
    if (accessoryColumn_->contentsMargins().top() != accessoryTop) accessoryColumn_->setContentsMargins(0, accessoryTop, 0, 0);
}

}  // namespace corvane
