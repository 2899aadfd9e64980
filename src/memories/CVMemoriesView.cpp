/*
 * Builds a page of toolbar, loading, empty and list sections and redraws it from the store. Store
 * signals, the search field and the sort menu lead to refresh, which picks the section, sets the
 * messages and makes all rows anew. Rows report back: edits go through the shared sheet state,
 * deletes through an alert, switches straight to the store. Because a rebuild destroys the control
 * that has the focus, its place is kept as memory id, control index and ring, and looked up again
 * on a later turn of the event loop.
 */
#include "memories/CVMemoriesView.h"

#include <QActionGroup>
#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "data/MemoriesStore.h"
#include "design/AccessibleRoles.h"
#include "design/ClearScrollArea.h"
#include "design/BrandFont.h"
#include "design/CVAlert.h"
#include "design/CVButton.h"
#include "design/CVCardStyle.h"
#include "design/CVHairline.h"
#include "design/CVSpinner.h"
#include "design/CVText.h"
#include "design/CVToggle.h"
#include "design/FocusRing.h"
#include "design/CVViewHeader.h"
#include "design/GlassStyle.h"
#include "design/Theme.h"
#include "memories/MemoriesFieldFrame.h"
#include "memories/MemoriesMenuChip.h"
#include "memories/MemoriesPill.h"
#include "design/SymbolView.h"
#include "memories/MemoriesSheetState.h"
#include "memories/MemoryRowView.h"

