#include "platform/SelectionOwner.h"

#include "core/Task.h"
#include "platform/X11Connection.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/res.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <coroutine>
#include <cstdlib>
#include <cstring>

namespace corvane::platform {
namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Targets that are part of the protocol, or that make the owner do something
// (delete or insert) rather than hand over data: never read, never stored.
bool isProtocolTarget(const QByteArray& name) {
    static const QByteArray skipped[] = {"TARGETS", "TIMESTAMP", "MULTIPLE", "SAVE_TARGETS", "DELETE",
                                         "INSERT_SELECTION", "INSERT_PROPERTY", "INCR"};
    return std::find(std::begin(skipped), std::end(skipped), name) != std::end(skipped);
}

constexpr quint32 wholeProperty = 0x1fffffff;  // in 32-bit units: everything there is
constexpr double transferTimeoutSeconds = 10.0;

}  // namespace

SelectionOwner* SelectionOwner::instance() {
    static SelectionOwner* owner = open().release();  // lives as long as the application
    return owner;
}

std::unique_ptr<SelectionOwner> SelectionOwner::open() {
    if (!X11Connection::isAvailable()) return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c) xcb_disconnect(c);
        return nullptr;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return std::unique_ptr<SelectionOwner>(new SelectionOwner(c, window));
}

SelectionOwner::SelectionOwner(xcb_connection_t* connection, xcb_window_t window)
    : c_(connection), window_(window) {
    const uint32_t maxRequestBytes = xcb_get_maximum_request_length(c_) * 4;
    maxChunk_ = int(std::min<uint32_t>(maxRequestBytes - 1024, 1u << 20));

    if (const auto* ext = xcb_get_extension_data(c_, &xcb_xfixes_id); ext && ext->present) {
        XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr));
        xfixesEvent_ = ext->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        for (const char* name : {"CLIPBOARD", "PRIMARY"})
            xcb_xfixes_select_selection_input(c_, window_, atom(name),
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                                  XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(c_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &SelectionOwner::processEvents);
    // Events that arrived while we waited for a reply sit in xcb's queue, and
    // the socket says nothing more about them: handle them before the event
    // loop sleeps.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &SelectionOwner::processQueuedEvents);
}

xcb_atom_t SelectionOwner::atom(const QByteArray& name) {
    if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.constData()), nullptr));
    if (!reply) return XCB_ATOM_NONE;
    atoms_.emplace(name, reply->atom);
    return reply->atom;
}

QByteArray SelectionOwner::atomName(xcb_atom_t atom) {
    for (const auto& [name, value] : atoms_)
        if (value == atom) return name;
    XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr));
    if (!reply) return {};
    QByteArray name(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
    atoms_.emplace(name, atom);
    return name;
}

xcb_window_t SelectionOwner::owner(const QByteArray& selection) {
    XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, atom(selection)), nullptr));
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

bool SelectionOwner::owns(const QByteArray& selection) const {
    for (const auto& [name, value] : atoms_)
        if (name == selection) return owned_.count(value) != 0;
    return false;
}

const SelectionOwner::Owned* SelectionOwner::ownedSelection(const QByteArray& selection) const {
    for (const auto& [name, value] : atoms_)
        if (name == selection) {
            auto it = owned_.find(value);
            return it == owned_.end() ? nullptr : &it->second;
        }
    return nullptr;
}

const SelectionContents* SelectionOwner::ownContents(const QByteArray& selection) const {
    const Owned* owned = ownedSelection(selection);
    return owned ? &owned->contents : nullptr;
}

std::vector<QByteArray> SelectionOwner::targetNames(const Owned& owned) const {
    const auto held = [&](const QByteArray& name) {
        return std::any_of(owned.contents.begin(), owned.contents.end(), [&](const SelectionTarget& t) { return t.target == name; });
    };
    std::vector<QByteArray> names;
    if (owned.listed.empty()) {
        names = {"TARGETS", "TIMESTAMP", "MULTIPLE"};
    } else {
        // The clipboard put back as its owner listed it, protocol targets and
        // order too: a data target that could not be kept is not offered.
        for (const QByteArray& name : owned.listed)
            if (isProtocolTarget(name) || held(name)) names.push_back(name);
    }
    for (const auto& t : owned.contents)
        if (std::find(names.begin(), names.end(), t.target) == names.end()) names.push_back(t.target);
    return names;
}

