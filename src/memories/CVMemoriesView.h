#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "core/Task.h"
#include "data/MemoriesClient.h"
#include "design/CVAlert.h"
#include "memories/MemorySort.h"

class QLineEdit;
class QVBoxLayout;

namespace corvane {

class CVButton;
class CVText;
class MemoriesMenuChip;
class MemoriesSheetState;
class MemoriesStore;
class MemoryRowView;

// The "Memories" page of the main window: the user's standing instructions in
// one card, with a search, two orders, a switch per memory, edit and delete
// (after a confirmation). It keeps no data: it shows the memories store and
// starts the store's operations; adding and editing open the sheets through
// the shared sheet flags.
class CVMemoriesView : public QWidget {
    Q_OBJECT
public:
    using CustomMemory = MemoriesClient::CustomMemory;
    enum class Content { loading, empty, list };

    CVMemoriesView(MemoriesStore& store, MemoriesSheetState& sheets, int maxInstructions = 10,
                   QWidget* parent = nullptr);
    ~CVMemoriesView() override;

    // The memories shown for a search text and an order.
    static QList<CustomMemory> visibleMemories(const QList<CustomMemory>& custom, const QString& search,
                                               MemorySort sort);
    // The stable A-Z order by label, case-insensitive, as the user's locale sorts.
    static QList<CustomMemory> sortMemoriesByLabel(QList<CustomMemory> memories);
    // "MMM d, yyyy" of an internet date-time stamp (to the second, "Z" or an
    // offset); "Personal" when there is none or it does not parse.
    static QString createdDateText(const std::optional<QString>& createdAt);

    QString search() const { return search_; }
    void setSearch(const QString& text);
    MemorySort sort() const { return sort_; }
    void setSort(MemorySort sort);
    const std::optional<CustomMemory>& memoryPendingDelete() const { return pendingDelete_; }
    Content content() const { return content_; }

    // The add buttons.
    void openAddSheet();
    void openEditSheet(const CustomMemory& memory);
    // A row's delete: asks first.
    void requestDelete(const CustomMemory& memory);
    // The dialog's "Delete": removes the pending memory and clears it at once.
    void confirmDelete();
    // "Cancel" or any other way out of the dialog.
    void cancelDelete();

    // The page's parts.
    QLineEdit* searchField() const { return searchField_; }
    MemoriesMenuChip* sortChip() const { return sortChip_; }
    CVButton* addButton() const { return addButton_; }
    CVButton* emptyAddButton() const { return emptyAddButton_; }
    CVText* countPill() const { return countPill_; }
    CVText* messageLine() const { return message_; }
    QWidget* savingSpinner() const { return savingSpinner_; }
    QList<MemoryRowView*> rows() const { return rows_; }
    CVAlert* deleteDialog() const { return deleteDialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildToolbar();
    QWidget* buildLoading();
    QWidget* buildEmpty();
    QWidget* buildList();
    void refresh();
    void rebuildRows();

    // Where the keyboard focus goes once the rows are redrawn: a control of
    // the row of memory `id` (0 edit, 1 delete, 2 the switch); with no such
    // row, the page's add button.
    struct FocusPlace {
        QString id;
        int part = 0;
        bool ring = false;
    };
    void focusSoon(FocusPlace place);
    QWidget* controlFor(const FocusPlace& place) const;
    // Tab walks the page as it reads: search, the chips, Add, then each
    // row's edit, delete and switch.
    void chainTabOrder();

    QPointer<MemoriesStore> store_;
    MemoriesSheetState& sheets_;
    int maxInstructions_;
    QString search_;
    MemorySort sort_ = MemorySort::newest;
    std::optional<CustomMemory> pendingDelete_;
    // While the delete alert has the focus: the row and control it was
    // opened from, and where that row stood.
    std::optional<FocusPlace> deleteFrom_;
    int deleteFromIndex_ = -1;
    std::optional<FocusPlace> pendingFocus_;
    bool focusQueued_ = false;
    Content content_ = Content::empty;
    CancelToken loadCancel_;

    QVBoxLayout* toolbarBox_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    MemoriesMenuChip* scopeChip_ = nullptr;
    MemoriesMenuChip* sortChip_ = nullptr;
    QWidget* savingSpinner_ = nullptr;
    CVText* message_ = nullptr;
    QWidget* loading_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* list_ = nullptr;
    CVButton* addButton_ = nullptr;
    CVButton* emptyAddButton_ = nullptr;
    CVText* countPill_ = nullptr;
    QVBoxLayout* cardLayout_ = nullptr;
    QList<MemoryRowView*> rows_;
    QPointer<CVAlert> deleteDialog_;
};

}  // namespace corvane
