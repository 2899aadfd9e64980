#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "data/MemoriesClient.h"

namespace corvane {

// The two values of the main window that open the memories sheets: the page
// sets them from its Add and Edit buttons, the modal layer shows the add or
// the edit sheet while they hold and clears them when the sheet closes.
//
// Either it keeps the pair itself, or it is a view of a pair that someone
// else owns (the shell): then every read asks the owner and every write goes
// to the owner, so the page and the layer can never disagree with it.
class MemoriesSheetState : public QObject {
    Q_OBJECT
public:
    using CustomMemory = MemoriesClient::CustomMemory;

    // The owner's pair, read and written through these.
    struct Source {
        std::function<bool()> showAdd;
        std::function<void(bool)> setShowAdd;
        std::function<std::optional<CustomMemory>()> editing;
        std::function<void(std::optional<CustomMemory>)> setEditing;
    };

    explicit MemoriesSheetState(QObject* parent = nullptr) : QObject(parent) {}
    MemoriesSheetState(Source source, QObject* parent = nullptr);

    bool showAdd() const;
    void setShowAdd(bool show);
    std::optional<CustomMemory> editing() const;
    void setEditing(std::optional<CustomMemory> memory);
    // A sheet is wanted.
    bool isOpen() const { return showAdd() || editing().has_value(); }

Q_SIGNALS:
    // After a write through this object changed the pair.
    void changed();

private:
    std::optional<Source> source_;
    bool showAdd_ = false;
    std::optional<CustomMemory> editing_;
};

}  // namespace corvane
