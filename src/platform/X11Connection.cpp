/*
 * Reads window properties and interns atoms over the connection Qt already holds. Each query is
 * split in two: an ask step sends the request and a take step waits for the reply, so that a batch
 * can send its requests first and pay for one round trip. The single-item calls run the same two
 * steps back to back. Atoms stay in one cache shared by the whole process; property values are
 * read afresh each time.
 */
#include "platform/X11Connection.h"

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace corvane::platform {

xcb_connection_t* X11Connection::connection() {
    auto* app = qGuiApp;
    if (!app) return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t X11Connection::rootWindow() {
    auto* c = connection();
    if (!c) return XCB_WINDOW_NONE;
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // The first screen's root; rem is 0 when the setup lists no screen.
    return it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

namespace {

std::map<std::string, xcb_atom_t>& atomCache() {
    static std::map<std::string, xcb_atom_t> cache;
    return cache;
}

xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, const char* name) {
    return xcb_intern_atom(c, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
}

// A failed reply is not cached, so the next atom() asks the server again.
xcb_atom_t takeAtom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    atomCache().emplace(name, atom);
    return atom;
}

// The server counts the length in 32-bit units, hence the rounding up: 4 bytes ask for 1 unit,
// 1024 for 256, and 5 for 2, which may return up to 8 bytes.
xcb_get_property_cookie_t askProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                      quint32 maxBytes) {
    return xcb_get_property(c, 0, window, property, type, 0, (maxBytes + 3) / 4);
}

// Nothing for a failed request or an absent property. A property of another type than asked for
// comes back as an engaged but empty array, because the server then sends its type without a
// value. The bytes are copied before the reply is freed.
std::optional<QByteArray> takeProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return std::nullopt;
    std::optional<QByteArray> result;
    if (reply->type != XCB_ATOM_NONE) {
        const int length = xcb_get_property_value_length(reply);
        result = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
    return result;
}

}  // namespace

xcb_atom_t X11Connection::atom(const char* name) {
    auto& cache = atomCache();
    auto found = cache.find(name);
    if (found != cache.end()) return found->second;
    auto* c = connection();
    if (!c) return XCB_ATOM_NONE;
    return takeAtom(c, askAtom(c, name), name);
}

void X11Connection::internAtoms(std::initializer_list<const char*> names) {
    auto* c = connection();
    if (!c) return;
    std::vector<std::pair<const char*, xcb_intern_atom_cookie_t>> asked;
    for (const char* name : names)
        if (!atomCache().contains(name)) asked.emplace_back(name, askAtom(c, name));
    for (const auto& [name, cookie] : asked) takeAtom(c, cookie, name);
}

std::optional<QByteArray> X11Connection::property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                                  quint32 maxBytes) {
    auto* c = connection();
    if (!c || window == XCB_WINDOW_NONE || property == XCB_ATOM_NONE) return std::nullopt;
    return takeProperty(c, askProperty(c, window, property, type, maxBytes));
}

std::vector<std::optional<QByteArray>> X11Connection::properties(xcb_window_t window,
                                                                 std::span<const PropertyRequest> requests) {
    std::vector<std::optional<QByteArray>> answers(requests.size());
    auto* c = connection();
    if (!c || window == XCB_WINDOW_NONE) return answers;
    std::vector<std::optional<xcb_get_property_cookie_t>> cookies;
    cookies.reserve(requests.size());
    for (const PropertyRequest& request : requests) {
        // An unknown atom still takes a slot, so cookies[i] and answers[i] belong to requests[i];
        // its answer stays nullopt.
        if (request.property == XCB_ATOM_NONE) cookies.emplace_back();
        else cookies.emplace_back(askProperty(c, window, request.property, request.type, request.maxBytes));
    }
    for (std::size_t i = 0; i < cookies.size(); ++i)
        if (cookies[i]) answers[i] = takeProperty(c, *cookies[i]);
    return answers;
}

std::optional<quint32> X11Connection::cardinal(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    return cardinalOf(X11Connection::property(window, property, type, 4));
}

std::optional<quint32> X11Connection::cardinalOf(const std::optional<QByteArray>& bytes) {
    // Fewer than 4 bytes, as from an empty or mistyped property, give nothing.
    if (!bytes || bytes->size() < 4) return std::nullopt;
    quint32 value = 0;
    std::memcpy(&value, bytes->constData(), 4);
    return value;
}

void X11Connection::sync() {
    auto* c = connection();
    if (!c) return;
    // The focus itself is of no interest: the server handles one client's requests in order, so
    // any reply proves the earlier ones were processed.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    std::free(reply);
}

void X11Connection::flush() {
    if (auto* c = connection()) xcb_flush(c);
}

}  // namespace corvane::platform