bool SelectionOwner::sameClient(xcb_window_t a, xcb_window_t b) const {
    if (a == XCB_WINDOW_NONE || b == XCB_WINDOW_NONE) return false;
    const uint32_t mask = xcb_get_setup(c_)->resource_id_mask;
    return (a & ~mask) == (b & ~mask);
}

namespace {
// The local process id of the client that made `window`, from the X-Resource
// extension; 0 when the server cannot tell (a remote client, no extension).
quint32 clientPid(xcb_connection_t* c, xcb_window_t window) {
    xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XcbReply<xcb_res_query_client_ids_reply_t> reply(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!reply) return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && xcb_res_client_id_value_value_length(it.data) >= 1)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}
}  // namespace

bool SelectionOwner::sameProcess(xcb_window_t a, xcb_window_t b) {
    if (a == XCB_WINDOW_NONE || b == XCB_WINDOW_NONE) return false;
    if (sameClient(a, b)) return true;
    const quint32 pid = clientPid(c_, a);
    return pid != 0 && pid == clientPid(c_, b);
}

// A server timestamp: the time of a property change on our own window.
xcb_timestamp_t SelectionOwner::serverTime() {
    const xcb_atom_t property = atom("_QUILLORY_TIMESTAMP");
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, property, XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_generic_event_t* event = waitFor(
        [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
            auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
            return p->window == window_ && p->atom == property;
        },
        now() + 2.0);
    if (!event) return XCB_CURRENT_TIME;
    const xcb_timestamp_t time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
    std::free(event);
    return time;
}

bool SelectionOwner::own(const QByteArray& selection, SelectionContents contents, std::vector<QByteArray> listed) {
    const xcb_atom_t sel = atom(selection);
    const xcb_timestamp_t time = serverTime();
    owned_[sel] = Owned{std::move(contents), time, std::move(listed), {}};
    xcb_set_selection_owner(c_, window_, sel, time);
    const bool ok = owner(selection) == window_;
    if (!ok) owned_.erase(sel);
    QMetaObject::invokeMethod(this, &SelectionOwner::processEvents, Qt::QueuedConnection);
    return ok;
}

void SelectionOwner::disown(const QByteArray& selection) {
    const xcb_atom_t sel = atom(selection);
    const xcb_timestamp_t time = serverTime();
    owned_.erase(sel);
    disownTimes_[sel] = time;
    xcb_set_selection_owner(c_, XCB_WINDOW_NONE, sel, time);
    xcb_flush(c_);
    QMetaObject::invokeMethod(this, &SelectionOwner::processEvents, Qt::QueuedConnection);
}

template <typename Match>
xcb_generic_event_t* SelectionOwner::waitFor(Match match, double deadline, const std::function<bool()>& settled,
                                             bool* settledOut) {
    xcb_flush(c_);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if (match(event)) return event;
            handle(event);
            std::free(event);
            if (settled && settled()) {
                if (settledOut) *settledOut = true;
                return nullptr;
            }
        }
        if (xcb_connection_has_error(c_)) return nullptr;
        const double left = deadline - now();
        if (left <= 0) return nullptr;
        pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
        ::poll(&fd, 1, std::max(1, int(left * 1000)));
    }
}

// One ConvertSelection in flight: its answer goes to `property` on
// `requestor`, a window only this read uses.
struct SelectionOwner::Conversion {
    xcb_window_t requestor = XCB_WINDOW_NONE;
    xcb_atom_t selection = XCB_ATOM_NONE;
    xcb_atom_t target = XCB_ATOM_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    bool incremental = false;  // the owner sends the data in INCR pieces
    bool done = false;
    bool timedOut = false;  // no complete answer came before the deadline
    SelectionTarget data;
    bool ok = false;
    detail::Resumption waiter;
};

namespace {

// Resumes the reading coroutine once its conversion is done; unwinds it when
// the answer can no longer come (its owner ended).
struct ConversionDone {
    const bool* done;
    detail::Resumption* slot;
    bool abandoned = false;
    bool await_ready() const noexcept { return *done; }
    void await_suspend(std::coroutine_handle<> handle) { *slot = detail::Resumption(handle, &abandoned); }
    void await_resume() const {
        if (abandoned) throw detail::Abandoned{};
    }
};

}  // namespace