namespace corvane {
namespace {

// Zeroes the margins, so a caller that wants its own has to set them after this call. The layout
// comes back as the base type to allow chaining.
QBoxLayout* tight(QBoxLayout* layout, int spacing) {
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

CVText* text(const QString& value, const QFont& font, CVText::ColorRole role, int maxLines = 1) {
    auto* label = new CVText(value);
    label->setFont(font);
    label->setColorRole(std::move(role));
    label->setMaxLines(maxLines);
    // A label that may wrap reports its height for its width, so that layouts can make room for
    // the extra lines.
    if (maxLines != 1) {
        QSizePolicy wrap(QSizePolicy::Preferred, QSizePolicy::Preferred);
        wrap.setHeightForWidth(true);
        label->setSizePolicy(wrap);
    }
    return label;
}

// Internet date-time to the second: "2026-01-31T09:05:00Z" or with "+02:00".
const QRegularExpression& internetDateTime() {
    // Compiled once, on first use. The pattern is stricter than Qt's ISO parser: a bare date or
    // fractional seconds, as in "2026-01-31T09:05:00.5Z", don't match.
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    return pattern;
}

}  // namespace

CVMemoriesView::CVMemoriesView(MemoriesStore& store, MemoriesSheetState& sheets, int maxInstructions, QWidget* parent)
    : QWidget(parent), store_(&store), sheets_(sheets), maxInstructions_(maxInstructions) {
    auto* page = new QWidget;
    auto* centre = tight(new QHBoxLayout(page), 0);
    auto* columnWidget = new QWidget;
    columnWidget->setMaximumWidth(1040);
    // Beyond its widest the column stays in the middle.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1, Qt::AlignTop);
    centre->addStretch(0);
    centre->setContentsMargins(28, 22, 28, 28);
    auto* column = tight(new QVBoxLayout(columnWidget), 0);

    auto* header = new CVViewHeader(
        QStringLiteral("Memories"),
        QStringLiteral("Personalize every prompt with instructions you control and preferences we learn"));
    column->addWidget(header);
    column->addSpacing(18);
    column->addWidget(buildToolbar());
    column->addWidget(loading_ = buildLoading());
    column->addWidget(empty_ = buildEmpty());
    column->addWidget(list_ = buildList());
    column->addStretch(1);

    auto* scroll = clearScrollArea(Qt::ScrollBarAlwaysOff);
    setClearContent(scroll, page);
    tight(new QVBoxLayout(this), 0)->addWidget(scroll);

    // Each of these changes redraws the whole page; there is no partial update.
    connect(&store, &MemoriesStore::customChanged, this, &CVMemoriesView::refresh);
    connect(&store, &MemoriesStore::isLoadingChanged, this, &CVMemoriesView::refresh);
    connect(&store, &MemoriesStore::isSavingChanged, this, &CVMemoriesView::refresh);
    connect(&store, &MemoriesStore::inlineErrorChanged, this, &CVMemoriesView::refresh);
    connect(&store, &MemoriesStore::syncUnavailableChanged, this, &CVMemoriesView::refresh);
    // Has to come last: it uses the widgets made above without testing them, and gives the
    // sections their first visibility.
    refresh();
}

CVMemoriesView::~CVMemoriesView() { loadCancel_.cancel(); }

QWidget* CVMemoriesView::buildToolbar() {
    auto* toolbar = new QWidget;
    // tight hands back the base type; the cast is valid because the object is the QVBoxLayout made
    // in the same expression.
    toolbarBox_ = static_cast<QVBoxLayout*>(tight(new QVBoxLayout(toolbar), 11));

    auto* search = new MemoriesFieldFrame(MemoriesFieldFrame::searchField());
    auto* searchRow = tight(new QHBoxLayout(search), 8);
    searchRow->setContentsMargins(13, 10, 13, 10);
    searchRow->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 13, FontWeight::Regular, theme::tertiary));
    searchField_ = new QLineEdit;
    searchField_->setFrame(false);
    searchField_->setFont(brandFont(13));
    searchField_->setPlaceholderText(QStringLiteral("Search memories..."));
    searchField_->setAccessibleName(QStringLiteral("Search memories"));
    searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    {
        // With a transparent base the field doesn't paint over the frame it sits in.
        QPalette palette = searchField_->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        searchField_->setPalette(palette);
    }
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& value) { setSearch(value); });
    searchRow->addWidget(searchField_, 1);
    toolbarBox_->addWidget(search);

    auto* menus = tight(new QHBoxLayout, 10);
    auto* scopeMenu = new QMenu;
    scopeMenu->addAction(QStringLiteral("All scopes"))->setEnabled(false);
    scopeChip_ = new MemoriesMenuChip(QStringLiteral("All scopes"), scopeMenu);
    menus->addWidget(scopeChip_);
    auto* sortMenu = new QMenu;
    sortMenu->addSection(QStringLiteral("Sort"));
    auto* group = new QActionGroup(sortMenu);
    for (MemorySort choice : allMemorySorts) {
        QAction* action = sortMenu->addAction(memorySortTitle(choice));
        action->setCheckable(true);
        action->setChecked(choice == sort_);
        action->setActionGroup(group);
        // triggered comes from a choice in the menu and not from setChecked, so setSort can move
        // the check marks without being called again.
        connect(action, &QAction::triggered, this, [this, choice] { setSort(choice); });
    }
    sortChip_ = new MemoriesMenuChip(memorySortTitle(sort_), sortMenu);
    menus->addWidget(sortChip_);
    menus->addStretch(1);
    savingSpinner_ = new CVSpinner(CVSpinner::small());
    menus->addWidget(savingSpinner_);
    toolbarBox_->addLayout(menus);

    message_ = text(QString(), brandFont(11.5, FontWeight::Medium), CVText::secondaryStyle(), 0);
    message_->setAnnounced(true);
    toolbarBox_->addWidget(message_);
    return toolbar;
}

QWidget* CVMemoriesView::buildLoading() {
    auto* box = new QWidget;
    auto* row = tight(new QHBoxLayout(box), 8);
    row->setContentsMargins(0, 24, 0, 0);
    row->addWidget(new CVSpinner(CVSpinner::small()));
    row->addWidget(text(QStringLiteral("Loading memories..."), brandFont(13), CVText::secondaryStyle()));
    row->addStretch(1);
    return box;
}

