#pragma once

// The clipboard as an X client on the session's XWayland display owns and
// reads it: where the compositor offers no data control (GNOME), XWayland
// bridges the clipboard both ways whatever has the focus. Two connections:
// one owns and answers, the other reads, so the same process can read what it
// offers. Whole properties only (no INCR): the test data is small.
#include <QSocketNotifier>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>

#include "clipboard/XcbSelection.h"

namespace corvane::test {

class XwaylandClipboard {
public:
    using Types = std::vector<std::pair<std::string, std::string>>;

    ~XwaylandClipboard() {
        delete notifier_;
        if (owner_) xcb_disconnect(owner_);
        if (reader_) xcb_disconnect(reader_);
    }

    // False when no X display answers.
    bool connect() {
        owner_ = xcb_connect(nullptr, nullptr);
        reader_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(owner_) || xcb_connection_has_error(reader_)) return false;
        ownerWindow_ = xsel::makeWindow(owner_);
        readerWindow_ = xsel::makeWindow(reader_);
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(owner_), QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { serve(); });
        xcb_flush(owner_);
        xcb_flush(reader_);
        return true;
    }

    // Offers `types` (each MIME type as the X target's name) as CLIPBOARD.
    bool own(const Types& types) {
        targets_.clear();
        for (const auto& [type, bytes] : types) targets_.push_back({type, type, 8, bytes});
        const bool owned = xsel::own(owner_, ownerWindow_, "CLIPBOARD");
        serve();
        return owned;
    }

    // Every target the owner offers, but the protocol ones, with its bytes;
    // none when a target was refused or did not come.
    std::optional<Types> read() {
        const auto list = convert("TARGETS");
        if (!list) return std::nullopt;
        Types types;
        const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list->data());
        for (size_t i = 0; i < list->size() / sizeof(xcb_atom_t); ++i) {
            const std::string name = xsel::atomName(reader_, atoms[i]);
            if (name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" || name == "SAVE_TARGETS") continue;
            auto bytes = convert(name);
            if (!bytes) return std::nullopt;
            types.emplace_back(name, std::move(*bytes));
        }
        return types;
    }

private:
    // Answers what other clients ask of what we offer.
    void serve() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(owner_)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                xsel::serve(owner_, reinterpret_cast<xcb_selection_request_event_t*>(event), targets_);
            std::free(event);
        }
        xcb_flush(owner_);
    }

    // The owner's answer for one target, waited for up to 2 s while our own
    // offer keeps being served.
    std::optional<std::string> convert(const std::string& target) {
        const xcb_atom_t wanted = xsel::atom(reader_, target);
        const xcb_atom_t property = xsel::atom(reader_, "_QUILLORY_PERSON");
        xcb_convert_selection(reader_, readerWindow_, xsel::atom(reader_, "CLIPBOARD"), wanted, property, XCB_CURRENT_TIME);
        xcb_flush(reader_);
        for (int turn = 0; turn < 200; ++turn) {
            serve();
            while (xcb_generic_event_t* event = xcb_poll_for_event(reader_)) {
                const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                const bool answer = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY && n->target == wanted;
                const bool refused = answer && n->property == XCB_ATOM_NONE;
                std::free(event);
                if (!answer) continue;
                if (refused) return std::nullopt;
                return takeProperty(property);
            }
            pollfd fds[2] = {{xcb_get_file_descriptor(reader_), POLLIN, 0}, {xcb_get_file_descriptor(owner_), POLLIN, 0}};
            ::poll(fds, 2, 10);
        }
        return std::nullopt;
    }

    std::optional<std::string> takeProperty(xcb_atom_t property) {
        auto* reply = xcb_get_property_reply(
            reader_, xcb_get_property(reader_, 1, readerWindow_, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
        if (!reply) return std::nullopt;
        std::optional<std::string> bytes;
        if (reply->type != xsel::atom(reader_, "INCR"))
            bytes = std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return bytes;
    }

    xcb_connection_t* owner_ = nullptr;
    xcb_connection_t* reader_ = nullptr;
    xcb_window_t ownerWindow_ = 0;
    xcb_window_t readerWindow_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<xsel::Target> targets_;
};

}  // namespace corvane::test
