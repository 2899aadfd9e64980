#include "overlay/ExplanationDisclosure.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "design/AccessibleRoles.h"
#include "overlay/OverlayDesktop.h"
#include "overlay/OverlayStyle.h"

namespace corvane {

namespace {

// The disclosure row: a chevron (turned a quarter turn down while open) and "What changed?".
class DisclosureButton : public QAbstractButton {
public:
    explicit DisclosureButton(QWidget* parent) : QAbstractButton(parent) {
        // Before the text: setting it makes the accessible interface, which
        // must be the one that tells whether the list is open.
        accessibility::setExpanded(this, false);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("See what changed and why"));
        // Alt+W opens and closes it from the keyboard (the panel keeps focus in its editor).
        setText(QStringLiteral("&What changed?"));
    }
    bool open = false;
    double chevronAngle = 0;  // degrees, 0 closed .. 90 open

    QSize sizeHint() const override {
        const QFontMetricsF fm(font());
        return QSize(int(std::ceil(10 + 6 + fm.horizontalAdvance(accessibility::withoutMnemonic(text())))) + 2, int(std::ceil(fm.height())) + 2);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = open ? overlay_style::accent() : overlay_style::secondary();
        // Chevron, 9 points bold, turned about its centre.
        p.save();
        p.translate(5, height() / 2.0);
        p.rotate(chevronAngle);
        overlay_style::paintSymbol(p, QRectF(-5, -5, 10, 10), QStringLiteral("chevron.right"), c, overlay_style::Weight::Bold);
        p.restore();
        p.setFont(font());
        p.setPen(c);
        p.drawText(QRectF(16, 0, width() - 16, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text());
    }
};

QLabel* wrapLabel(const QString& text, const QFont& font, overlay_style::ColorFn color, QWidget* parent) {
    QLabel* label = overlay_style::plainLabel(text, font, std::move(color), parent);
    label->setWordWrap(true);
    return label;
}

// One change: a dot and the summary, the why below it.
class ChangeRow : public QWidget {
public:
    ChangeRow(const ExplanationChange& change, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        auto* dot = new QWidget(this);
        dot->setFixedSize(5, 5);
        dot->setObjectName(QStringLiteral("dot"));
        top->addWidget(dot, 0, Qt::AlignTop);
        summary = wrapLabel(change.summary, overlay_style::brandFont(12, overlay_style::Weight::Semibold), overlay_style::primary, this);
        top->addWidget(summary, 1);
        column->addLayout(top);
        why = wrapLabel(change.why, overlay_style::brandFont(11), overlay_style::secondary, this);
        why->setContentsMargins(11, 0, 0, 0);
        column->addWidget(why);
        dot_ = dot;
    }
    QLabel* summary = nullptr;
    QLabel* why = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(overlay_style::withAlpha(overlay_style::accent(), 0.8));
        const QPointF c(2.5, summary->geometry().top() + QFontMetricsF(summary->font()).ascent() - 3.5);
        p.drawEllipse(c, 2.5, 2.5);
    }

private:
    QWidget* dot_ = nullptr;
};

}  // namespace

ExplanationDisclosure::ExplanationDisclosure(const Explanation& explanation, bool open, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* button = new DisclosureButton(this);
    button->setFont(overlay_style::brandFont(12, overlay_style::Weight::Medium));
    toggle_ = button;
    column->addWidget(button, 0, Qt::AlignLeft);

    list_ = new QWidget(this);
    auto* rows = new QVBoxLayout(list_);
    rows->setContentsMargins(0, 8, 0, 10);
    rows->setSpacing(12);
    QStringList spoken;
    for (const ExplanationChange& change : explanation.changes) {
        rows->addWidget(new ChangeRow(change, list_));
        spoken << change.summary + QStringLiteral(": ") + change.why;
    }
    spoken_ = spoken.join(QLatin1Char('\n'));
    column->addWidget(list_);

    connect(button, &QAbstractButton::clicked, this, [this] {
        setOpen(!open_, true);
        // Opened from the result by its keys, the list is read out: the
        // focus stays where it was and nothing else would say what came.
        if (open_ && !spoken_.isEmpty()) accessibility::announce(toggle_, spoken_);
        Q_EMIT toggled();
    });
    setOpen(open);
}

void ExplanationDisclosure::setOpen(bool open, bool animated) {
    open_ = open;
    auto* button = static_cast<DisclosureButton*>(toggle_);
    button->open = open;
    const double angle = open ? 90 : 0;
    if (animated && !OverlayDesktop::current().reduceMotion()) {
        chevron_.start(button->chevronAngle, angle, OverlayAnimation::Curve::spring(0.25, 1.0), [button](double v) {
            button->chevronAngle = v;
            button->update();
        });
    } else {
        chevron_.stop();
        button->chevronAngle = angle;
    }
    accessibility::setExpanded(toggle_, open);
    toggle_->setAccessibleName(open ? QStringLiteral("Hide what changed") : QStringLiteral("Show what changed"));
    toggle_->update();
    list_->setVisible(open);
}

QString ExplanationDisclosure::keys() { return QStringLiteral("Alt+W shows or hides what changed"); }

double ExplanationDisclosure::chevronAngle() const { return static_cast<DisclosureButton*>(toggle_)->chevronAngle; }

double ExplanationDisclosure::listHeight(int width) const {
    if (!open_) return 0;
    // The list without its top padding, as the slab adds 8 for it.
    return list_->layout()->hasHeightForWidth() ? list_->layout()->heightForWidth(width) - 8 : list_->sizeHint().height() - 8;
}

}  // namespace corvane
