/*
 * Watches, reads and sets the clipboard or the primary selection through the data-control
 * protocol. An offer is announced by dataOffer(), collects its types in offerType(), and becomes
 * current_ once onSelection() is told of it; reads then pull its bytes through a pipe. own() goes
 * the other way: it publishes a source whose bytes stay in served_ and are written out when send()
 * is called for a reader. While source_ is set we hold the selection, and reads answer from
 * served_ without a pipe. ownWritesPending_ ties the changes the compositor reports to our own
 * writes.
 */
#include "platform/wayland/DataControlSelection.h"

#include "core/Log.h"
#include "core/Scheduler.h"
#include "platform/wayland/WaylandConnection.h"

#include "data-control-client.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <wayland-client.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace corvane::platform::wayland {
namespace {

const Log& log() {
    static const Log l("capture");
    return l;
}

// Hands `bytes` to a reader through `fd` without ever blocking the event
// loop (the reader may be slow, or wait on us), then closes it.
void writeAll(int fd, QByteArray bytes) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Write, QCoreApplication::instance());
    // Shared, since the slot runs once per wake-up and must go on where it stopped: if the first
    // write takes 65536 of 100000 bytes, the next starts at 65536 with 34464 left. The slot holds
    // `bytes` too, so a later change of served_ does not touch a transfer under way.
    auto offset = std::make_shared<qsizetype>(0);
    auto finish = [fd, notifier] {
        // The notifier is disabled before the close because the fd number may be reused at once,
        // and deleted later because this runs inside its own signal.
        notifier->setEnabled(false);
        close(fd);
        notifier->deleteLater();
    };
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, bytes, offset, finish] {
        while (*offset < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + *offset, size_t(bytes.size() - *offset));
            if (n > 0) {
                *offset += n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;  // more when the reader is ready
            break;  // the reader went away
        }
        finish();
    });
}

}  // namespace

// One offer of a selection: its proxy and the MIME types it lists.
struct DataControlSelection::Offer {
    zwlr_data_control_offer_v1* proxy = nullptr;
    std::vector<QByteArray> types;
    ~Offer() {
        if (proxy) zwlr_data_control_offer_v1_destroy(proxy);
    }
};

struct DataControlListeners {
    static void offerType(void* data, zwlr_data_control_offer_v1*, const char* mimeType) {
        auto* offer = static_cast<DataControlSelection::Offer*>(data);
        const QByteArray type(mimeType);
        if (std::find(offer->types.begin(), offer->types.end(), type) == offer->types.end())
            offer->types.push_back(type);
    }
    static constexpr zwlr_data_control_offer_v1_listener offer{&offerType};

    static void dataOffer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy) {
        auto* self = static_cast<DataControlSelection*>(data);
        auto made = std::make_shared<DataControlSelection::Offer>();
        made->proxy = proxy;
        // The listener gets the bare Offer pointer. It stays valid because only the shared_ptr
        // moves from announced_ to current_, and ~Offer() destroys the proxy, which ends its
        // events.
        zwlr_data_control_offer_v1_add_listener(proxy, &offer, made.get());
        self->announced_.push_back(std::move(made));
    }
    // Both selections come to every device: each object keeps its own kind's
    // offer and lets the other's go.
    static void selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy) {
        auto* self = static_cast<DataControlSelection*>(data);
        if (self->primary_) release(self, proxy);
        else self->onSelection(proxy);
    }
    static void primarySelection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* proxy) {
        auto* self = static_cast<DataControlSelection*>(data);
        if (self->primary_) self->onSelection(proxy);
        else release(self, proxy);
    }
    static void release(DataControlSelection* self, zwlr_data_control_offer_v1* proxy) {
        // Dropping the entry destroys the proxy too. A null proxy, meaning an empty selection,
        // matches no entry.
        std::erase_if(self->announced_, [proxy](const auto& offer) { return offer->proxy == proxy; });
    }
    static void finished(void* data, zwlr_data_control_device_v1* device) {
        auto* self = static_cast<DataControlSelection*>(data);
        zwlr_data_control_device_v1_destroy(device);
        // Cleared so that own() and disown() refuse from here on and the destructor does not
        // destroy the device twice.
        self->device_ = nullptr;
        log().info(QStringLiteral("The compositor ended our clipboard access"));
    }
    // Positional: the order must be that of the protocol's events, with primary_selection last.
    static constexpr zwlr_data_control_device_v1_listener device{&dataOffer, &selection, &finished, &primarySelection};

    static void send(void* data, zwlr_data_control_source_v1*, const char* mimeType, int32_t fd) {
        auto* self = static_cast<DataControlSelection*>(data);
        const QByteArray type(mimeType);
        const auto it = std::find_if(self->served_.begin(), self->served_.end(),
                                     [&type](const SelectionTarget& t) { return t.target == type; });
        if (it == self->served_.end()) {
            close(fd);
            return;
        }
        writeAll(fd, it->bytes);
        Q_EMIT self->dataFetched();
    }
    static void cancelled(void* data, zwlr_data_control_source_v1* source) {
        auto* self = static_cast<DataControlSelection*>(data);
        zwlr_data_control_source_v1_destroy(source);
        // After a second own() the cancel for the first source arrives while source_ is already
        // the second; then only the old proxy goes, and served_, which holds the new contents,
        // must stay.
        if (self->source_ == source) {
            self->source_ = nullptr;
            self->served_.clear();
        }
    }
    static constexpr zwlr_data_control_source_v1_listener source{&send, &cancelled};
};