SelectionOwner::~SelectionOwner() {
    // Reads still waiting for an answer can no longer get one: they are
    // unwound, not left suspended.
    for (auto& [requestor, conversion] : std::exchange(conversions_, {})) conversion->waiter = {};
    notifier_.reset();
    xcb_disconnect(c_);
}

xcb_window_t SelectionOwner::makeRequestor() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_window_t requestor = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, requestor, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return requestor;
}

// An owner still writing to a destroyed window only gets errors back.
void SelectionOwner::dropRequestor(xcb_window_t requestor) {
    conversions_.erase(requestor);
    xcb_destroy_window(c_, requestor);
    xcb_flush(c_);
}

QCoro::Task<SelectionOwner::Converted> SelectionOwner::convert(xcb_window_t requestor, xcb_atom_t selection,
                                                              xcb_atom_t target, double deadline) {
    auto conversion = std::make_shared<Conversion>();
    conversion->requestor = requestor;
    conversion->selection = selection;
    conversion->target = target;
    conversion->property = atom("_QUILLORY_SELECTION");
    conversions_[requestor] = conversion;
    xcb_convert_selection(c_, requestor, selection, target, conversion->property, XCB_CURRENT_TIME);
    xcb_flush(c_);

    std::weak_ptr<Conversion> weak = conversion;
    QTimer::singleShot(std::max(0, int((deadline - now()) * 1000)), this, [this, weak] {
        if (auto c = weak.lock(); c && !c->done) {
            c->timedOut = true;
            finish(*c);
        }
    });
    // finish() resumes us through the waiter.
    ConversionDone awaiter{&conversion->done, &conversion->waiter};
    co_await awaiter;
    Converted result;
    result.timedOut = conversion->timedOut;
    if (conversion->ok) result.data = conversion->data;
    co_return result;
}

void SelectionOwner::finish(Conversion& conversion) {
    conversion.done = true;
    if (auto it = conversions_.find(conversion.requestor); it != conversions_.end() && it->second.get() == &conversion)
        conversions_.erase(it);
    if (auto waiter = std::exchange(conversion.waiter, {}))
        QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

void SelectionOwner::answered(Conversion& conversion, xcb_atom_t property) {
    if (property == XCB_ATOM_NONE) {  // refused
        finish(conversion);
        return;
    }
    conversion.property = property;
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, conversion.requestor, property, XCB_ATOM_ANY, 0, wholeProperty), nullptr));
    xcb_flush(c_);
    if (!reply || reply->type == XCB_ATOM_NONE) {
        finish(conversion);
        return;
    }
    if (reply->type == atom("INCR")) {
        // The owner writes the data in pieces, each after we deleted the last
        // (the read above deleted the announcement).
        conversion.incremental = true;
        return;
    }
    conversion.data.target = atomName(conversion.target);
    conversion.data.type = atomName(reply->type);
    conversion.data.format = reply->format;
    conversion.data.bytes = QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                       xcb_get_property_value_length(reply.get()));
    conversion.ok = true;
    finish(conversion);
}

void SelectionOwner::nextPiece(Conversion& conversion) {
    XcbReply<xcb_get_property_reply_t> piece(xcb_get_property_reply(
        c_, xcb_get_property(c_, 1, conversion.requestor, conversion.property, XCB_ATOM_ANY, 0, wholeProperty),
        nullptr));
    xcb_flush(c_);
    if (!piece) return;
    const int length = xcb_get_property_value_length(piece.get());
    if (length == 0) {  // the empty piece ends the transfer
        conversion.data.target = atomName(conversion.target);
        conversion.ok = true;
        finish(conversion);
        return;
    }
    if (conversion.data.type.isEmpty()) {
        conversion.data.type = atomName(piece->type);
        conversion.data.format = piece->format;
    }
    conversion.data.bytes.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
}

