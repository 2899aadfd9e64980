// A clipboard manager as the freedesktop convention describes it: owns
// CLIPBOARD_MANAGER; on a SAVE_TARGETS request it fetches the clipboard
// owner's targets (the ones the request lists, else all of them), answers,
// and takes the clipboard over once its owner is gone, serving the saved
// targets. Prints "ready", "saved N" and "took over".
// Run as "copies", it fetches the targets but never answers, as
// xfce4-clipman does (a first look at one target, then all of them); as
// "ignores", it does nothing with the request.
#include "XcbSelection.h"

#include <poll.h>

#include <cstdio>
#include <string>

using namespace corvane::test::xsel;

namespace {

xcb_connection_t* c = nullptr;
xcb_window_t window = 0;

// Converts CLIPBOARD to `target` on our window and waits for the answer.
bool fetch(xcb_atom_t target, Target* out) {
    const xcb_atom_t property = atom(c, "_MANAGER_DATA");
    xcb_convert_selection(c, window, atom(c, "CLIPBOARD"), target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    for (int waited = 0; waited < 200; ++waited) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const bool match = (e->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
                               reinterpret_cast<xcb_selection_notify_event_t*>(e)->target == target;
            const xcb_atom_t answered = match ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
            std::free(e);
            if (!match) continue;
            if (answered == XCB_ATOM_NONE) return false;
            auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 1, window, answered, XCB_ATOM_ANY, 0, 1 << 24), nullptr);
            if (!reply) return false;
            out->name = atomName(c, target);
            out->type = atomName(c, reply->type);
            out->format = reply->format;
            out->bytes.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                              size_t(xcb_get_property_value_length(reply)));
            std::free(reply);
            return out->type != "INCR";
        }
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, 25);
    }
    return false;
}

std::vector<xcb_atom_t> atomsIn(xcb_window_t w, xcb_atom_t property) {
    std::vector<xcb_atom_t> list;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        list.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return list;
}

xcb_window_t clipboardOwner() {
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, "CLIPBOARD")), nullptr);
    const xcb_window_t owner = reply ? reply->owner : XCB_WINDOW_NONE;
    std::free(reply);
    return owner;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "answers";
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    window = makeWindow(c);
    if (!own(c, window, "CLIPBOARD_MANAGER")) return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<Target> saved;
    bool holding = false;
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
                auto* r = reinterpret_cast<xcb_selection_request_event_t*>(event);
                if (r->selection == atom(c, "CLIPBOARD_MANAGER") && r->target == atom(c, "SAVE_TARGETS") && mode == "ignores") {
                    std::printf("ignored\n");
                    std::fflush(stdout);
                } else if (r->selection == atom(c, "CLIPBOARD_MANAGER") && r->target == atom(c, "SAVE_TARGETS")) {
                    std::vector<xcb_atom_t> wanted = r->property ? atomsIn(r->requestor, r->property) : std::vector<xcb_atom_t>{};
                    if (mode == "copies" && !wanted.empty()) {
                        // As xfce4-clipman: a look at the list and at one
                        // target first, then the list and every target again.
                        Target look;
                        fetch(atom(c, "TARGETS"), &look);
                        fetch(wanted.back(), &look);
                        fetch(atom(c, "TARGETS"), &look);
                    }
                    if (wanted.empty()) {
                        Target list;
                        if (fetch(atom(c, "TARGETS"), &list) && list.format == 32) {
                            const auto* atoms = reinterpret_cast<const xcb_atom_t*>(list.bytes.data());
                            wanted.assign(atoms, atoms + list.bytes.size() / 4);
                        }
                    }
                    saved.clear();
                    for (xcb_atom_t target : wanted) {
                        const std::string name = atomName(c, target);
                        if (name == "TARGETS" || name == "TIMESTAMP" || name == "MULTIPLE" || name == "SAVE_TARGETS") continue;
                        Target t;
                        if (fetch(target, &t)) saved.push_back(t);
                    }
                    if (mode != "copies") notify(c, r, r->property ? r->property : r->target);
                    std::printf("saved %zu\n", saved.size());
                    std::fflush(stdout);
                } else {
                    serve(c, r, saved);
                }
            } else if ((event->response_type & 0x7f) == XCB_SELECTION_CLEAR &&
                       reinterpret_cast<xcb_selection_clear_event_t*>(event)->selection == atom(c, "CLIPBOARD")) {
                holding = false;
            }
            std::free(event);
        }
        if (!holding && !saved.empty() && clipboardOwner() == XCB_WINDOW_NONE && own(c, window, "CLIPBOARD")) {
            holding = true;
            std::printf("took over\n");
            std::fflush(stdout);
        }
        if (xcb_connection_has_error(c)) return 4;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, 50);
    }
}