DataControlSelection* DataControlSelection::clipboard() {
    // Made once: a failed start() leaves nullptr for good, and later calls do not try again.
    static DataControlSelection* made = [] {
        auto* selection = new DataControlSelection(false);  // lives as long as the application
        if (selection->start()) return selection;
        delete selection;
        return static_cast<DataControlSelection*>(nullptr);
    }();
    return made;
}

DataControlSelection* DataControlSelection::primary() {
    static DataControlSelection* made = [] {
        auto* selection = new DataControlSelection(true);
        if (selection->start()) return selection;
        delete selection;
        return static_cast<DataControlSelection*>(nullptr);
    }();
    return made;
}

DataControlSelection::DataControlSelection(bool primary) : primary_(primary) {}

DataControlSelection::~DataControlSelection() {
    current_.reset();
    announced_.clear();
    if (source_) zwlr_data_control_source_v1_destroy(source_);
    if (device_) zwlr_data_control_device_v1_destroy(device_);
}

bool DataControlSelection::start() {
    auto* connection = WaylandConnection::instance();
    if (!connection || !connection->dataControlManager() || !connection->seat()) return false;
    auto* manager = connection->dataControlManager();
    if (primary_ && wl_proxy_get_version(reinterpret_cast<wl_proxy*>(manager)) < 2) return false;
    device_ = zwlr_data_control_manager_v1_get_data_device(manager, connection->seat());
    zwlr_data_control_device_v1_add_listener(device_, &DataControlListeners::device, this);
    // The current selection arrives at once; it is where counting starts.
    if (!connection->roundtrip()) return false;
    // Set only after the round trip, so the selection that was there before us fills current_
    // without emitting changed().
    started_ = true;
    return true;
}

void DataControlSelection::onSelection(zwlr_data_control_offer_v1* proxy) {
    std::shared_ptr<Offer> offer;
    if (proxy) {
        const auto it = std::find_if(announced_.begin(), announced_.end(),
                                     [proxy](const auto& announced) { return announced->proxy == proxy; });
        if (it != announced_.end()) {
            offer = *it;
            announced_.erase(it);
        }
    }
    // Replaces the old offer, which is destroyed here unless a running read still shares it. With
    // no proxy, or one never announced, current_ ends up empty.
    current_ = std::move(offer);
    if (!started_) return;
    // Each counted own() or disown() expects one change back: two writes in a row count to 2, the
    // next two changes are reported as ours, and the third as foreign.
    const bool ours = ownWritesPending_ > 0;
    if (ours) --ownWritesPending_;
    Q_EMIT changed(ours);
}

QCoro::Task<std::optional<QByteArray>> DataControlSelection::readType(QByteArray mimeType, double timeoutSeconds) {
    if (source_) {
        // Our own offer: the compositor would ask us to write to ourselves.
        for (const SelectionTarget& target : served_)
            if (target.target == mimeType) co_return std::optional<QByteArray>(target.bytes);
        co_return std::nullopt;
    }
    co_return co_await readOffer(current_, std::move(mimeType), timeoutSeconds);
}

