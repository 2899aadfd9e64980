/*
 * Builds a small dialog with a logo beside a wrapped title and message, above a row of buttons
 * that grows leftwards from the right edge. The constructor lays out all but the buttons, which
 * addButton() inserts afterwards. A click records its button and then closes the dialog, while
 * reject() records the cancel button, so the answer is in place before the dialog reports its
 * result.
 */
#include "design/CVAlert.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVLogoMark.h"
#include "design/CVText.h"
#include "design/Theme.h"

namespace corvane {
namespace {
constexpr int kWidth = 380;
constexpr int kMargin = 22;
constexpr int kLogo = 44;
constexpr int kLogoGap = 16;
// What the title and message wrap at: the alert's width beside the logo.
constexpr int kTextWidth = kWidth - 2 * kMargin - kLogo - kLogoGap;

// The height is measured once, at this call, so the font and line limit must be set before it. The
// width passed in is 380 - 2 * 22 - 44 - 16 = 276.
void wrapAt(CVText* text, int width) { text->setFixedSize(width, text->heightForWidth(width)); }
}  // namespace

CVAlert::CVAlert(const QString& title, const QString& message, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, 18);
    outer->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(kLogoGap);
    top->addWidget(new CVLogoMark(kLogo, this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    title_ = new CVText(title, this);
    title_->setFont(brandFont(14, FontWeight::Semibold));
    title_->setMaxLines(0);
    message_ = new CVText(message, this);
    message_->setFont(brandFont(12.5));
    message_->setColorRole(CVText::secondaryStyle());
    message_->setMaxLines(0);
    message_->setVisible(!message.isEmpty());
    // The alert keeps its width whatever it says: long texts wrap.
    wrapAt(title_, kTextWidth);
    wrapAt(message_, kTextWidth);
    texts->addWidget(title_);
    texts->addWidget(message_);
    top->addLayout(texts, 1);
    outer->addLayout(top);
    outer->addSpacing(20);
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(8);
    buttonRow_->addStretch(1);
    outer->addLayout(buttonRow_);
    setFixedWidth(kWidth);
    // The window follows the layout's size hint, so it makes room for buttons added after
    // construction.
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

QString CVAlert::title() const { return title_->text(); }
QString CVAlert::message() const { return message_->text(); }

CVButton* CVAlert::addButton(const QString& text, Role role) {
    auto* button = new CVButton(CVBorderedButtonStyle{}, text, this);
    button->setContentPadding(QMargins(8, 2, 8, 2));
    if (role == Role::destructive) button->setForeground(theme::systemRed);
    if (role == Role::cancel) cancel_ = button;
    // Right to left in the order added, as the desktop lays out dialog buttons.
    // Tab and a screen reader go left to right, as the row reads: the new
    // button, now leftmost, comes before the ones added earlier.
    buttonRow_->insertWidget(1, button);
    if (!buttons_.isEmpty()) button->stackUnder(buttons_.last());
    buttons_.append(button);
    // With A, B and C added, this links C to B and then B to A.
    for (qsizetype i = buttons_.size() - 1; i > 0; --i) setTabOrder(buttons_[i], buttons_[i - 1]);
    connect(button, &QAbstractButton::clicked, this, [this, button] {
        // Only the cancel button gives Rejected. A destructive button gives Accepted just as a
        // normal one does, so callers tell those two apart by clickedButton().
        clicked_ = button;
        done(button == cancel_ ? QDialog::Rejected : QDialog::Accepted);
    });
    // The first normal button becomes the default unless one is set already; the other roles get
    // there only through setDefaultButton().
    if (!default_ && role != Role::cancel && role != Role::destructive) setDefaultButton(button);
    return button;
}

void CVAlert::setDefaultButton(CVButton* button) {
    if (default_ && default_ != button) default_->setButtonStyle(CVBorderedButtonStyle{});
    default_ = button;
    if (button) button->setButtonStyle(CVBorderedProminentButtonStyle{});
}

void CVAlert::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // An alert that is shown again must not keep its previous answer.
    clicked_ = nullptr;
    if (default_) default_->setFocus(Qt::ActiveWindowFocusReason);
    else if (cancel_) cancel_->setFocus(Qt::ActiveWindowFocusReason);
}

void CVAlert::reject() {
    // Set before the base call, whose signals may lead a listener to read clickedButton(). It
    // stays null when the alert has no cancel button.
    if (!clicked_) clicked_ = cancel_;
    QDialog::reject();
}

void CVAlert::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Has to cover the whole rect, since WA_OpaquePaintEvent stops Qt from clearing the background
    // first.
    painter.fillRect(rect(), theme::currentScheme() == ColorScheme::Dark ? QColor(28, 30, 36) : QColor(Qt::white));
}

}  // namespace corvane