// The server's word on who owns `selection`; forgets our contents when it is
// no longer us (the SelectionClear may still be on its way).
xcb_window_t SelectionOwner::currentOwner(const QByteArray& selection) {
    const xcb_window_t current = owner(selection);
    if (current != window_) owned_.erase(atom(selection));
    return current;
}

QCoro::Task<std::optional<QByteArray>> SelectionOwner::readTarget(QByteArray selection, QByteArray target,
                                                                  double timeoutSeconds) {
    const xcb_window_t current = currentOwner(selection);
    if (const auto* own = ownContents(selection)) {
        for (const auto& t : *own)
            if (t.target == target) co_return t.bytes;
        co_return std::nullopt;
    }
    if (current == XCB_WINDOW_NONE) co_return std::nullopt;
    const xcb_window_t requestor = makeRequestor();
    const double deadline = now() + timeoutSeconds;
    Converted result = co_await convert(requestor, atom(selection), atom(target), deadline);
    dropRequestor(requestor);
    if (!result.data) co_return std::nullopt;
    QByteArray bytes = result.data->bytes;
    co_return bytes;
}

QCoro::Task<SelectionRead> SelectionOwner::read(QByteArray selection, double timeoutSeconds) {
    SelectionRead result;
    const xcb_window_t current = currentOwner(selection);
    if (const Owned* own = ownedSelection(selection)) {
        result.contents = own->contents;
        result.listed = targetNames(*own);
        co_return result;
    }
    if (current == XCB_WINDOW_NONE) co_return result;
    const double deadline = now() + timeoutSeconds;
    const xcb_atom_t sel = atom(selection);
    xcb_window_t requestor = makeRequestor();

    std::vector<xcb_atom_t> targets;
    Converted list = co_await convert(requestor, sel, atom("TARGETS"), deadline);
    if (list.timedOut) {
        // An owner that does not answer at all: nothing of it can be kept.
        dropRequestor(requestor);
        result.complete = false;
        co_return result;
    }
    if (list.data && list.data->format == 32) {
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list.data->bytes.constData());
        for (int i = 0; i < list.data->bytes.size() / 4; ++i) {
            result.listed.push_back(atomName(atoms[i]));
            if (std::find(targets.begin(), targets.end(), atoms[i]) == targets.end()) targets.push_back(atoms[i]);
        }
    } else {
        // An owner that does not list its targets: the text forms at least.
        targets = {atom("UTF8_STRING"), XCB_ATOM_STRING};
    }
    for (xcb_atom_t target : targets) {
        const QByteArray name = atomName(target);
        if (name.isEmpty() || isProtocolTarget(name)) continue;
        if (now() >= deadline) {
            result.complete = false;
            break;
        }
        Converted data = co_await convert(requestor, sel, target, deadline);
        if (data.timedOut) {
            // Whatever the owner still sends for it must not reach a later
            // conversion: ask the rest on a fresh window.
            result.complete = false;
            dropRequestor(requestor);
            requestor = makeRequestor();
        }
        if (data.data) result.contents.push_back(std::move(*data.data));
    }
    dropRequestor(requestor);
    co_return result;
}

// Events are handled in bounded batches. An owner that writes each piece of
// an incremental transfer the moment we take the last one keeps the queue
// full (every piece read is a round trip that queues the next notice), so an
// unbounded loop would hold the event loop, and with it the read's own
// deadline, for as long as the owner cares to send.
namespace {
constexpr auto batchTime = std::chrono::milliseconds(8);
}

void SelectionOwner::processQueuedEvents() {
    const auto until = std::chrono::steady_clock::now() + batchTime;
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c_)) {
        handle(event);
        std::free(event);
        if (std::chrono::steady_clock::now() >= until) {
            QMetaObject::invokeMethod(this, &SelectionOwner::processEvents, Qt::QueuedConnection);
            return;
        }
    }
}

void SelectionOwner::processEvents() {
    const auto until = std::chrono::steady_clock::now() + batchTime;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        handle(event);
        std::free(event);
        if (std::chrono::steady_clock::now() >= until) {
            QMetaObject::invokeMethod(this, &SelectionOwner::processEvents, Qt::QueuedConnection);
            break;
        }
    }
    xcb_flush(c_);
}