// `offer` is held by value so that the proxy outlives a selection change while this coroutine
// sleeps.
QCoro::Task<std::optional<QByteArray>> DataControlSelection::readOffer(std::shared_ptr<Offer> offer, QByteArray mimeType,
                                                                       double timeoutSeconds) {
    auto* connection = WaylandConnection::instance();
    if (!offer || !connection ||
        std::find(offer->types.begin(), offer->types.end(), mimeType) == offer->types.end())
        co_return std::nullopt;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) co_return std::nullopt;
    zwlr_data_control_offer_v1_receive(offer->proxy, mimeType.constData(), fds[1]);
    connection->flush();
    // Our copy of the write end must go, or read() would never see the end of the data.
    close(fds[1]);

    auto& scheduler = Scheduler::current();
    const double deadline = scheduler.now() + timeoutSeconds;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, n);
            continue;
        }
        if (n == 0) break;  // the owner closed its end: all there is
        if (errno == EINTR) continue;
        // The deadline is looked at only when the pipe is empty. What came in before a timeout is
        // thrown away, so a caller gets the whole value or nothing; an owner that closes without
        // writing gives an empty array instead.
        if (errno != EAGAIN || scheduler.now() >= deadline) {
            close(fds[0]);
            log().debug(QStringLiteral("The clipboard owner did not answer for %1").arg(QString::fromUtf8(mimeType)));
            co_return std::nullopt;
        }
        co_await scheduler.sleep(0.005);
    }
    close(fds[0]);
    co_return std::optional<QByteArray>(std::move(bytes));
}

QCoro::Task<SelectionRead> DataControlSelection::read(double timeoutSeconds) {
    SelectionRead result;
    if (source_) {
        result.contents = served_;
        co_return result;
    }
    const std::shared_ptr<Offer> offer = current_;
    if (!offer) co_return result;
    auto& scheduler = Scheduler::current();
    const double deadline = scheduler.now() + timeoutSeconds;
    const std::vector<QByteArray> types = offer->types;
    for (const QByteArray& type : types) {
        // The types share one deadline, but each gets at least 0.05 s: with a timeout of 1 s used
        // up by the first of three types, the other two may still take about 0.1 s together.
        const double left = std::max(0.05, deadline - scheduler.now());
        const std::optional<QByteArray> bytes = co_await readOffer(offer, type, left);
        if (!bytes) {
            result.complete = false;
            continue;
        }
        // The selection changed meanwhile: what was read is of an owner that
        // has gone, and may have lost the rest.
        if (current_ != offer) {
            result.complete = false;
            break;
        }
        result.contents.push_back(SelectionTarget{type, type, 8, *bytes});
    }
    co_return result;
}

bool DataControlSelection::own(SelectionContents contents) {
    auto* connection = WaylandConnection::instance();
    if (!device_ || !connection) return false;
    if (contents.empty()) {
        disown();
        return true;
    }
    dropSource();
    source_ = zwlr_data_control_manager_v1_create_data_source(connection->dataControlManager());
    zwlr_data_control_source_v1_add_listener(source_, &DataControlListeners::source, this);
    // The types have to be offered before the source is set as the selection; the protocol forbids
    // adding more afterwards.
    for (const SelectionTarget& target : contents) zwlr_data_control_source_v1_offer(source_, target.target.constData());
    served_ = std::move(contents);
    if (primary_) zwlr_data_control_device_v1_set_primary_selection(device_, source_);
    else zwlr_data_control_device_v1_set_selection(device_, source_);
    ++ownWritesPending_;
    connection->flush();
    return true;
}

void DataControlSelection::disown() {
    auto* connection = WaylandConnection::instance();
    if (!device_ || !connection) return;
    // Clearing an empty selection changes nothing, and no change would come back.
    if (!source_ && !current_) return;
    dropSource();
    if (primary_) zwlr_data_control_device_v1_set_primary_selection(device_, nullptr);
    else zwlr_data_control_device_v1_set_selection(device_, nullptr);
    // Counted only when a change is expected to follow. Had the early return above counted too, a
    // 1 would linger and the next foreign copy would be reported as ours.
    ++ownWritesPending_;
    connection->flush();
}

// Only forgets the source. Its proxy has to live on until the compositor cancels it, and
// cancelled() then destroys it.
void DataControlSelection::dropSource() {
    // Replaced by our next write: the compositor cancels it then.
    source_ = nullptr;
}

}  // namespace corvane::platform::wayland
