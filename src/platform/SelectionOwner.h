#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <functional>
#include <set>
#include <vector>

#include <xcb/xcb.h>

#include "platform/SelectionContents.h"

class QSocketNotifier;

namespace corvane::platform {

// What a read of a selection found.
struct SelectionRead {
    SelectionContents contents;
    // False when a target the owner offered (or its list of targets) was not
    // answered in time: `contents` then lacks it. A target the owner refused
    // is simply absent.
    bool complete = true;
    // The owner's own answer to TARGETS, every name in its order (the
    // protocol targets too); empty when it gave none.
    std::vector<QByteArray> listed;
};

// X selections (CLIPBOARD, PRIMARY) read and served byte for byte on a
// connection of our own, apart from Qt's: Qt's clipboard converts what it is
// given and offers targets the user never had. It reads every target an
// owner offers with its type, format and bytes, serves exactly such contents
// when we own a selection (TARGETS, TIMESTAMP, MULTIPLE and INCR for data
// larger than one request), reports every owner change (XFixes) and every
// fetch of our data, and hands a clipboard we own to a clipboard manager
// (SAVE_TARGETS) before the application quits.
class SelectionOwner : public QObject {
    Q_OBJECT
public:
    // The one instance; nullptr when the display cannot be reached.
    static SelectionOwner* instance();
    // An owner on a connection of its own, apart from the one instance (for
    // tests); nullptr when the display cannot be reached.
    static std::unique_ptr<SelectionOwner> open();
    ~SelectionOwner() override;

    xcb_window_t window() const { return window_; }
    // The current owner of `selection` ("CLIPBOARD", "PRIMARY"), or none.
    xcb_window_t owner(const QByteArray& selection);
    bool owns(const QByteArray& selection) const;
    // What we serve for `selection` while we own it.
    const SelectionContents* ownContents(const QByteArray& selection) const;

    // Asks the owner for its TARGETS, then for each target's data. Targets
    // that are protocol or side-effect targets (DELETE, INSERT_*) are never
    // asked for; a target the owner refuses is left out. Empty contents when
    // nobody owns the selection. Suspends for at most `timeoutSeconds` in
    // all; the event loop keeps running meanwhile. Every read asks on a
    // window of its own, and a window whose answer did not come in time is
    // destroyed, so a late or abandoned answer never lands in another read.
    QCoro::Task<SelectionRead> read(QByteArray selection, double timeoutSeconds = 2.0);
    // One target's bytes; nothing when refused, absent or timed out.
    QCoro::Task<std::optional<QByteArray>> readTarget(QByteArray selection, QByteArray target,
                                                      double timeoutSeconds = 0.5);

    // Becomes the owner of `selection` and serves `contents`. False when the
    // server did not make us the owner. `listed`, a list of targets another
    // owner gave (SelectionRead::listed), is what TARGETS then answers, less
    // any data target not in `contents`; without it TARGETS, TIMESTAMP,
    // MULTIPLE and the data targets.
    bool own(const QByteArray& selection, SelectionContents contents, std::vector<QByteArray> listed = {});
    // Gives up our ownership (the selection is then empty).
    void disown(const QByteArray& selection);

    // True when both windows belong to the same X client.
    bool sameClient(xcb_window_t a, xcb_window_t b) const;
    // True when both windows belong to the same client, or to clients of one
    // local process (a program may own a selection from a second connection).
    bool sameProcess(xcb_window_t a, xcb_window_t b);

    // When we own CLIPBOARD and a clipboard manager runs, asks it to save our
    // targets and serves its requests until it answers; true when it saved them.
    // A manager that has read every data target (some copy the clipboard as
    // it changes and never answer the request) has them too.
    bool handOffToClipboardManager(double timeoutSeconds = 3.0);

    // Data larger than this goes out in INCR pieces of this size.
    int maxChunkBytes() const { return maxChunk_; }
    void setMaxChunkBytesForTesting(int bytes) { maxChunk_ = bytes; }

Q_SIGNALS:
    // The owner of `selection` changed; `ours` when we became it or cleared it.
    void ownerChanged(const QByteArray& selection, bool ours);
    // A client fetched data (not TARGETS or TIMESTAMP) of a selection we own.
    void dataFetched(const QByteArray& selection);

private:
    SelectionOwner(xcb_connection_t* connection, xcb_window_t window);

    struct Owned {
        SelectionContents contents;
        xcb_timestamp_t time = 0;
        std::vector<QByteArray> listed;
        // The data targets each requestor window has read of this ownership
        // since it last read the list of targets.
        std::map<xcb_window_t, std::set<xcb_atom_t>> readBy;
    };
    const Owned* ownedSelection(const QByteArray& selection) const;
    std::vector<QByteArray> targetNames(const Owned& owned) const;
    struct Transfer {  // one INCR send in progress
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        quint8 format;
        QByteArray bytes;
        int offset = 0;
        double started = 0;
    };

    xcb_atom_t atom(const QByteArray& name);
    QByteArray atomName(xcb_atom_t atom);
    xcb_timestamp_t serverTime();
    xcb_window_t currentOwner(const QByteArray& selection);
    void processEvents();
    void processQueuedEvents();
    void handle(xcb_generic_event_t* event);
    void serve(const xcb_selection_request_event_t* request);
    bool writeTarget(xcb_window_t requestor, xcb_atom_t property, const Owned& owned, xcb_atom_t target,
                     bool* dataTarget);
    void continueTransfer(xcb_window_t window, xcb_atom_t property);
    // Waits for an event matching `match`, handling every other event meanwhile.
    // With `settled`, also ends (returning null) once it holds after an event
    // was handled; `settledOut` then tells the two ends apart.
    template <typename Match>
    xcb_generic_event_t* waitFor(Match match, double deadline, const std::function<bool()>& settled = {},
                                 bool* settledOut = nullptr);
    struct Conversion;
    struct Converted {
        std::optional<SelectionTarget> data;
        bool timedOut = false;  // no complete answer before the deadline
    };
    xcb_window_t makeRequestor();
    void dropRequestor(xcb_window_t requestor);
    QCoro::Task<Converted> convert(xcb_window_t requestor, xcb_atom_t selection, xcb_atom_t target, double deadline);
    void answered(Conversion& conversion, xcb_atom_t property);
    void nextPiece(Conversion& conversion);
    void finish(Conversion& conversion);

    xcb_connection_t* c_;
    xcb_window_t window_;
    uint8_t xfixesEvent_ = 0;
    int maxChunk_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<xcb_atom_t, Owned> owned_;
    std::vector<Transfer> transfers_;
    std::map<xcb_atom_t, xcb_timestamp_t> disownTimes_;  // when we cleared each selection last
    std::map<QByteArray, xcb_atom_t> atoms_;
    std::map<xcb_window_t, std::shared_ptr<Conversion>> conversions_;  // by requestor window
};

}  // namespace corvane::platform
