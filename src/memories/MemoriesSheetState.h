#pragma once

#include <QObject>

#include <optional>

#include "data/MemoriesClient.h"

namespace corvane {

// The two flags of the main window that open the memories sheets: the page
// sets them from its Add and Edit buttons, the modal layer shows the add or
// the edit sheet while they hold and clears them when the sheet closes. The
// shell owns one and hands it to both.
class MemoriesSheetState : public QObject {
    Q_OBJECT
public:
    using CustomMemory = MemoriesClient::CustomMemory;

    explicit MemoriesSheetState(QObject* parent = nullptr) : QObject(parent) {}

    bool showAdd() const { return showAdd_; }
    void setShowAdd(bool show);
    const std::optional<CustomMemory>& editing() const { return editing_; }
    void setEditing(std::optional<CustomMemory> memory);
    // A sheet is wanted.
    bool isOpen() const { return showAdd_ || editing_.has_value(); }

Q_SIGNALS:
    void changed();

private:
    bool showAdd_ = false;
    std::optional<CustomMemory> editing_;
};

}  // namespace corvane