QWidget* CVMemoriesView::buildEmpty() {
    auto* box = new QWidget;
    box->setMinimumHeight(360);
    auto* outer = tight(new QVBoxLayout(box), 20);
    outer->setContentsMargins(18, 38, 18, 0);
    outer->addWidget(new SymbolView(QStringLiteral("text.badge.checkmark"), 22, FontWeight::Medium, theme::tertiary), 0,
                     Qt::AlignHCenter);
    auto* texts = tight(new QVBoxLayout, 8);
    auto* title = accessibility::heading(text(QStringLiteral("Add standing instructions"),
                                              brandFont(16, FontWeight::Semibold), CVText::primaryStyle(), 0));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    texts->addWidget(title);
    auto* body = text(QStringLiteral("Rules applied to every prompt. Create instructions for tone, format, audience, or "
                                     "anything you always want."),
                      brandFont(13), CVText::secondaryStyle(), 0);
    body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Centred at most 420 wide; a centred item gets no height for its width
    // from the layout, so it asks for the wrapped height itself.
    body->setFixedWidth(420);
    // Measured once, here; a text or font changed later would need the height worked out again.
    body->setMinimumHeight(body->heightForWidth(420));
    texts->addWidget(body, 0, Qt::AlignHCenter);
    outer->addLayout(texts);
    emptyAddButton_ = new CVButton(glass::glassProminentButtonStyle(), QStringLiteral("Add Custom &Instruction"));
    emptyAddButton_->setSymbol(QStringLiteral("plus"));
    emptyAddButton_->setSpacing(7);
    emptyAddButton_->setFont(brandFont(13, FontWeight::Semibold));
    emptyAddButton_->setContentPadding(QMargins(6, 3, 6, 3));
    connect(emptyAddButton_, &CVButton::clicked, this, [this] { openAddSheet(); });
    outer->addSpacing(4);
    outer->addWidget(emptyAddButton_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return box;
}

QWidget* CVMemoriesView::buildList() {
    auto* box = new QWidget;
    auto* column = tight(new QVBoxLayout(box), 16);

    auto* header = tight(new QHBoxLayout, 12);
    auto* texts = tight(new QVBoxLayout, 4);
    auto* titleRow = tight(new QHBoxLayout, 8);
    titleRow->addWidget(
        accessibility::heading(text(QStringLiteral("Instructions"), brandFont(14, FontWeight::Semibold), CVText::primaryStyle())));
    // Starts without text, as refresh writes the count.
    countPill_ = new MemoriesPill(QString(), brandFont(11, FontWeight::Medium),
                                  [](ColorScheme scheme) { return theme::withOpacity(theme::secondary(scheme), 0.12); },
                                  QMargins(8, 3, 8, 3));
    titleRow->addWidget(countPill_);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(text(QStringLiteral("Rules applied to every prompt. Control tone, format, audience, or anything you "
                                         "always want."),
                          brandFont(12.5), CVText::secondaryStyle(), 0));
    header->addLayout(texts, 1);
    header->addSpacing(8);
    addButton_ = new CVButton(glass::glassProminentButtonStyle(), QStringLiteral("&Add"));
    addButton_->setSymbol(QStringLiteral("plus"));
    addButton_->setFont(brandFont(12, FontWeight::Semibold));
    connect(addButton_, &CVButton::clicked, this, [this] { openAddSheet(); });
    header->addWidget(addButton_, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* card = new CVCardStyle(0, 14);
    // rebuildRows empties this layout completely before filling it, so anything else put into the
    // card would be removed with the rows.
    cardLayout_ = card->contentLayout();
    cardLayout_->setSpacing(0);
    column->addWidget(card);
    return box;
}

void CVMemoriesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Every visit loads the list again; the load ends with the page.
    loadCancel_.cancel();
    // The old token has just been cancelled, so the new load needs a fresh one.
    loadCancel_ = CancelToken();
    QPointer<MemoriesStore> store = store_;
    CancelToken cancel = loadCancel_;
    // The store is held weakly and tested when the task runs, so a store that is already gone is
    // skipped.
    startTask(this, [store, cancel]() -> QCoro::Task<> {
        if (store) co_await store->load(cancel);
    });
}

// An empty search keeps everything; otherwise a memory stays when its label or its instruction
// contains the text, ignoring case. Blanks count: "tone " doesn't find the label "Tone". Only the
// az sort reorders; any other choice keeps the order of the list passed in.
QList<CVMemoriesView::CustomMemory> CVMemoriesView::visibleMemories(const QList<CustomMemory>& custom,
                                                                    const QString& search, MemorySort sort) {
    QList<CustomMemory> shown;
    if (search.isEmpty()) {
        shown = custom;
    } else {
        const QString needle = search.toLower();
        for (const auto& memory : custom)
            if (memory.label.toLower().contains(needle) || memory.instruction.toLower().contains(needle))
                shown << memory;
    }
    return sort == MemorySort::az ? sortMemoriesByLabel(std::move(shown)) : shown;
}

QList<CVMemoriesView::CustomMemory> CVMemoriesView::sortMemoriesByLabel(QList<CustomMemory> memories) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Follows the locale's order without regard to case: "apple", "Banana", "cherry", where
    // comparing raw characters would put "Banana" first. The sort is stable, so labels that
    // compare equal keep their earlier order.
    std::stable_sort(memories.begin(), memories.end(),
                     [&](const CustomMemory& a, const CustomMemory& b) { return collator.compare(a.label, b.label) < 0; });
    return memories;
}

