#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

#include "platform/SelectionContents.h"
#include "platform/SelectionOwner.h"

struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

namespace corvane::platform::wayland {

// The Wayland clipboard, or PRIMARY, read and written through wlroots' data
// control protocol (sway, KWin), which needs no keyboard focus: what a native
// Wayland application copied is read without XWayland's bridge, which only
// follows an X window's focus. Targets are the offer's MIME types, read and
// offered again byte for byte.
class DataControlSelection : public QObject {
    Q_OBJECT
public:
    // Null when the session's compositor offers no data control (or, for
    // PRIMARY, only its first version).
    static DataControlSelection* clipboard();
    static DataControlSelection* primary();

    // Every type the current offer lists with its bytes, in the offer's order.
    QCoro::Task<SelectionRead> read(double timeoutSeconds = 2.0);
    // One type's bytes; nothing when the offer lacks it or it did not come in time.
    QCoro::Task<std::optional<QByteArray>> readType(QByteArray mimeType, double timeoutSeconds = 0.5);

    // Offers `contents` (each target's name as its MIME type) as the selection.
    bool own(SelectionContents contents);
    // Clears the selection.
    void disown();
    bool owns() const { return source_ != nullptr; }
    // True when another client's offer is the selection.
    bool hasForeignOffer() const { return current_ != nullptr && source_ == nullptr; }

Q_SIGNALS:
    // The selection changed; `ours` when by our own write.
    void changed(bool ours);
    // Another client fetched a type of what we offer.
    void dataFetched();

private:
    struct Offer;
    explicit DataControlSelection(bool primary);
    ~DataControlSelection() override;
    bool start();
    void onSelection(zwlr_data_control_offer_v1* offer);
    void dropSource();
    QCoro::Task<std::optional<QByteArray>> readOffer(std::shared_ptr<Offer> offer, QByteArray mimeType, double timeoutSeconds);
    friend struct DataControlListeners;

    bool primary_;
    zwlr_data_control_device_v1* device_ = nullptr;
    zwlr_data_control_source_v1* source_ = nullptr;
    SelectionContents served_;
    std::shared_ptr<Offer> current_;
    std::vector<std::shared_ptr<Offer>> announced_;  // offers not yet made a selection
    int ownWritesPending_ = 0;
    bool started_ = false;
};

}  // namespace corvane::platform::wayland