void SelectionOwner::handle(xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_SELECTION_REQUEST) {
        serve(reinterpret_cast<xcb_selection_request_event_t*>(event));
    } else if (type == XCB_SELECTION_CLEAR) {
        auto* clear = reinterpret_cast<xcb_selection_clear_event_t*>(event);
        if (auto it = owned_.find(clear->selection); it != owned_.end() && clear->time >= it->second.time)
            owned_.erase(it);
    } else if (type == XCB_SELECTION_NOTIFY) {
        auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(event);
        auto it = conversions_.find(n->requestor);
        if (it == conversions_.end()) return;
        auto conversion = it->second;  // kept while handled: finish() forgets it
        if (!conversion->incremental && n->selection == conversion->selection && n->target == conversion->target)
            answered(*conversion, n->property);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (p->state == XCB_PROPERTY_NEW_VALUE) {
            auto it = conversions_.find(p->window);
            if (it == conversions_.end()) return;
            auto conversion = it->second;
            if (conversion->incremental && p->atom == conversion->property) nextPiece(*conversion);
            return;
        }
        if (p->state == XCB_PROPERTY_DELETE && p->window != window_) continueTransfer(p->window, p->atom);
    } else if (xfixesEvent_ && type == xfixesEvent_) {
        auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        auto cleared = disownTimes_.find(n->selection);
        const bool ours = n->owner == window_ || (n->owner == XCB_WINDOW_NONE && cleared != disownTimes_.end() &&
                                                  cleared->second == n->selection_timestamp);
        Q_EMIT ownerChanged(atomName(n->selection), ours);
    }
}

bool SelectionOwner::writeTarget(xcb_window_t requestor, xcb_atom_t property, const Owned& owned, xcb_atom_t target,
                                 bool* dataTarget) {
    if (target == atom("TARGETS")) {
        std::vector<xcb_atom_t> list;
        for (const QByteArray& name : targetNames(owned)) list.push_back(atom(name));
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32, uint32_t(list.size()),
                            list.data());
        return true;
    }
    if (target == atom("TIMESTAMP")) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &owned.time);
        return true;
    }
    const QByteArray name = atomName(target);
    auto found = std::find_if(owned.contents.begin(), owned.contents.end(),
                              [&](const SelectionTarget& t) { return t.target == name; });
    if (found == owned.contents.end()) return false;
    *dataTarget = true;
    const xcb_atom_t type = atom(found->type.isEmpty() ? found->target : found->type);
    const quint8 format = found->format == 16 || found->format == 32 ? found->format : 8;
    if (found->bytes.size() > maxChunk_) {
        // Too large for one request: announce INCR and send pieces as the
        // requestor deletes the property.
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &mask);
        const uint32_t size = uint32_t(found->bytes.size());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atom("INCR"), 32, 1, &size);
        transfers_.push_back(Transfer{requestor, property, type, format, found->bytes, 0, now()});
        return true;
    }
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, format,
                        uint32_t(found->bytes.size() / (format / 8)), found->bytes.constData());
    return true;
}

void SelectionOwner::continueTransfer(xcb_window_t window, xcb_atom_t property) {
    const double t = now();
    std::erase_if(transfers_, [t](const Transfer& x) { return t - x.started > transferTimeoutSeconds; });
    auto it = std::find_if(transfers_.begin(), transfers_.end(),
                           [&](const Transfer& x) { return x.requestor == window && x.property == property; });
    if (it == transfers_.end()) return;
    const QByteArray piece = it->bytes.mid(it->offset, maxChunk_);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, property, it->type, it->format,
                        uint32_t(piece.size() / (it->format / 8)), piece.constData());
    it->offset += int(piece.size());
    if (piece.isEmpty()) {  // the empty piece ends the transfer
        const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &none);
        transfers_.erase(it);
    }
    xcb_flush(c_);
}