// Gives "Personal" for a missing date, for text in another form and for an impossible date:
// "2026-13-01T00:00:00Z" passes the pattern but has no valid month.
QString CVMemoriesView::createdDateText(const std::optional<QString>& createdAt) {
    const QString personal = QStringLiteral("Personal");
    if (!createdAt || !internetDateTime().match(*createdAt).hasMatch()) return personal;
    const QDateTime parsed = QDateTime::fromString(*createdAt, Qt::ISODate);
    if (!parsed.isValid()) return personal;
    // The day is the user's, not the one in the text: "2026-01-31T23:30:00Z" is shown as February
    // 1 two hours east of UTC.
    return QLocale().toString(parsed.toLocalTime(), QStringLiteral("MMM d, yyyy"));
}

// Serves the field as well as direct callers. search_ is stored before the field is written, so
// the textChanged that setText raises finds an equal value and returns, and the page is refreshed
// once.
void CVMemoriesView::setSearch(const QString& value) {
    if (search_ == value) return;
    search_ = value;
    if (searchField_->text() != value) searchField_->setText(value);
    refresh();
}

void CVMemoriesView::setSort(MemorySort value) {
    sort_ = value;
    sortChip_->setTitle(memorySortTitle(value));
    const auto actions = sortChip_->menu()->actions();
    // Entries are found by their title, so no two sorts may share one. The "Sort" heading is an
    // action too, but not checkable, and is passed over.
    for (QAction* action : actions)
        if (action->isCheckable()) action->setChecked(action->text() == memorySortTitle(value));
    refresh();
}

// Only sets the shared flag; the modal layer follows that state and shows the sheet.
void CVMemoriesView::openAddSheet() { sheets_.setShowAdd(true); }

void CVMemoriesView::openEditSheet(const CustomMemory& memory) { sheets_.setEditing(memory); }

// Returns as soon as the alert is open. The store is not touched before confirmDelete, which runs
// when the alert has finished with Delete.
void CVMemoriesView::requestDelete(const CustomMemory& memory) {
    pendingDelete_ = memory;
    // The alert takes the focus: remember the row's control that had it, so
    // the focus can come back to the page when the alert goes.
    deleteFrom_.reset();
    deleteFromIndex_ = -1;
    QWidget* focused = QApplication::focusWidget();
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i]->memory().id != memory.id) continue;
        // The order gives the part numbers, 0 edit, 1 delete, 2 switch, and must match the lists
        // in rebuildRows and controlFor. A focus outside the three gives -1 and is taken as 1, the
        // delete button.
        const QList<QWidget*> parts{rows_[i]->editButton(), rows_[i]->deleteButton(), rows_[i]->enabledToggle()};
        const int part = int(parts.indexOf(focused));
        deleteFrom_ = FocusPlace{memory.id, part < 0 ? 1 : part, focusRing::shows(focused)};
        deleteFromIndex_ = i;
    }
    // A second request replaces the earlier alert; pendingDelete_ already names the new memory by
    // now.
    if (deleteDialog_) deleteDialog_->deleteLater();
    auto* dialog = new CVAlert(QStringLiteral("Delete this memory?"),
                               QStringLiteral("This instruction will be removed from every rewrite."), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    CVButton* remove = dialog->addButton(QStringLiteral("&Delete"), CVAlert::Role::destructive);
    CVButton* cancel = dialog->addButton(QStringLiteral("&Cancel"), CVAlert::Role::cancel);
    // Cancel is the default, so that deleting takes a deliberate choice.
    dialog->setDefaultButton(cancel);
    // open doesn't wait, so the answer arrives here. Whatever is not the Delete button counts as
    // cancelling, including an alert closed in another way.
    connect(dialog, &QDialog::finished, this, [this, dialog, remove] {
        if (dialog->clickedButton() == remove)
            confirmDelete();
        else
            cancelDelete();
    });
    deleteDialog_ = dialog;
    dialog->open();
}

