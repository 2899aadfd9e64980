#pragma once

#include <QWidget>

#include "data/MemoriesClient.h"

namespace corvane {

class CVButton;
class CVText;
class CVToggle;

// One memory in the memories card: its instruction, the created date and the
// "Personal" pill, then edit, delete and the on/off switch. The context menu
// offers Edit and Delete as well.
class MemoryRowView : public QWidget {
    Q_OBJECT
public:
    using CustomMemory = MemoriesClient::CustomMemory;

    explicit MemoryRowView(const CustomMemory& memory, bool saving, QWidget* parent = nullptr);

    const CustomMemory& memory() const { return memory_; }
    CVButton* editButton() const { return edit_; }
    CVButton* deleteButton() const { return delete_; }
    CVToggle* enabledToggle() const { return toggle_; }
    CVText* dateText() const { return date_; }

Q_SIGNALS:
    void editRequested();
    void deleteRequested();
    void enabledFlipped(bool enabled);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CustomMemory memory_;
    CVButton* edit_;
    CVButton* delete_;
    CVToggle* toggle_;
    CVText* date_;
    CVText* instruction_;
};

}  // namespace corvane
