// Another application's clipboard: owns CLIPBOARD with a text, an HTML and a
// PNG target (the bytes given in files), serves them until another client
// takes the clipboard, then exits. Prints "owned" once it is the owner.
//   quillory-clip-owner TARGET=FILE [TARGET=FILE ...]
#include "XcbSelection.h"

#include <cstdio>
#include <fstream>
#include <iterator>

using namespace corvane::test::xsel;

int main(int argc, char** argv) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    std::vector<Target> targets;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) return 2;
        std::ifstream file(arg.substr(eq + 1), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string name = arg.substr(0, eq);
        targets.push_back({name, name, 8, bytes});
    }
    const xcb_window_t window = makeWindow(c);
    if (!own(c, window, "CLIPBOARD")) return 3;
    std::printf("owned\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_REQUEST) {
            const std::string asked = serve(c, reinterpret_cast<xcb_selection_request_event_t*>(event), targets);
            std::printf("served %s\n", asked.c_str());
            std::fflush(stdout);
        }
        std::free(event);
        if (type == XCB_SELECTION_CLEAR) break;
    }
    xcb_disconnect(c);
    return 0;
}