void CVMemoriesView::confirmDelete() {
    if (!pendingDelete_) return;
    const QString id = pendingDelete_->id;
    // The id is copied out first because this destroys the memory it came from. Redraws caused by
    // the removal then find no delete waiting for an answer.
    pendingDelete_.reset();
    QPointer<MemoriesStore> store = store_;
    // The store drops the memory at once, before it saves: the rows are
    // redrawn without it here, and the focus moves to its neighbour.
    startTask([store, id]() -> QCoro::Task<> {
        if (store) co_await store->remove(id);
    });
    // The rows were redrawn without the memory: from now on the row the
    // alert came from stands for nothing.
    deleteFrom_.reset();
}

void CVMemoriesView::cancelDelete() {
    pendingDelete_.reset();
    // Takes the place out while passing it on, so that later redraws stop treating that row as the
    // focused one. It is absent when no row showed the memory.
    if (deleteFrom_) focusSoon(*std::exchange(deleteFrom_, std::nullopt));
}

void CVMemoriesView::refresh() {
    // Without a store the page keeps what it last showed.
    if (!store_) return;
    const auto& custom = store_->custom();
    const bool hasContent = !custom.isEmpty() || !search_.isEmpty();
    // The loading section appears only while there is nothing to list, so a reload leaves existing
    // rows up. The empty section needs both no memories and no search: with an empty store and
    // "tone" typed, the list section shows without rows.
    if (store_->isLoading() && custom.isEmpty())
        content_ = Content::loading;
    else
        content_ = hasContent ? Content::list : Content::empty;
    loading_->setVisible(content_ == Content::loading);
    empty_->setVisible(content_ == Content::empty);
    list_->setVisible(content_ == Content::list);
    // This margin is the gap below the toolbar. It follows hasContent and not the section, so a
    // first load with a search typed already has 34.
    toolbarBox_->parentWidget()->setContentsMargins(0, 0, 0, hasContent ? 34 : 22);

    const bool saving = store_->isSaving();
    savingSpinner_->setVisible(saving);
    addButton_->setEnabled(!saving);
    // There is one message line, and an error takes it before the sync note.
    if (const auto& error = store_->inlineError()) {
        message_->setText(*error);
        message_->setColorRole([](ColorScheme scheme) { return theme::withOpacity(theme::systemRed(scheme), 0.9); });
        message_->setVisible(true);
    } else if (store_->syncUnavailable()) {
        message_->setText(QStringLiteral("Saved on this computer. Included in rewrites until account sync is live."));
        // Set again because the line may still have the red of an earlier error.
        message_->setColorRole(CVText::secondaryStyle());
        message_->setVisible(true);
    } else {
        message_->setText(QString());
        message_->setVisible(false);
    }
    // Counts what the store holds, not the rows shown, so a search leaves it alone. With 3 active
    // and a maximum of 20 it reads "3/20 active".
    countPill_->setText(QStringLiteral("%1/%2 active").arg(store_->activeCount()).arg(maxInstructions_));
    countPill_->updateGeometry();
    rebuildRows();
}

