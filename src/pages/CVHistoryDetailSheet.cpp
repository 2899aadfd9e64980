/*
 * Builds the whole sheet once, in the constructor, from its own copy of one history item: a fixed
 * header above a scrolling body with the improved and the original text. Afterwards only the two
 * copy buttons change. A click goes to the button's CopyFeedback, whose changed signal leads to
 * refreshCopyButtons(), and that reads both feedback states back and sets symbols and labels.
 * Closing is left to the owner, which is told through the callback or the signal.
 */
#include "pages/CVHistoryDetailSheet.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

#include "design/ClearScrollArea.h"
#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVIntentChip.h"
#include "design/CVRewriteKindBadge.h"
#include "design/CVText.h"
#include "pages/CopyFeedback.h"
#include "pages/Divider.h"
#include "pages/RoundedPanel.h"
#include "pages/SelectableText.h"

namespace corvane {

using namespace Qt::StringLiterals;
using namespace pages;

namespace {

CVText* sectionLabel(const QString& label, QWidget* parent) {
    auto* text = new CVText(label.toUpper(), parent);
    QFont font = brandFont(11, FontWeight::Semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    text->setFont(font);
    text->setColorRole(CVText::secondaryStyle());
    return text;
}

// The box behind each text section: faint white in the dark scheme, an opaque
// light grey in the light one, with a hairline inside the edge.
RoundedPanel* sectionBox(QWidget* parent) {
    auto* box = new RoundedPanel(
        12, QMargins(16, 16, 16, 16),
        [](ColorScheme s) { return s == ColorScheme::Dark ? theme::white(0.05) : QColor(247, 248, 250); },
        [](ColorScheme s) { return theme::neutral(s, 0.08, 0.07); }, true, parent);
    box->contentLayout()->setSpacing(12);
    return box;
}

}  // namespace

CVHistoryDetailSheet::CVHistoryDetailSheet(HistoryClient::Item item, std::function<void()> onDismiss, QWidget* parent)
    : CVSolidModalSlabStyle(20, parent),
      item_(std::move(item)),
      onDismiss_(std::move(onDismiss)),
      improvedFeedback_(new CopyFeedback(copiedSeconds, this)),
      originalFeedback_(new CopyFeedback(copiedSeconds, this)) {
    const QMarginsF room = shadowRoom();
    // The shadow is drawn in room around the slab, so that room is added to keep the slab itself
    // at its full size. The sum is rounded up so that no part is cut off: 10.2 on the left and on
    // the right makes 20.4, then 21, and a width of 741.
    setFixedSize(sheetWidth + static_cast<int>(std::ceil(room.left() + room.right())),
                 sheetHeight + static_cast<int>(std::ceil(room.top() + room.bottom())));
    QVBoxLayout* root = contentLayout();
    root->setSpacing(0);

    // Header: title and age, "Copy improved" and the close button.
    auto* header = new QHBoxLayout;
    header->setContentsMargins(28, 24, 28, 18);
    header->setSpacing(12);
    auto* titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(5);
    title_ = new CVText(item_.displayTitle(), this);
    QFont titleFont = brandFont(18, FontWeight::Bold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    title_->setFont(titleFont);
    title_->setMaxLines(2);
    titleBlock->addWidget(title_);
    relative_ = new CVText(item_.relativeCreatedText(), this);
    relative_->setFont(brandFont(12));
    relative_->setColorRole(CVText::secondaryStyle());
    titleBlock->addWidget(relative_);
    // The stretch gives the title block the spare width, which keeps both buttons at the right
    // edge with their own size.
    header->addLayout(titleBlock, 1);
    header->addSpacing(8);

    // The symbol and text are not set here; refreshCopyButtons() supplies them at the end of the
    // constructor.
    copyImproved_ = new CVButton(CVLinkButtonStyle{}, this);
    copyImproved_->setFont(brandFont(12, FontWeight::Semibold));
    copyImproved_->setSpacing(5);
    copyImproved_->setContentPadding(QMargins(10, 6, 10, 6));
    copyImproved_->setForeground([](ColorScheme s) { return theme::accent(s); });
    connect(copyImproved_, &QAbstractButton::clicked, this, &CVHistoryDetailSheet::copyImproved);
    header->addWidget(copyImproved_, 0, Qt::AlignTop);

    close_ = new CVButton(CVHoverButtonStyle{8, true}, this);
    close_->setSymbol(u"xmark"_s);
    close_->setFont(brandFont(11, FontWeight::Semibold));
    close_->setForeground(CVText::secondaryStyle());
    close_->setFixedFrame(QSize(28, 28));
    close_->setToolTip(u"Close"_s);
    // The button shows only a symbol, so a screen reader needs the name from here.
    close_->setAccessibleName(u"Close"_s);
    connect(close_, &QAbstractButton::clicked, this, &CVHistoryDetailSheet::dismiss);
    header->addWidget(close_, 0, Qt::AlignTop);
    root->addLayout(header);

    const auto hairline = Divider::neutral(0.08, 0.07);
    root->addWidget(new Divider(Qt::Horizontal, hairline, this));

    // Body: scrolls under the fixed header.
    auto* scroll = clearScrollArea(Qt::ScrollBarAsNeeded, this);
    // The body has no parent yet. It is filled first and handed to the scroll area by
    // setClearContent() below.
    auto* body = new QWidget;
    body->setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(28, 22, 28, 28);
    column->setSpacing(20);

    auto* meta = new QHBoxLayout;
    meta->setSpacing(8);
    badge_ = new CVRewriteKindBadge(item_.kind == HistoryClient::Item::Kind::refine, body);
    meta->addWidget(badge_);
    // An intent that is present but empty counts as none: no chip is made, and chip_ stays null,
    // so callers of intentChip() must check it.
    if (item_.intent && !item_.intent->isEmpty()) {
        chip_ = new CVIntentChip(*item_.intent, body);
        meta->addWidget(chip_);
    }
    // The stretch pushes the time to the right edge; the fixed 8 after it keeps a gap even when
    // the row is tight.
    meta->addStretch(1);
    meta->addSpacing(8);
    time_ = new CVText(item_.createdTimeText(), body);
    time_->setFont(brandFont(11.5, FontWeight::Medium));
    time_->setColorRole(CVText::tertiaryStyle());
    meta->addWidget(time_);
    column->addLayout(meta);

    auto* improvedBox = sectionBox(body);
    improvedBox->contentLayout()->addWidget(sectionLabel(u"Improved prompt"_s, improvedBox));
    // The item's output_text is the improved prompt; its input_text, further down, is the
    // original.
    improved_ = new SelectableText(item_.output_text, brandFont(14), CVText::primaryStyle(), improvedBox);
    improvedBox->contentLayout()->addWidget(improved_);
    column->addWidget(improvedBox);

    column->addWidget(new Divider(Qt::Horizontal, hairline, body));

    auto* originalBox = sectionBox(body);
    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(sectionLabel(u"Original prompt"_s, originalBox), 0, Qt::AlignVCenter);
    labelRow->addStretch(1);
    labelRow->addSpacing(8);
    copyOriginal_ = new CVButton(CVLinkButtonStyle{}, originalBox);
    copyOriginal_->setFont(brandFont(11.5, FontWeight::Medium));
    copyOriginal_->setSpacing(4);
    copyOriginal_->setContentPadding(QMargins(8, 4, 8, 4));
    copyOriginal_->setForeground(CVText::secondaryStyle());
    connect(copyOriginal_, &QAbstractButton::clicked, this, &CVHistoryDetailSheet::copyOriginal);
    labelRow->addWidget(copyOriginal_, 0, Qt::AlignVCenter);
    originalBox->contentLayout()->addLayout(labelRow);
    original_ = new SelectableText(item_.input_text, brandFont(13), CVText::secondaryStyle(), originalBox);
    originalBox->contentLayout()->addWidget(original_);
    column->addWidget(originalBox);
    // Takes up the height left over when both texts are short, so the boxes stay at the top and
    // are not pulled apart.
    column->addStretch(1);

    // The slab shows through.
    setClearContent(scroll, body);
    root->addWidget(scroll, 1);

    // One slot serves both signals because it reads both states each time. The direct call after
    // the connections gives the buttons their first labels, before either feedback has changed.
    connect(improvedFeedback_, &CopyFeedback::changed, this, &CVHistoryDetailSheet::refreshCopyButtons);
    connect(originalFeedback_, &CopyFeedback::changed, this, &CVHistoryDetailSheet::refreshCopyButtons);
    refreshCopyButtons();
}

CVHistoryDetailSheet::~CVHistoryDetailSheet() = default;

// Copies the stored text in full, whatever part of it is selected in the text widget.
void CVHistoryDetailSheet::copyImproved() { improvedFeedback_->copy(item_.output_text); }
void CVHistoryDetailSheet::copyOriginal() { originalFeedback_->copy(item_.input_text); }
bool CVHistoryDetailSheet::copiedImproved() const { return improvedFeedback_->isCopied(); }
bool CVHistoryDetailSheet::copiedOriginal() const { return originalFeedback_->isCopied(); }

// The callback and the signal exclude each other: with a callback set, dismissRequested() is not
// emitted. The sheet neither hides nor deletes itself here.
void CVHistoryDetailSheet::dismiss() {
    if (onDismiss_) onDismiss_();
    else Q_EMIT dismissRequested();
}

void CVHistoryDetailSheet::refreshCopyButtons() {
    // The two states are independent, so both buttons can read "Copied" at once.
    const bool improved = copiedImproved();
    copyImproved_->setSymbol(improved ? u"checkmark"_s : u"doc.on.doc"_s);
    copyImproved_->setText(improved ? u"Copied"_s : u"Copy &improved"_s);
    // Reads the text back, so it has to come after setText() or the name would lag one state
    // behind.
    copyImproved_->setAccessibleName(copyImproved_->text());
    const bool original = copiedOriginal();
    copyOriginal_->setSymbol(original ? u"checkmark"_s : u"doc.on.doc"_s);
    copyOriginal_->setText(original ? u"Copied"_s : u"Copy &original"_s);
    copyOriginal_->setAccessibleName(copyOriginal_->text());
}

}  // namespace corvane
