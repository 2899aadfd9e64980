/*
 * Lays out one memory as a row and turns clicks on its controls and context menu into signals. The
 * row changes no memory itself: `memory_` stays the copy taken at construction, and whoever
 * listens to the signals acts on them. An event filter on the instruction label keeps its minimum
 * height equal to what the wrapped text needs at the current width.
 */
#include "memories/MemoryRowView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "design/BrandFont.h"
#include "design/CVButton.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "design/Theme.h"
#include "memories/CVMemoriesView.h"
#include "memories/MemoriesPill.h"
#include "design/SymbolView.h"

namespace corvane {
namespace {

QBoxLayout* tight(QBoxLayout* layout, int spacing) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The tip doubles as the accessible name until the constructor replaces that name with one that
// includes the memory's instruction.
CVButton* iconButton(const QString& symbol, const QString& tip, CVButton::ColorRole color) {
    auto* button = new CVButton(CVHoverButtonStyle{8, false});
    button->setSymbol(symbol);
    button->setFont(brandFont(12, FontWeight::Semibold));
    button->setForeground(std::move(color));
    button->setFixedFrame(QSize(28, 28));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

}  // namespace

MemoryRowView::MemoryRowView(const CustomMemory& memory, bool saving, QWidget* parent)
    : QWidget(parent), memory_(memory) {
    auto* row = tight(new QHBoxLayout(this), 14);
    row->setContentsMargins(16, 14, 16, 14);

    auto* texts = tight(new QVBoxLayout, 10);
    // `instruction_` is assigned before the filter is installed, because eventFilter compares the
    // watched object with it.
    auto* instruction = instruction_ = new CVText(memory.instruction);
    instruction->installEventFilter(this);
    instruction->setFont(brandFont(13));
    instruction->setMaxLines(0);
    instruction->setLineSpacing(2);
    QSizePolicy wrap(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Marks the label's height as depending on its width, since a narrower row wraps the text onto
    // more lines.
    wrap.setHeightForWidth(true);
    instruction->setSizePolicy(wrap);
    texts->addWidget(instruction);

    auto* meta = tight(new QHBoxLayout, 8);
    auto* dateLabel = tight(new QHBoxLayout, 4);
    const QFont dateFont = brandFont(11);
    dateLabel->addWidget(new SymbolView(QStringLiteral("calendar"), 11, FontWeight::Regular, theme::tertiary));
    date_ = new CVText(CVMemoriesView::createdDateText(memory.createdAt));
    date_->setFont(dateFont);
    date_->setColorRole(CVText::tertiaryStyle());
    dateLabel->addWidget(date_);
    meta->addLayout(dateLabel);
    meta->addWidget(new MemoriesPill(QStringLiteral("Personal"), brandFont(10, FontWeight::Semibold),
                                     [](ColorScheme scheme) { return theme::neutral(scheme, 0.08, 0.055); },
                                     QMargins(7, 3, 7, 3)));
    meta->addStretch(1);
    texts->addLayout(meta);
    row->addLayout(texts, 1);

    auto* controls = tight(new QHBoxLayout, 6);
    edit_ = iconButton(QStringLiteral("pencil"), QStringLiteral("Edit"), CVText::secondaryStyle());
    delete_ = iconButton(QStringLiteral("trash"), QStringLiteral("Delete"),
                         [](ColorScheme scheme) { return theme::withOpacity(theme::systemRed(scheme), 0.85); });
    toggle_ = new CVToggle;
    toggle_->setOn(memory.enabled);
    // While a save is running the switch cannot be flipped; edit and delete stay available.
    toggle_->setEnabled(!saving);
    // Every row has the same three controls: their names say which memory they act on.
    edit_->setAccessibleName(QStringLiteral("Edit memory: %1").arg(memory.instruction));
    delete_->setAccessibleName(QStringLiteral("Delete memory: %1").arg(memory.instruction));
    toggle_->setAccessibleName(QStringLiteral("Memory enabled: %1").arg(memory.instruction));
    controls->addWidget(edit_);
    controls->addWidget(delete_);
    controls->addWidget(toggle_);
    row->addLayout(controls);

    connect(edit_, &CVButton::clicked, this, &MemoryRowView::editRequested);
    connect(delete_, &CVButton::clicked, this, &MemoryRowView::deleteRequested);
    connect(toggle_, &CVToggle::clicked, this, &MemoryRowView::enabledFlipped);
}

bool MemoryRowView::eventFilter(QObject* watched, QEvent* event) {
    // The row's layout gives the instruction no height for its width: ask for
    // the wrapped height whenever its width changes, so long text is not cut.
    if (watched == instruction_ && event->type() == QEvent::Resize) {
        const int needed = instruction_->heightForWidth(instruction_->width());
        // Setting the minimum height can itself cause another resize. The comparison ends that
        // round: if the text needs 48 and the minimum is already 48, nothing is set again.
        if (instruction_->minimumHeight() != needed) instruction_->setMinimumHeight(needed);
    }
    // The resize is only observed here, so it is passed on and still reaches the label.
    return QWidget::eventFilter(watched, event);
}

void MemoryRowView::contextMenuEvent(QContextMenuEvent* event) {
    // Not exec(): the store may redraw the list (and drop this row) while the
    // menu is open.
    auto* menu = new QMenu(this);
    // popup() returns at once, so no code after it can clean up; the menu deletes itself when it
    // closes. As a child of the row it also goes if the row is destroyed first.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu entries emit the same signals as the buttons, so listeners need not tell the two
    // apart.
    menu->addAction(QStringLiteral("Edit"), this, &MemoryRowView::editRequested);
    menu->addAction(QStringLiteral("Delete"), this, &MemoryRowView::deleteRequested);
    menu->popup(event->globalPos());
}

}  // namespace corvane