// Works in three steps: notes where the focus is, replaces all rows, then decides where the focus
// goes. The place is taken from a focused row control first, then from the row behind the delete
// alert, then from the row behind the edit sheet.
void CVMemoriesView::rebuildRows() {
    // A row control with the focus gets it back on its new row; when its
    // memory is gone, the first control of the row now in its place (the
    // next memory, else the previous one, else "Add") takes it, so the focus
    // is never left on something hidden. While the delete alert has the
    // focus, the row it was opened from stands for the focused one. The
    // focused control is the window's own, whether or not the window is in
    // front: the alert leaves it inactive for a moment after it closes, and a
    // control then given the focus gets it once the window is back.
    QWidget* focused = window()->focusWidget();
    std::optional<FocusPlace> from;
    int fromIndex = -1;
    // Ids of the old rows, to tell rows that are new after the rebuild from those merely redrawn.
    QSet<QString> before;
    for (int i = 0; i < rows_.size(); ++i) {
        MemoryRowView* row = rows_[i];
        before.insert(row->memory().id);
        if (!focused || !row->isAncestorOf(focused)) continue;
        const QList<QWidget*> parts{row->editButton(), row->deleteButton(), row->enabledToggle()};
        // A focused widget inside the row that is none of the three gives -1, which max turns into
        // 0, the edit button.
        from = FocusPlace{row->memory().id, std::max(0, int(parts.indexOf(focused))), focusRing::showsInItsWindow(focused)};
        fromIndex = i;
    }
    // Read before the old rows are taken down; the places made for the add and edit sheets use it.
    const bool ring = focusRing::showsInItsWindow(focused);
    const bool fromAlert = !from && deleteFrom_;
    if (fromAlert) {
        // Copied and not taken, because more than one redraw may come before the delete has ended.
        from = deleteFrom_;
        fromIndex = deleteFromIndex_;
    }
    // The edit sheet's own Delete: its row stands for the focused one too.
    const auto editing = sheets_.editing();
    const bool fromSheet = !from && editing;
    if (fromSheet)
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i]->memory().id == editing->id) {
                from = FocusPlace{editing->id, 0, ring};
                fromIndex = i;
            }
    const bool adding = sheets_.showAdd();

    while (cardLayout_->count() > 0) {
        // takeAt passes the item to the caller, so it is deleted here. Its widget is hidden at
        // once but deleted later, as this code may be running inside a signal of that very row.
        QLayoutItem* item = cardLayout_->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    rows_.clear();
    const bool saving = store_->isSaving();
    const auto shown = visibleMemories(store_->custom(), search_, sort_);
    // Ids that were not on the page before. One of them while the add sheet is open is taken for
    // the memory just saved; several at once, as a load may bring, don't claim the focus.
    QStringList added;
    for (int i = 0; i < shown.size(); ++i) {
        // Lines stand between rows only, so three rows make five layout items and a layout index
        // is not a row index.
        if (i > 0) cardLayout_->addWidget(new CVHairline(16));
        auto* row = new MemoryRowView(shown[i], saving);
        // Copied for the handlers below, which outlive the local list.
        const CustomMemory memory = shown[i];
        connect(row, &MemoryRowView::editRequested, this, [this, memory] { openEditSheet(memory); });
        connect(row, &MemoryRowView::deleteRequested, this, [this, memory] { requestDelete(memory); });
        QPointer<MemoriesStore> store = store_;
        connect(row, &MemoryRowView::enabledFlipped, this, [store, id = memory.id](bool on) {
            startTask([store, id, on]() -> QCoro::Task<> {
                if (store) co_await store->setEnabled(id, on);
            });
        });
        cardLayout_->addWidget(row);
        rows_ << row;
        if (!before.contains(memory.id)) added << memory.id;
    }
    cardLayout_->parentWidget()->setVisible(true);
    // Shown now rather than on the layout's next turn, so that Tab and the
    // focus moved below find them.
    for (int i = 0; i < cardLayout_->count(); ++i)
        if (QWidget* widget = cardLayout_->itemAt(i)->widget()) widget->show();
    chainTabOrder();

    // A memory just saved from the add sheet: its row is where the next
    // action is, once the sheet has closed.
    if (adding && added.size() == 1) {
        focusSoon(FocusPlace{added.constFirst(), 0, ring});
        return;
    }
    if (!from) return;
    // Judged by the rows, not the store, so a memory that the search now filters out counts as
    // gone too.
    const bool gone = std::none_of(rows_.cbegin(), rows_.cend(),
                                   [&](const MemoryRowView* row) { return row->memory().id == from->id; });
    if (fromAlert || fromSheet) {
        // The alert or the sheet is still up and sends the focus back itself;
        // a delete that ended with the memory still there goes back to it.
        if (!gone) {
            // The focus returns only when the alert has been answered and is no longer visible and
            // the store has stopped saving; until then the place is kept for a later redraw.
            if (fromAlert && !pendingDelete_ && !store_->isSaving() && !(deleteDialog_ && deleteDialog_->isVisible()))
                focusSoon(*std::exchange(deleteFrom_, std::nullopt));
            return;
        }
        // The place is used up by this move; left set, it would pull the focus again at the next
        // redraw.
        if (fromAlert) deleteFrom_.reset();
    }
    FocusPlace place = *from;
    if (gone) {
        // Picks the row now at the old index, or the last one. With A, B, C, removing B at 1
        // leaves C at 1; removing C at 2 gives min(2, 1), which is B. With no rows left the empty
        // id sends controlFor to its fallback.
        place.id = rows_.isEmpty() ? QString() : rows_.value(std::min<int>(fromIndex, int(rows_.size()) - 1))->memory().id;
        place.part = 0;
    }
    focusSoon(place);
}

