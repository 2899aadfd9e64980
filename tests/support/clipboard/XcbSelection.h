#pragma once

// Plain XCB selection serving for the test programs that stand in for other
// applications (a clipboard owner, a clipboard manager). Deliberately apart
// from the application's own selection code, so each side checks the other.
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test::xsel {

struct Target {
    std::string name;
    std::string type;
    uint8_t format = 8;
    std::string bytes;
};

inline xcb_atom_t atom(xcb_connection_t* c, const std::string& name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

inline std::string atomName(xcb_connection_t* c, xcb_atom_t a) {
    auto* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr);
    if (!reply) return {};
    std::string name(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    return name;
}

inline xcb_window_t makeWindow(xcb_connection_t* c) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return window;
}

// Tells the requestor of `r` that its answer is in `property` (none: refused).
inline void notify(xcb_connection_t* c, const xcb_selection_request_event_t* r, xcb_atom_t property) {
    xcb_selection_notify_event_t n{};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r->time;
    n.requestor = r->requestor;
    n.selection = r->selection;
    n.target = r->target;
    n.property = property;
    xcb_send_event(c, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
    xcb_flush(c);
}

// Answers one SelectionRequest from `targets` (whole properties, no INCR:
// the test data is small). Returns the name of the target asked for.
inline std::string serve(xcb_connection_t* c, const xcb_selection_request_event_t* r, const std::vector<Target>& targets) {
    xcb_atom_t answered = XCB_ATOM_NONE;
    const xcb_atom_t property = r->property == XCB_ATOM_NONE ? r->target : r->property;
    const std::string asked = atomName(c, r->target);
    if (asked == "TARGETS") {
        // As toolkits list them: the protocol targets first.
        std::vector<xcb_atom_t> list{atom(c, "TIMESTAMP"), atom(c, "TARGETS")};
        for (const auto& t : targets) list.push_back(atom(c, t.name));
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, uint32_t(list.size()),
                            list.data());
        answered = property;
    } else if (asked == "TIMESTAMP") {
        // Taken at CurrentTime (own() below), the time it stands for.
        const uint32_t time = XCB_CURRENT_TIME;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
        answered = property;
    } else {
        for (const auto& t : targets) {
            if (t.name != asked) continue;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, atom(c, t.type), t.format,
                                uint32_t(t.bytes.size() / (t.format / 8)), t.bytes.data());
            answered = property;
            break;
        }
    }
    notify(c, r, answered);
    return asked;
}

inline bool own(xcb_connection_t* c, xcb_window_t window, const std::string& selection) {
    xcb_set_selection_owner(c, window, atom(c, selection), XCB_CURRENT_TIME);
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, selection)), nullptr);
    const bool ok = reply && reply->owner == window;
    std::free(reply);
    return ok;
}

}  // namespace corvane::test::xsel
