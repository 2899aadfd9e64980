// Waits until a desktop started on $DISPLAY is up: each argument names one
// thing to wait for ("wm": a window manager that says so on the root window,
// "compositor": an owner of _NET_WM_CM_S0, "tray": an owner of
// _NET_SYSTEM_TRAY_S0). The last argument may be a time limit in seconds.
// Exits 0 once all are there, else 1, naming what never came.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return a;
}

bool selectionOwned(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom(c, name)), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}

bool windowManagerUp(xcb_connection_t* c, xcb_window_t root) {
    auto* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool up = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return up;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> wanted;
    double limit = 30;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const double seconds = std::strtod(argv[i], &end);
        if (end && *end == '\0' && end != argv[i])
            limit = seconds;
        else
            wanted.emplace_back(argv[i]);
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    std::vector<std::string> missing;
    do {
        missing.clear();
        for (const std::string& what : wanted) {
            const bool up = what == "wm"           ? windowManagerUp(c, root)
                            : what == "compositor" ? selectionOwned(c, "_NET_WM_CM_S0")
                            : what == "tray"       ? selectionOwned(c, "_NET_SYSTEM_TRAY_S0")
                                                   : false;
            if (!up) missing.push_back(what);
        }
        if (missing.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    xcb_disconnect(c);
    for (const std::string& what : missing) std::fprintf(stderr, "%s did not come up\n", what.c_str());
    return missing.empty() ? 0 : 1;
}
