/*
 * Shows one history item as a row with a monogram, a text column and two buttons, and turns clicks
 * into either a clipboard copy or a call to the open callback. Hovering only drives an animated
 * strength between 0 and 1, from which the buttons' opacity is worked out. Copying swaps the copy
 * button to a checkmark until a scheduled reset. The text column is a plain widget, so the row
 * watches it through an event filter and recognises clicks itself, sharing onOpen_ with the open
 * button.
 */
#include "pages/CVRewriteListRow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/Scheduler.h"
#include "design/AnimatedValue.h"
#include "design/BrandFont.h"
#include "design/CVAppMark.h"
#include "design/CVButton.h"
#include "design/CVRowHoverModifier.h"
#include "design/CVText.h"
#include "design/Theme.h"

namespace corvane {

// Every kind other than refine gets "Im", including one added later.
QString CVRewriteListRow::monogram(HistoryClient::Item::Kind kind) {
    return kind == HistoryClient::Item::Kind::refine ? QStringLiteral("Rf") : QStringLiteral("Im");
}

// The item is moved into item_, so the labels read item_ and not the emptied parameter. Members
// are initialised in the order the class declares them, which means item_ has to stay declared
// ahead of the widgets built from it.
CVRewriteListRow::CVRewriteListRow(HistoryClient::Item item, std::function<void()> onOpen, QString openIcon,
                                   QWidget* parent)
    : QWidget(parent),
      item_(std::move(item)),
      onOpen_(std::move(onOpen)),
      hover_(new CVRowHoverModifier(10)),
      monogram_(new CVAppMark(monogram(item_.kind), 24)),
      textColumn_(new QWidget),
      title_(new CVText(HistoryClient::displayTitle(item_.title, item_.input_text))),
      time_(new CVText(item_.createdTimeText())),
      preview_(new CVText(item_.output_text)),
      source_(new CVText(QStringLiteral("from \u201C") + item_.input_text + QStringLiteral("\u201D"))),
      buttons_(new QWidget),
      copyButton_(new CVButton(CVHoverButtonStyle{8, false})),
      openButton_(new CVButton(CVHoverButtonStyle{8, false})),
      buttonsStrength_(new AnimatedValue(this, 0)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(hover_);
    connect(hover_, &CVRowHoverModifier::hoveredChanged, this, &CVRewriteListRow::setHovered);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    hover_->contentLayout()->addLayout(row);

    // Monogram, 2 points down from the row's top.
    auto* markBox = new QVBoxLayout;
    markBox->setContentsMargins(0, 2, 0, 0);
    markBox->addWidget(monogram_);
    markBox->addStretch(1);
    row->addLayout(markBox);

    // Text column: title and time, preview, source line.
    title_->setFont(brandFont(13, FontWeight::Medium));
    // Ignored drops the text's own width from the layout, so a long title cannot widen the row;
    // the stretch of 1 in the header gives it what the time leaves over. The time is Fixed and
    // keeps its full width. Preview and source line use the same policy for the same reason.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    time_->setFont(brandFont(11));
    time_->setColorRole(CVText::secondaryStyle());
    time_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    preview_->setFont(brandFont(12.5));
    preview_->setColorRole(CVText::secondaryStyle());
    preview_->setMaxLines(3);
    preview_->setLineSpacing(2);
    preview_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QFont sourceFont = brandFont(11.5);
    sourceFont.setItalic(true);
    source_->setFont(sourceFont);
    source_->setColorRole(CVText::tertiaryStyle());
    source_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(title_, 1, Qt::AlignVCenter);
    header->addWidget(time_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(textColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    column->addLayout(header);
    column->addWidget(preview_);
    column->addWidget(source_);
    textColumn_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Mouse events the labels leave unhandled travel up to this widget, where the filter sees
    // them. The buttons lie outside it, so pressing one does not also count as a click on the
    // text.
    textColumn_->installEventFilter(this);
    row->addWidget(textColumn_, 1);

    // The two buttons.
    copyButton_->setSymbol(QStringLiteral("doc.on.doc"));
    copyButton_->setFont(brandFont(12));
    copyButton_->setFixedFrame(QSize(28, 28));
    copyButton_->setToolTip(QStringLiteral("Copy improved prompt"));
    copyButton_->setAccessibleName(QStringLiteral("Copy improved prompt"));
    connect(copyButton_, &QAbstractButton::clicked, this, &CVRewriteListRow::copyImproved);
    openButton_->setSymbol(openIcon);
    openButton_->setFont(brandFont(11, FontWeight::Semibold));
    openButton_->setForeground(CVText::secondaryStyle());
    openButton_->setFixedFrame(QSize(28, 28));
    openButton_->setToolTip(QStringLiteral("Open details"));
    openButton_->setAccessibleName(QStringLiteral("Open details"));
    // Calling an empty std::function throws, so a row made without a callback ignores the click.
    connect(openButton_, &QAbstractButton::clicked, this, [this] {
        if (onOpen_) onOpen_();
    });
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(2);
    buttonRow->addWidget(copyButton_, 0, Qt::AlignVCenter);
    buttonRow->addWidget(openButton_, 0, Qt::AlignVCenter);
    // Runs on each animation step and once by hand just below, because changed tells only of later
    // steps and the resting opacity would otherwise not be applied.
    auto applyStrength = [this] {
        for (CVButton* button : {copyButton_, openButton_}) button->setContentOpacity(buttonsOpacity());
    };
    connect(buttonsStrength_, &AnimatedValue::changed, this, applyStrength);
    applyStrength();
    row->addWidget(buttons_, 0, Qt::AlignTop);

    // Gives the copy button its resting colour, which the setup above leaves out, along with its
    // symbol.
    setCopied(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Maps strength 0 to 0.5, 0.5 to 0.75 and 1 to 1, so the buttons stay visible at half opacity
// while the pointer is elsewhere.
qreal CVRewriteListRow::buttonsOpacity() const { return 0.5 + 0.5 * buttonsStrength_->value(); }

void CVRewriteListRow::setHovered(bool hovered) {
    hovered_ = hovered;
    buttonsStrength_->animateTo(hovered ? 1 : 0, theme::hoverAnimationMs);
}

// Symbol and colour change together here, so the checkmark is green and the copy symbol is
// secondary in whichever order copies and resets arrive.
void CVRewriteListRow::setCopied(bool copied) {
    copied_ = copied;
    copyButton_->setSymbol(copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    if (copied)
        copyButton_->setForeground([](ColorScheme s) { return theme::systemGreen(s); });
    else
        copyButton_->setForeground(CVText::secondaryStyle());
}

// Copies the whole output text, not just the three lines the preview shows.
void CVRewriteListRow::copyImproved() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(item_.output_text);
    }
    setCopied(true);
    // Each copy schedules its own reset; a later copy does not postpone an earlier one.
    Scheduler::current().schedule(copiedSeconds, this, [this] { setCopied(false); });
}

bool CVRewriteListRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textColumn_) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press with another button also clears the flag, so an earlier left press can no
            // longer turn into a click. Only the left press is consumed; the others go on to their
            // usual handling.
            pressInText_ = mouse->button() == Qt::LeftButton;
            return pressInText_;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A click needs a left press and a left release, both in the column. Pressing inside,
            // dragging out and letting go opens nothing, which lets the user back out.
            const bool click = pressInText_ && mouse->button() == Qt::LeftButton &&
                               textColumn_->rect().contains(mouse->position().toPoint());
            // Cleared before the callback runs, so one press opens the item at most once.
            pressInText_ = false;
            if (click && onOpen_) onOpen_();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace corvane
