#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "capture/CapturedSelection.h"
#include "platform/Clipboard.h"
#include "platform/AccessibilityElement.h"

namespace corvane {

// Which route put the accepted text back; or why nothing was written: the
// field says it cannot be edited, or it is a password field (never written).
enum class ReplaceOutcome { viaAccessibility, viaPaste, failed, notEditable, passwordField };

QString replaceOutcomeName(ReplaceOutcome outcome);

// Writes the accepted text where the captured text was: through AT-SPI into
// the captured (or now focused) element, else by pasting with synthetic keys.
namespace ReplaceWriter {

// What is typed before the paste.
// deleteRegion: Backspace, which deletes the active region in Emacs (whose
// yank inserts beside the region rather than over it).
enum class PasteClearStrategy { none, selectAll, killLine, deleteRegion };
QString strategyName(PasteClearStrategy strategy);

// The whole write. `capturedRange` is where a selection was (UTF-16), so the
// text is written over that range (and the paste route can select it again
// instead of selecting everything); `textAtCapture` is the element's whole
// text as captured, against which the write is confirmed.
QCoro::Task<ReplaceOutcome> replaceText(QString text, platform::AccessibilityElement element,
                                        std::optional<CapturedSelection::Source> source,
                                        std::optional<platform::TextRange> capturedRange = std::nullopt,
                                        std::optional<QString> textAtCapture = std::nullopt);

// The AT-SPI route alone (no trust check): true when the target took the text.
bool setViaAccessibility(const QString& text, const platform::AccessibilityElement& captured,
                         CapturedSelection::Source source,
                         const std::optional<platform::TextRange>& capturedRange = std::nullopt,
                         const std::optional<QString>& textAtCapture = std::nullopt);

// The paste route: the text goes on the selection the paste key reads (the
// clipboard, or PRIMARY for terminals that paste it), the clear keys and the
// paste key are typed, the selection is restored 0.18 s later. False when the
// text could not be put on the selection, or when the target never fetched
// it within 2 s (the paste cannot have landed; the selection is then put back
// at once).
QCoro::Task<bool> pasteFallback(QString text, PasteClearStrategy strategy,
                                platform::SelectionKind selection = platform::SelectionKind::clipboard);

// Selects the element's whole value (in UTF-16 units, covering emoji and
// combining marks); true when the value was read and the selection set.
bool selectWholeValue(const platform::AccessibilityElement& element);

}  // namespace ReplaceWriter

}  // namespace corvane
