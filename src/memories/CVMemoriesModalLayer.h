#pragma once

#include <QPointer>
#include <QWidget>

#include "data/MemoriesClient.h"
#include "design/CVModalBackdrop.h"
#include "memories/MemoryEditorSheet.h"

namespace corvane {

class CVModalBackdrop;
class MemoriesSheetState;
class MemoriesStore;
class MemoryEditorSheet;

// What the main window shows above everything while a memory is added or
// edited: the dimming backdrop with the editor sheet in its middle. It covers
// its parent, follows the sheet flags (the add sheet wins over the edit
// sheet), builds the sheet with its texts and starting values and turns Save
// and Delete into the store's operations. Hidden while no sheet is wanted.
class CVMemoriesModalLayer : public QWidget {
    Q_OBJECT
public:
    using CustomMemory = MemoriesClient::CustomMemory;
    enum class Showing { none, add, edit };

    static constexpr int maxChars = 1000;
    static constexpr int labelLimit = 80;

    CVMemoriesModalLayer(MemoriesStore& store, MemoriesSheetState& sheets, QWidget* parent);
    ~CVMemoriesModalLayer() override;

    // The first sentence or line of an instruction, at most 80 characters.
    static QString labelFromInstruction(const QString& text);

    Showing showing() const { return showing_; }
    MemoryEditorSheet* sheet() const { return sheet_; }
    CVModalBackdrop* backdrop() const { return backdrop_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    MemoryEditorSheet* makeAddSheet();
    MemoryEditorSheet* makeEditSheet(const CustomMemory& memory);

    QPointer<MemoriesStore> store_;
    MemoriesSheetState& sheets_;
    Showing showing_ = Showing::none;
    QString editingId_;
    QPointer<CVModalBackdrop> backdrop_;
    QPointer<MemoryEditorSheet> sheet_;
};

}  // namespace corvane
