// A clipboard owner that does not play along, for the app's reads to face:
//   quillory-hostile-owner silent
//       owns CLIPBOARD and never answers anything.
//   quillory-hostile-owner late MS TEXT
//       answers TARGETS at once and its text (UTF8_STRING) only MS ms later.
//   quillory-hostile-owner incr BYTES
//       offers its text and application/x-huge, BYTES long, sent by INCR one
//       256 KiB piece every 50 ms after each deletion: a transfer that takes
//       far longer than anyone waits for.
//   quillory-hostile-owner incr BYTES PIECES
//       the same, but it dies (exits without a word) once PIECES pieces have
//       gone out, mid-transfer.
// It waits for a line on standard input before it takes the clipboard (so a
// test decides the moment), prints "owned" once it is the owner, and exits
// when another client takes the clipboard or its input closes.
#include "XcbSelection.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace corvane::test::xsel;

namespace {

using Clock = std::chrono::steady_clock;

struct Pending {  // an answer held back
    xcb_selection_request_event_t request;
    Clock::time_point due;
};

struct Incr {  // an INCR send in progress
    xcb_window_t requestor;
    xcb_atom_t property;
    size_t offset = 0;
    bool waitingForDelete = true;
    Clock::time_point due{};
};

constexpr size_t pieceBytes = 256 * 1024;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string mode = argv[1];
    int lateMs = 0;
    std::string text = "the user's clipboard";
    size_t hugeBytes = 0;
    size_t diesAfterPieces = 0;  // 0: never
    if (mode == "late" && argc >= 4) {
        lateMs = std::atoi(argv[2]);
        text = argv[3];
    } else if (mode == "incr" && argc >= 3) {
        hugeBytes = size_t(std::atoll(argv[2]));
        if (argc >= 4) diesAfterPieces = size_t(std::atoll(argv[3]));
    } else if (mode != "silent") {
        return 2;
    }

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 2;
    const xcb_window_t window = makeWindow(c);
    const xcb_atom_t targetsAtom = atom(c, "TARGETS");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    const xcb_atom_t huge = atom(c, "application/x-huge");
    const xcb_atom_t incrAtom = atom(c, "INCR");
    const std::string piece(pieceBytes, 'h');

    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) return 0;
    if (!own(c, window, "CLIPBOARD")) return 3;
    std::printf("owned\n");
    std::fflush(stdout);

    std::vector<Pending> pending;
    std::vector<Incr> transfers;
    for (;;) {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        ::poll(fds, 2, 5);
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            if (::read(STDIN_FILENO, line, sizeof line) <= 0) break;
        }
        bool cleared = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_CLEAR) cleared = true;
            if (type == XCB_SELECTION_REQUEST && mode != "silent") {
                auto* r = reinterpret_cast<xcb_selection_request_event_t*>(event);
                const xcb_atom_t property = r->property == XCB_ATOM_NONE ? r->target : r->property;
                if (r->target == targetsAtom) {
                    std::vector<xcb_atom_t> list{targetsAtom, utf8};
                    if (mode == "incr") list.push_back(huge);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32,
                                        uint32_t(list.size()), list.data());
                    notify(c, r, property);
                } else if (r->target == utf8) {
                    pending.push_back({*r, Clock::now() + std::chrono::milliseconds(lateMs)});
                } else if (r->target == huge && mode == "incr") {
                    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &mask);
                    const uint32_t size = uint32_t(hugeBytes);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, property, incrAtom, 32, 1, &size);
                    transfers.push_back({r->requestor, property});
                    notify(c, r, property);
                } else {
                    notify(c, r, XCB_ATOM_NONE);
                }
            } else if (type == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event);
                for (auto& t : transfers)
                    if (p->state == XCB_PROPERTY_DELETE && t.requestor == p->window && t.property == p->atom &&
                        t.waitingForDelete) {
                        t.waitingForDelete = false;
                        t.due = Clock::now() + std::chrono::milliseconds(50);
                    }
            }
            std::free(event);
        }
        if (cleared) break;
        const auto now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            const xcb_atom_t property = it->request.property == XCB_ATOM_NONE ? it->request.target : it->request.property;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, it->request.requestor, property, utf8, 8,
                                uint32_t(text.size()), text.data());
            notify(c, &it->request, property);
            it = pending.erase(it);
        }
        for (auto& t : transfers) {
            if (t.waitingForDelete || t.due > now || t.offset >= hugeBytes) continue;
            const size_t n = std::min(pieceBytes, hugeBytes - t.offset);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, t.requestor, t.property, huge, 8, uint32_t(n), piece.data());
            t.offset += n;
            t.waitingForDelete = true;
        }
        if (diesAfterPieces > 0) {
            size_t sent = 0;
            for (const auto& t : transfers) sent += (t.offset + pieceBytes - 1) / pieceBytes;
            if (sent >= diesAfterPieces) {
                xcb_flush(c);
                std::_Exit(0);
            }
        }
        xcb_flush(c);
        if (xcb_connection_has_error(c)) break;
    }
    xcb_disconnect(c);
    return 0;
}
