/*
 * Draws a one-of-many picker and exposes it to assistive technology as a group of radio buttons. A
 * mouse press, an arrow key or an accessible press action ends in activate(), which selects
 * through setCurrentIndex() and then emits activated(). Painting, hit testing and the accessible
 * rectangles all take their geometry from segmentRect(), so they agree on where a segment is. The
 * accessible objects keep no selection of their own and read it from the control when asked.
 */
#include "shell/widgets/SegmentedControl.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "design/AccessibleRoles.h"
#include "design/BrandFont.h"
#include "design/FocusRing.h"
#include "design/Theme.h"

namespace corvane {
namespace {

// One segment: a radio button of the control's group, checked while selected.
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SegmentedControl* control, int index) : control_(control), index_(index) {}

    // An assistive client may hold this object after the control is gone; the QPointer is null
    // then, and the methods that need the control test this first.
    bool isValid() const override { return control_ && index_ < control_->segments().size(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent()->window(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(control_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? control_->segments().at(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        // Segment edges can be fractional, so the rectangle is widened to whole pixels before it
        // is moved to screen coordinates.
        const QRect local = control_->segmentRect(index_).toAlignedRect();
        return QRect(control_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::RadioButton; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.checkable = true;
        s.checked = control_->currentIndex() == index_;
        s.disabled = !control_->isEnabled();
        s.invisible = !control_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name != pressAction() || !isValid() || !control_->isEnabled()) return;
        // Queued, so the selection and its signal run after the accessibility call has returned.
        // The lambda copies the pointer and the index instead of capturing this object, which may
        // be deleted in between.
        QMetaObject::invokeMethod(control_, [c = control_, i = index_] { if (c) c->activate(i); }, Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SegmentedControl> control_;
    int index_;
};

// The control as a group of radio buttons, one per segment.
class SegmentedControlAccessible : public QAccessibleWidget {
public:
    explicit SegmentedControlAccessible(SegmentedControl* control) : QAccessibleWidget(control, QAccessible::Grouping) {}
    // child() registers the segments under ids of their own, so they have to be deleted here by
    // id.
    ~SegmentedControlAccessible() override {
        for (QAccessible::Id id : std::as_const(segments_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(control()->segments().size()); }
    // Creates a segment on first request and remembers its id, so asking for the same index again
    // gives the same object. Qt owns the object through its registry once it is registered.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (auto it = segments_.constFind(index); it != segments_.constEnd()) return QAccessible::accessibleInterface(*it);
        auto* segment = new SegmentAccessible(control(), index);
        segments_.insert(index, QAccessible::registerAccessibleInterface(segment));
        return segment;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = segments_.constBegin(); it != segments_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child) return it.key();
        return -1;
    }
    // The segments are not widgets and cannot take focus; while the control has it, the selected
    // segment is reported as focused.
    QAccessibleInterface* focusChild() const override {
        return control()->hasFocus() ? child(control()->currentIndex()) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (child(i)->rect().contains(x, y)) return child(i);
        return nullptr;
    }

private:
    SegmentedControl* control() const { return static_cast<SegmentedControl*>(widget()); }

    mutable QHash<int, QAccessible::Id> segments_;
};

}  // namespace


SegmentedControl::SegmentedControl(QStringList segments, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)) {
    setFocusPolicy(Qt::StrongFocus);
    focusRing::track(this);
    setFont(brandFont(12.5, FontWeight::Medium));
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The static initialiser runs once, with the first control built, so later controls do not
    // register the factory again.
    static const bool registered = [] {
        accessibility::registerInterface(staticMetaObject.className(), [](QObject* object) -> QAccessibleInterface* {
            return new SegmentedControlAccessible(static_cast<SegmentedControl*>(object));
        });
        return true;
    }();
    Q_UNUSED(registered);
}

void SegmentedControl::setCurrentIndex(int index) {
    if (index < 0 || index >= segments_.size() || index == current_) return;
    const int before = current_;
    current_ = index;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        // Both segments changed their checked state: going from 0 to 2 reports 0 and then 2. The
        // new index is already stored, so a client that queries state() during the event reads the
        // new value.
        for (int i : {before, index}) {
            QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
            if (QAccessibleInterface* segment = self ? self->child(i) : nullptr) {
                QAccessibleStateChangeEvent event(segment, changed);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

// Emits activated() even when the segment is already selected, for instance on Left at the first
// segment; an index out of range does nothing.
void SegmentedControl::activate(int index) {
    if (index < 0 || index >= segments_.size()) return;
    setCurrentIndex(index);
    Q_EMIT activated(index);
}

// All segments get the width of the widest label plus 28, and 4 covers the 2-pixel inset at both
// ends. Three segments with a widest label of 40 give 3 * 68 + 4 = 208.
QSize SegmentedControl::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const auto& segment : segments_) widest = std::max(widest, metrics.horizontalAdvance(segment));
    return {int(segments_.size()) * (widest + 28) + 4, 28};
}

QRectF SegmentedControl::segmentRect(int index) const {
    const QRectF track = QRectF(rect()).adjusted(2, 2, -2, -2);
    // The floor of 1 avoids dividing by zero without segments. At a width of 208 with three
    // segments the track is 204 and a segment 68 wide, so segment 1 starts at 2 + 68 = 70.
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
    // The same shape half a pixel lower goes under the knob as its shadow, so it must be painted
    // before it.
    painter.fillPath(knob.translated(0, 0.5), theme::black(dark ? 0.3 : 0.08));
    painter.fillPath(knob, dark ? QColor(0x63, 0x65, 0x6B) : QColor(Qt::white));
    for (int i = 0; i < segments_.size(); ++i) {
        painter.setPen(i == current_ ? theme::primary(scheme) : theme::secondary(scheme));
        painter.drawText(segmentRect(i), Qt::AlignCenter, segments_.at(i));
    }
    focusRing::paint(painter, this, theme::continuousRoundedRect(QRectF(rect()), 7));
}

void SegmentedControl::mousePressEvent(QMouseEvent* event) {
    // Neighbours share an edge, and a press exactly on it goes to the left one, which is tested
    // first. A press in the 2-pixel rim selects nothing.
    for (int i = 0; i < segments_.size(); ++i)
        if (segmentRect(i).contains(event->position())) {
            activate(i);
            return;
        }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    // The arrows stop at the ends and do not wrap. Without segments Right yields -1, which
    // activate() rejects.
    if (event->key() == Qt::Key_Left) activate(std::max(0, current_ - 1));
    else if (event->key() == Qt::Key_Right) activate(std::min<int>(segments_.size() - 1, current_ + 1));
    else QWidget::keyPressEvent(event);
}

}  // namespace corvane