// Needed after each rebuild, as new rows have no place in the order yet, and only once they are in
// the layout, since setTabOrder wants both widgets in the same window. The links are set from
// front to back, each one building on the link before it.
void CVMemoriesView::chainTabOrder() {
    QList<QWidget*> order{searchField_, scopeChip_, sortChip_, addButton_};
    for (MemoryRowView* row : std::as_const(rows_))
        order << row->editButton() << row->deleteButton() << row->enabledToggle();
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

// Finds the control for a place among the present rows. An unknown part number gives the edit
// button, and so does a control that is disabled. An empty id matches no row and goes on to the
// fallback.
QWidget* CVMemoriesView::controlFor(const FocusPlace& place) const {
    for (MemoryRowView* row : rows_) {
        if (place.id.isEmpty() || row->memory().id != place.id) continue;
        const QList<QWidget*> parts{row->editButton(), row->deleteButton(), row->enabledToggle()};
        QWidget* part = parts.value(place.part, row->editButton());
        // The switch waits while the store saves; edit never does.
        return part->isEnabled() ? part : row->editButton();
    }
    // The empty section and the list each have their own add button, and only the one in the
    // section shown can take the focus.
    QWidget* add = content_ == Content::empty ? static_cast<QWidget*>(emptyAddButton_) : addButton_;
    // isVisibleTo asks whether the button would show if the page did, so a page that is hidden for
    // the moment doesn't rule it out. While saving, the list's button is disabled and the search
    // field steps in.
    return add->isEnabled() && add->isVisibleTo(this) ? add : searchField_;
}

// The newest place wins: calls made before the queued move runs only replace pendingFocus_ and
// share that one move. The call is queued on this object, so it is dropped if the page is
// destroyed first.
void CVMemoriesView::focusSoon(FocusPlace place) {
    pendingFocus_ = std::move(place);
    if (focusQueued_) return;
    focusQueued_ = true;
    // The new rows show on the next turn of the event loop; the place is
    // looked up then, as later redraws leave it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the focus moves, so that a request made during the move can queue
            // another.
            focusQueued_ = false;
            if (!pendingFocus_) return;
            const FocusPlace place = *std::exchange(pendingFocus_, std::nullopt);
            QWidget* target = controlFor(place);
            // The ring returns only if the earlier control showed one.
            place.ring ? focusRing::focusWithRing(target) : target->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

}  // namespace corvane
