#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

#include "capture/AttachmentReference.h"
#include "platform/AccessibilityElement.h"

namespace corvane {

// What a successful read of the focused element produced.
struct CapturedSelection {
    // Which attribute gave the text.
    enum class Source {
        selection,   // the selected text
        fieldValue,  // the whole value (or, in a terminal, the caret's line)
    };

    QString text;
    platform::AccessibilityElement elementRef;
    std::optional<QString> sourceBundleId;
    Source source = Source::selection;
    AttachmentList attachments;
    // Set instead of `attachments` when the read left them for later (the
    // walk around the element runs on a worker thread meanwhile): gives what
    // `attachments` would have held, waiting for the walk if it still runs.
    std::function<AttachmentList()> readAttachments;
    // With `readAttachments`: resolves once the walk is done.
    std::function<QCoro::Task<>()> attachmentsRead;
    // For a selection: where it was, in UTF-16 units, so the writer can select
    // it again before pasting over it.
    std::optional<platform::TextRange> selectedRange;
    // With `selectedRange`: the element's whole text as it was read, so the
    // writer can tell whether the document still holds what was captured and
    // what it must hold once the range is written over.
    std::optional<QString> textAtCapture;
    // The element says it cannot be edited: nothing can be written back there.
    bool readOnly = false;
};

// "selection" or "field-value", as messages write the source.
QString sourceDisplayName(CapturedSelection::Source source);
// "selection" or "fieldValue": the case name.
QString sourceCaseName(CapturedSelection::Source source);

}  // namespace corvane
