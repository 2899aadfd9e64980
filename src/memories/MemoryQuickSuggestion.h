#pragma once

#include <QList>
#include <QString>

namespace corvane {

// A ready-made instruction the memory editor offers as a chip.
struct MemoryQuickSuggestion {
    QString id;
    QString label;        // the chip's text
    QString instruction;  // the text inserted

    // The six suggestions, in chip order.
    static const QList<MemoryQuickSuggestion>& all();
};

}  // namespace corvane