void SelectionOwner::serve(const xcb_selection_request_event_t* request) {
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = XCB_ATOM_NONE;

    bool fetched = false;
    auto owned = owned_.find(request->selection);
    // What each requestor has read of this ownership: a list of targets read
    // starts a new round of reads.
    const auto noteRead = [&](xcb_atom_t target, bool data) {
        if (data)
            owned->second.readBy[request->requestor].insert(target);
        else if (target == atom("TARGETS"))
            owned->second.readBy[request->requestor].clear();
    };
    // Obsolete clients name no property: the target is the property then.
    const xcb_atom_t property = request->property == XCB_ATOM_NONE ? request->target : request->property;
    // The request's time is not checked against our ownership: toolkits send
    // the time of their own last event, often older than our ownership.
    if (owned != owned_.end()) {
        if (request->target == atom("MULTIPLE")) {
            XcbReply<xcb_get_property_reply_t> pairs(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, request->requestor, property, XCB_ATOM_ANY, 0, wholeProperty), nullptr));
            if (pairs && pairs->format == 32) {
                const int count = xcb_get_property_value_length(pairs.get()) / 4;
                std::vector<xcb_atom_t> list(count);
                std::memcpy(list.data(), xcb_get_property_value(pairs.get()), size_t(count) * 4);
                for (int i = 0; i + 1 < count; i += 2) {
                    bool data = false;
                    if (list[i + 1] == XCB_ATOM_NONE || !writeTarget(request->requestor, list[i + 1], owned->second, list[i], &data))
                        list[i + 1] = XCB_ATOM_NONE;
                    else
                        noteRead(list[i], data);
                    fetched = fetched || data;
                }
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, property, pairs->type, 32,
                                    uint32_t(count), list.data());
                notify.property = property;
            }
        } else if (writeTarget(request->requestor, property, owned->second, request->target, &fetched)) {
            notify.property = property;
            noteRead(request->target, fetched);
        }
    }
    xcb_send_event(c_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c_);
    if (fetched) Q_EMIT dataFetched(atomName(request->selection));
}

bool SelectionOwner::handOffToClipboardManager(double timeoutSeconds) {
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    auto owned = owned_.find(clipboard);
    if (owned == owned_.end() || owner("CLIPBOARD") != window_) return false;
    const xcb_window_t managerWindow = owner("CLIPBOARD_MANAGER");
    if (managerWindow == XCB_WINDOW_NONE) return false;
    // Whether the manager's program has read every data target, since it last
    // read the list of targets (a manager may read a target for a look of its
    // own, then read the list and every target to keep them). Some managers
    // (xfce4-clipman) copy the clipboard whenever it changes and put it back
    // once its owner is gone, but never answer the request: waiting for that
    // answer would only hold the quitting app on the screen.
    std::map<xcb_window_t, bool> ofManager;
    const auto managerHasAll = [&] {
        auto held = owned_.find(clipboard);
        if (held == owned_.end()) return false;
        std::set<xcb_atom_t> read;
        for (const auto& [requestor, targets] : held->second.readBy) {
            auto known = ofManager.find(requestor);
            if (known == ofManager.end()) known = ofManager.emplace(requestor, sameProcess(requestor, managerWindow)).first;
            if (known->second) read.insert(targets.begin(), targets.end());
        }
        // (A target sent in pieces is still under way.)
        return !held->second.contents.empty() && transfers_.empty() &&
               std::all_of(held->second.contents.begin(), held->second.contents.end(),
                           [&](const SelectionTarget& t) { return read.count(atom(t.target)) != 0; });
    };
    if (managerHasAll()) return true;
    std::vector<xcb_atom_t> targets;
    for (const auto& t : owned->second.contents) targets.push_back(atom(t.target));
    const xcb_atom_t property = atom("_QUILLORY_SAVE_TARGETS");
    const xcb_atom_t manager = atom("CLIPBOARD_MANAGER");
    const xcb_atom_t save = atom("SAVE_TARGETS");
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, property, XCB_ATOM_ATOM, 32, uint32_t(targets.size()),
                        targets.data());
    xcb_convert_selection(c_, window_, manager, save, property, XCB_CURRENT_TIME);
    // The manager fetches our targets now (served while we wait), then answers.
    bool readAll = false;
    xcb_generic_event_t* event = waitFor(
        [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
            auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            return n->requestor == window_ && n->selection == manager && n->target == save;
        },
        now() + timeoutSeconds, managerHasAll, &readAll);
    if (readAll) return true;
    if (!event) return false;
    const bool saved = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property != XCB_ATOM_NONE;
    std::free(event);
    return saved;
}

}  // namespace corvane::platform
