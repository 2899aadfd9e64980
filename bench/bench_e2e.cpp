// End-to-end timing run, every headline figure timed from outside the app:
// quillory, the fixture service, the target applications (the Qt helper and
// a GTK 3 window) and CopyQ as separate processes on the session's X display,
// and a second X connection here that sends the keys and clicks (XTest) and
// watches the screen (DAMAGE, then the pixels themselves).
//
// - Held presses (about 0.15 s, like a person) read over accessibility, on
//   the two targets in turn, each text new to the answer cache: key sent ->
//   the panel's first changed pixels. After each, CopyQ's window from a click
//   on its tray icon: click sent -> its first changed pixels.
// - Cold first presses: quillory relaunched with the field already focused
//   and selected, nothing focused or pressed since the launch; key sent ->
//   first pixels. Each launch is also timed from the process start to the
//   tray icon's first pixels, and CopyQ's relaunch after it the same way.
// - Where the time goes inside the app, from its own timing marks, for
//   reading the figures above (none of them is a headline).
//
// QUILLORY_BENCH_PRESSES (default 30) sets the held presses per target,
// QUILLORY_BENCH_COLD (default 10) the cold launches and
// QUILLORY_BENCH_COLD_SETTLE_MS (default 3000) how long each launch rests
// before its press. Memory is measured by bench_memory.
//
// Run inside the private session: bash scripts/test.sh --run build/bench/bench_e2e
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <poll.h>

#include "EndToEndProcesses.h"
#include "ProcessMemory.h"
#include "GtkTarget.h"
#include "TargetAppProcess.h"

using namespace corvane;
using namespace corvane::test;
using namespace corvane::bench;

namespace {

// The timing lines of the log after `from`, in order.
std::vector<std::pair<QString, double>> timings(const QString& log, qsizetype from) {
    std::vector<std::pair<QString, double>> out;
    static const QRegularExpression line(QStringLiteral("timing (\\S+) ([0-9.]+)"));
    auto it = line.globalMatch(log.mid(from));
    while (it.hasNext()) {
        const auto m = it.next();
        out.emplace_back(m.captured(1), m.captured(2).toDouble());
    }
    return out;
}

double monotonicNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A second connection to the X server that presses keys and clicks (XTest,
// without a process started in between) and watches what a person would
// see: the windows of a process as they become viewable, and the first pixels
// on the screen that differ from what was there before. Between the changes
// the server reports, it asks the server for nothing (see arm()).
class ScreenWatch {
public:
    struct Window {
        xcb_window_t id = 0;
        QRect area;  // root coordinates
    };

    ScreenWatch() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        auto* atom = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 11, "_NET_WM_PID"), nullptr);
        if (atom) pidAtom_ = atom->atom;
        std::free(atom);
        symbols_ = xcb_key_symbols_alloc(connection_);
        const auto* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
        if (damage && damage->present) {
            std::free(xcb_damage_query_version_reply(connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));
            damageEvent_ = damage->first_event;
        }
    }
    ~ScreenWatch() {
        disarm();
        if (symbols_) xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }

    // Ctrl+Alt+Space down (or up, in reverse); returns once the server has the events.
    void hotkey(bool down) {
        const xcb_keysym_t keys[] = {0xffe3 /* Control_L */, 0xffe9 /* Alt_L */, 0x20 /* space */};
        for (int i = 0; i < 3; ++i) fakeKey(keys[down ? i : 2 - i], down);
        sync();
    }
    void click(const QPoint& at) {
        xcb_warp_pointer(connection_, XCB_NONE, root_, 0, 0, 0, 0, int16_t(at.x()), int16_t(at.y()));
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }

    // The viewable windows of `pid` (by _NET_WM_PID) anywhere in the tree.
    // `depth` levels below the root at most (top-level windows and the
    // clients in window-manager frames are within two). With `anyState`,
    // the unmapped ones too.
    std::vector<Window> windowsOf(qint64 pid, int depth = 64, bool anyState = false) {
        std::vector<Window> found;
        std::vector<xcb_window_t> level{root_};
        for (int d = 0; d < depth && !level.empty(); ++d) {
            std::vector<xcb_query_tree_cookie_t> trees;
            for (xcb_window_t w : level) trees.push_back(xcb_query_tree(connection_, w));
            std::vector<xcb_window_t> next;
            for (auto cookie : trees) {
                auto* tree = xcb_query_tree_reply(connection_, cookie, nullptr);
                if (!tree) continue;
                const xcb_window_t* children = xcb_query_tree_children(tree);
                next.insert(next.end(), children, children + xcb_query_tree_children_length(tree));
                std::free(tree);
            }
            std::vector<xcb_get_property_cookie_t> pids;
            std::vector<xcb_get_window_attributes_cookie_t> attributes;
            for (xcb_window_t w : next) {
                pids.push_back(xcb_get_property(connection_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
                attributes.push_back(xcb_get_window_attributes(connection_, w));
            }
            for (size_t i = 0; i < next.size(); ++i) {
                auto* property = xcb_get_property_reply(connection_, pids[i], nullptr);
                auto* attribute = xcb_get_window_attributes_reply(connection_, attributes[i], nullptr);
                const bool ours = property && xcb_get_property_value_length(property) == 4 &&
                                  *static_cast<const uint32_t*>(xcb_get_property_value(property)) == uint32_t(pid);
                const bool viewable = attribute && attribute->map_state == XCB_MAP_STATE_VIEWABLE;
                std::free(property);
                std::free(attribute);
                if (ours && (viewable || anyState)) found.push_back(Window{next[i], anyState ? QRect() : areaOf(next[i])});
            }
            level = std::move(next);
        }
        return found;
    }

    // The screen as it is now (32 bits a pixel).
    QImage grab(const QRect& area) {
        auto* reply = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(area.x()), int16_t(area.y()),
                          uint16_t(area.width()), uint16_t(area.height()), ~0u),
            nullptr);
        if (!reply) return {};
        QImage image(xcb_get_image_data(reply), area.width(), area.height(), QImage::Format_RGB32);
        QImage copy = image.copy();
        std::free(reply);
        return copy;
    }
    QRect screen() {
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr);
        if (!geometry) return {};
        const QRect area(0, 0, geometry->width, geometry->height);
        std::free(geometry);
        return area;
    }

    // Starts listening for what changes on the screen: drawing anywhere on
    // it (DAMAGE on the root window) and windows being made, reparented,
    // mapped or moved. Call it before the key or click being timed, with the
    // process whose windows are watched; the waits below then look only when
    // the server reports a change, and only at that process's windows, found
    // here (or, for windows made later, from the events). A watcher that
    // polls, or walks the window tree at each look, keeps the server busy,
    // and the application being timed waits for it: twice as long to its
    // first frame, measured here with a poll every half millisecond.
    void arm(qint64 pid = 0) {
        disarm();
        if (damageEvent_) {
            damage_ = xcb_generate_id(connection_);
            xcb_damage_create(connection_, damage_, root_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        sync();
        drain();
        follow(pid);
    }
    // The process to watch, for an arm() made before it started.
    void follow(qint64 pid) {
        pid_ = pid;
        checked_.clear();
        candidates_.clear();
        if (pid <= 0) return;
        for (const Window& w : windowsOf(pid, 64, true)) {
            candidates_.push_back(w.id);
            checked_.insert(w.id);
        }
    }
    void disarm() {
        if (damage_) xcb_damage_destroy(connection_, damage_);
        damage_ = 0;
        const uint32_t none = 0;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &none);
        sync();
        drain();
    }

    // Once a viewable window of the armed process at least `minimum` big shows pixels that
    // differ from `before` (the whole screen grabbed earlier) in at least a
    // hundredth of its area: the moment the server reported the drawing that
    // made them, or < 0. Columns at a third, half and two thirds of the
    // window's width, its whole height, are compared: a slab centred in a
    // taller window, wherever it is, crosses them. With `shot`, the window's
    // area as first seen is saved there (a PNG). Needs arm() first.
    double firstPixels(const QImage& before, QSize minimum, double timeoutSeconds,
                       const QString& shot = {}) {
        xcb_window_t shown = 0;
        const double seen = waitForChange(timeoutSeconds, [&] {
            if (!shown) {
                for (const Window& w : watchedWindows())
                    if (w.area.width() >= minimum.width() && w.area.height() >= minimum.height()) shown = w.id;
                if (!shown) return false;
            }
            // Where it is now: it may be placed or sized after it was mapped.
            const QRect area = areaOf(shown).intersected(before.rect());
            if (area.isEmpty()) return false;
            qint64 differing = 0;
            qint64 compared = 0;
            for (const double at : {1.0 / 3, 0.5, 2.0 / 3}) {
                const QRect rows(area.x() + int(area.width() * at), area.y(), 4, area.height());
                const QImage now = grab(rows);
                if (now.isNull()) continue;
                for (int y = 0; y < rows.height(); ++y) {
                    const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
                    const auto* b = reinterpret_cast<const QRgb*>(before.constScanLine(rows.y() + y)) + rows.x();
                    for (int x = 0; x < rows.width(); ++x, ++compared)
                        if ((a[x] & 0xffffff) != (b[x] & 0xffffff)) ++differing;
                }
            }
            if (!compared || differing * 100 < compared) return false;
            if (!shot.isEmpty()) grab(area).save(shot);
            return true;
        });
        disarm();
        return seen;
    }

    // Once the armed process has a small viewable window (a tray icon) with
    // its mark drawn in it: its area, and in `seenAt` the moment the server
    // reported the drawing. The mark counts as drawn once a twentieth of the
    // window's pixels differ from its corner, which shows the tray behind
    // the icon (the tray may grow and repaint around the new icon first).
    // Needs arm() first.
    std::optional<QRect> trayIcon(double timeoutSeconds, double* seenAt = nullptr) {
        std::optional<QRect> icon;
        const double seen = waitForChange(timeoutSeconds, [&] {
            for (const Window& w : watchedWindows()) {
                if (w.area.width() > 64 || w.area.height() > 64 || w.area.width() <= 1 || w.area.height() <= 1) continue;
                const QImage now = grab(w.area);
                if (now.isNull()) continue;
                const QRgb corner = now.pixel(0, 0) & 0xffffff;
                qint64 differing = 0;
                for (int y = 0; y < now.height(); ++y) {
                    const auto* line = reinterpret_cast<const QRgb*>(now.constScanLine(y));
                    for (int x = 0; x < now.width(); ++x)
                        if ((line[x] & 0xffffff) != corner) ++differing;
                }
                if (differing * 20 >= qint64(now.width()) * now.height()) icon = w.area;
            }
            return icon.has_value();
        });
        disarm();
        if (seenAt) *seenAt = seen;
        return icon;
    }

private:
    void fakeKey(xcb_keysym_t symbol, bool down) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, symbol);
        if (!codes) return;
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE,
                            0, 0, 0);
        std::free(codes);
    }
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }
    void drain() {
        while (auto* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    // Calls `look` now and after each batch of changes the server reports,
    // until it returns true: the moment that batch arrived (or now, for the
    // first look), or < 0 after `timeoutSeconds`.
    double waitForChange(double timeoutSeconds, const std::function<bool()>& look) {
        const double end = monotonicNow() + timeoutSeconds;
        double at = monotonicNow();
        while (true) {
            if (look()) return at;
            bool changed = false;
            while (!changed) {
                const double left = end - monotonicNow();
                if (left <= 0) return -1;
                xcb_generic_event_t* event = xcb_poll_for_event(connection_);
                if (!event) {
                    // Without DAMAGE, a look every millisecond.
                    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
                    ::poll(&fd, 1, damageEvent_ ? std::max(1, int(left * 1000)) : 1);
                    event = xcb_poll_for_event(connection_);
                    if (!event) {
                        if (!damageEvent_) {
                            at = monotonicNow();
                            changed = true;
                        }
                        continue;
                    }
                }
                at = monotonicNow();
                // The rest of the batch already here: one look for all of it.
                std::vector<xcb_window_t> made;
                do {
                    const uint8_t type = event->response_type & 0x7f;
                    if (type == XCB_CREATE_NOTIFY) made.push_back(reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
                    if (type == XCB_REPARENT_NOTIFY) made.push_back(reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window);
                    if (type == XCB_MAP_NOTIFY) made.push_back(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
                    changed = changed || type == XCB_MAP_NOTIFY || type == XCB_CONFIGURE_NOTIFY || type == XCB_REPARENT_NOTIFY ||
                              (damageEvent_ && type == damageEvent_ + XCB_DAMAGE_NOTIFY);
                    std::free(event);
                } while ((event = xcb_poll_for_event(connection_)));
                adoptIfWatched(made);
                if (xcb_connection_has_error(connection_)) return -1;
            }
        }
    }

    // Adds those of `windows` not seen before that belong to the armed process.
    void adoptIfWatched(const std::vector<xcb_window_t>& windows) {
        std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> asked;
        for (xcb_window_t w : windows)
            if (pid_ > 0 && checked_.insert(w).second)
                asked.emplace_back(w, xcb_get_property(connection_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
        for (const auto& [w, cookie] : asked) {
            auto* property = xcb_get_property_reply(connection_, cookie, nullptr);
            if (property && xcb_get_property_value_length(property) == 4 &&
                *static_cast<const uint32_t*>(xcb_get_property_value(property)) == uint32_t(pid_))
                candidates_.push_back(w);
            std::free(property);
        }
    }

    // The armed process's windows that are viewable now, where they are.
    std::vector<Window> watchedWindows() {
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        for (xcb_window_t w : candidates_) attributes.push_back(xcb_get_window_attributes(connection_, w));
        std::vector<Window> viewable;
        for (size_t i = 0; i < candidates_.size(); ++i) {
            auto* attribute = xcb_get_window_attributes_reply(connection_, attributes[i], nullptr);
            if (attribute && attribute->map_state == XCB_MAP_STATE_VIEWABLE) viewable.push_back(Window{candidates_[i], {}});
            std::free(attribute);
        }
        for (Window& w : viewable) w.area = areaOf(w.id);
        return viewable;
    }

    QRect areaOf(xcb_window_t w) {
        auto* geometry = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, w), nullptr);
        auto* at = xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, w, root_, 0, 0), nullptr);
        QRect area;
        if (geometry && at) area = QRect(at->dst_x, at->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(at);
        return area;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_key_symbols_t* symbols_ = nullptr;
    uint8_t damageEvent_ = 0;  // first event of the DAMAGE extension, 0 without it
    xcb_damage_damage_t damage_ = 0;
    qint64 pid_ = 0;                   // the armed process
    std::vector<xcb_window_t> candidates_;  // its windows, in any state
    std::set<xcb_window_t> checked_;   // windows whose process is known
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printSpan(const QString& name, std::vector<double> values) {
    if (values.empty()) {
        std::printf("  %-60s (none)\n", qPrintable(name));
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("  %-60s median %8.2f ms  (min %.2f, max %.2f, n=%zu)\n", qPrintable(name), median(values), values.front(),
                values.back(), values.size());
}

int setting(const char* name, int fallback) {
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : fallback;
}

// The app's timing marks after `from`, the first of each name.
std::map<QString, double> marksOf(const QString& log, qsizetype from) {
    std::map<QString, double> at;
    for (const auto& [name, t] : timings(log, from))
        if (!at.count(name)) at[name] = t;
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    writeBackProgram(QUILLORY_APP_PATH);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-bench-XXXXXX"));
    const int presses = setting("QUILLORY_BENCH_PRESSES", 30);
    const int coldLaunches = setting("QUILLORY_BENCH_COLD", 10);
    const int coldSettleMs = setting("QUILLORY_BENCH_COLD_SETTLE_MS", 3000);
    ScreenWatch watch;
    const QRect screen = watch.screen();

    FixtureProcess fixture;
    if (!fixture.start()) {
        std::fprintf(stderr, "bench_e2e: the fixture service did not start\n");
        return 1;
    }
    QuilloryProcess quillory(dir.path() + QStringLiteral("/app"), fixture.baseUrl());
    quillory.markFirstRunDone();
    // Signed in once and quit: every launch measured below starts signed in,
    // with no window open, as a user's every later login does.
    if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
        std::fprintf(stderr, "bench_e2e: quillory did not start\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    if (!quillory.signInWithLink()) {
        std::fprintf(stderr, "bench_e2e: sign-in failed\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    // Quit only once the keyring holds the session: every launch below starts from it.
    if (!quillory.waitForLog(QStringLiteral("Saved session for user"), 15000)) {
        std::fprintf(stderr, "bench_e2e: the session was not stored\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    pump(1000);
    quillory.stop();

    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    TargetAppProcess target;
    if (!target.start()) {
        std::fprintf(stderr, "bench_e2e: the target application did not start\n");
        return 1;
    }
    GtkTarget gtk(QStringLiteral("bench-gtk"));
    if (!gtk.start()) {
        std::fprintf(stderr, "bench_e2e: the GTK target did not start\n");
        return 1;
    }

    std::map<QString, std::vector<double>> spans;
    auto record = [&](const QString& name, double ms) { spans[name].push_back(ms); };
    const QString frames = qEnvironmentVariable("QUILLORY_BENCH_FRAMES");  // <folder>: some first frames seen

    // CopyQ, (re)started as a user starts it: start -> its tray icon's pixels.
    std::unique_ptr<Peer> copyq;
    std::optional<QRect> copyqIcon;
    auto startCopyq = [&] {
        copyq.reset();
        copyqIcon.reset();
        pump(300);
        auto peer = std::make_unique<Peer>();
        watch.arm();
        const double started = monotonicNow();
        if (!peer->start(QStringLiteral("copyq"))) {
            watch.disarm();
            return;
        }
        watch.follow(peer->process.processId());
        double iconAt = -1;
        copyqIcon = watch.trayIcon(10, &iconAt);
        if (copyqIcon) record(QStringLiteral("copyq: start -> tray icon pixels (outside)"), (iconAt - started) * 1000);
        copyq = std::move(peer);
    };
    // CopyQ's window from a click on its tray icon, then hidden again.
    auto clickCopyq = [&] {
        if (!copyq || !copyqIcon) return;
        const qint64 pid = copyq->process.processId();
        const QImage before = watch.grab(screen);
        watch.arm(pid);
        const double sent = monotonicNow();
        watch.click(copyqIcon->center());
        const double seen = watch.firstPixels(before, QSize(100, 40), 3);
        if (seen > 0) record(QStringLiteral("copyq: click sent -> first-pixels (outside)"), (seen - sent) * 1000);
        pump(400);
        QProcess::execute(QStringLiteral("copyq"), {QStringLiteral("hide")});
        waitUntil([&] {
            for (const auto& w : watch.windowsOf(pid))
                if (w.area.width() > 64 && w.area.height() > 64) return false;
            return true;
        }, 3000);
        pump(300);
    };

    // Puts `text` in a target's field, selects up to its colon and gives it the keyboard.
    auto selectIn = [&](bool onGtk, const QString& text) {
        const int selected = int(text.indexOf(u':'));
        if (onGtk) {
            gtk.focus(QStringLiteral("entry"));
            gtk.set(QStringLiteral("entry"), text);
            gtk.select(QStringLiteral("entry"), 0, selected);
            waitUntil([&] { return activeWindowPid() == gtk.pid(); }, 3000);
        } else {
            target.setText(QStringLiteral("single"), text);
            target.focus(QStringLiteral("single"));
            target.select(QStringLiteral("single"), 0, selected);
            target.activate();
        }
    };

    // One held press timed from outside: the moment its first pixels were
    // seen (< 0 when none), and whether the panel then showed an answer read
    // over accessibility. The app's log from `from` holds its own marks.
    struct Press {
        double sent = -1;
        double seen = -1;
        bool answered = false;
        bool overAccessibility = false;
        qsizetype from = 0;
    };
    auto press = [&](const QString& shot) {
        Press p;
        const QImage before = watch.grab(screen);
        p.from = quillory.log().size();
        const int captures = quillory.count(QStringLiteral("AX capture from"));
        const int painted = quillory.count(QStringLiteral("timing result-painted"));
        watch.arm(quillory.pid());
        p.sent = monotonicNow();
        watch.hotkey(true);
        p.seen = watch.firstPixels(before, QSize(100, 40), 3, shot);
        const double rest = 0.15 - (monotonicNow() - p.sent);
        if (rest > 0) QThread::usleep(useconds_t(rest * 1e6));
        watch.hotkey(false);
        p.answered = quillory.waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1);
        p.overAccessibility = quillory.count(QStringLiteral("AX capture from")) > captures;
        return p;
    };
    // The app's own marks of a press, under `which`.
    auto recordInside = [&](const QString& which, const Press& p) {
        const std::map<QString, double> at = marksOf(quillory.log(), p.from);
        auto has = [&](const char* a) { return at.count(QString::fromLatin1(a)) > 0; };
        auto ms = [&](const char* a, const char* b) { return (at.at(QString::fromLatin1(b)) - at.at(QString::fromLatin1(a))) * 1000.0; };
        if (has("hotkey")) record(QStringLiteral("%1: key sent -> hotkey (inside)").arg(which), (at.at(QStringLiteral("hotkey")) - p.sent) * 1000);
        for (const auto& [a, b] : {std::pair{"hotkey", "captured"}, std::pair{"captured", "overlay-shown"},
                                   std::pair{"overlay-shown", "overlay-painted"}, std::pair{"overlay-painted", "first-visible"},
                                   std::pair{"hotkey", "first-visible"}, std::pair{"hotkey", "request-sent"},
                                   std::pair{"result-received", "result-painted"}})
            if (has(a) && has(b)) record(QStringLiteral("%1: %2 -> %3 (inside)").arg(which, QLatin1String(a), QLatin1String(b)), ms(a, b));
        if (has("first-visible") && p.seen > 0)
            record(QStringLiteral("%1: first-visible (inside) -> first-pixels").arg(which), (p.seen - at.at(QStringLiteral("first-visible"))) * 1000);
    };

    // Cold first presses: each launch with the field focused and selected
    // before it, so nothing is focused or pressed in between; CopyQ
    // relaunched after each.
    int coldDone = 0;
    for (int i = 0; i < coldLaunches; ++i) {
        quillory.stop();
        pump(300);
        selectIn(false, QStringLiteral("cold launch %1: tighten this prompt").arg(i));
        pump(300);
        watch.arm();
        const double launched = monotonicNow();
        if (!quillory.launch()) {
            std::fprintf(stderr, "bench_e2e: quillory did not start again\n");
            return 1;
        }
        watch.follow(quillory.pid());
        double trayAt = -1;
        if (watch.trayIcon(10, &trayAt)) record(QStringLiteral("quillory: start -> tray icon pixels (outside)"), (trayAt - launched) * 1000);
        if (!quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
            std::fprintf(stderr, "bench_e2e: quillory did not register its hotkey\n%s\n", qPrintable(quillory.log()));
            return 1;
        }
        pump(coldSettleMs);
        if (activeWindowPid() != target.pid()) std::fprintf(stderr, "bench_e2e: cold launch %d: the target lost the keyboard\n", i);
        const Press p = press(frames.isEmpty() || i ? QString() : frames + QStringLiteral("/cold.png"));
        if (!p.answered || !p.overAccessibility) {
            std::fprintf(stderr, "bench_e2e: cold launch %d: %s\n", i, p.answered ? "not read over accessibility" : "no result");
            // QUILLORY_BENCH_LOG=<file>: that launch's log beside it, as <file>.cold<i>.
            if (const QString logFile = qEnvironmentVariable("QUILLORY_BENCH_LOG"); !logFile.isEmpty()) {
                QFile out(logFile + QStringLiteral(".cold%1").arg(i));
                if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(quillory.log().toUtf8());
            }
        } else if (p.seen > 0) {
            record(QStringLiteral("first press (cold): key sent -> first-pixels (outside)"), (p.seen - p.sent) * 1000);
            recordInside(QStringLiteral("first press (cold)"), p);
            ++coldDone;
        }
        pump(150);
        pressKeys(QStringLiteral("Escape"));
        pump(300);
        startCopyq();
    }
    if (!quillory.running() && !quillory.start()) {
        std::fprintf(stderr, "bench_e2e: quillory did not start\n");
        return 1;
    }
    if (!copyq) startCopyq();

    // Later presses, the two targets in turn, each followed by CopyQ's click.
    int heldDone = 0;
    for (int i = 0; i < 2 * presses; ++i) {
        const bool onGtk = i % 2;
        const QString run = onGtk ? QStringLiteral("GTK") : QStringLiteral("Qt");
        selectIn(onGtk, QStringLiteral("%1 press %2: tighten this prompt").arg(run).arg(i / 2));
        pump(100);
        const int written = quillory.count(QStringLiteral("timing written"));
        const Press p = press(frames.isEmpty() || i > 1 ? QString() : QStringLiteral("%1/%2-held.png").arg(frames, run));
        if (!p.answered) {
            std::fprintf(stderr, "bench_e2e: %s press %d: no result\n", qPrintable(run), i / 2);
            pressKeys(QStringLiteral("Escape"));
            pump(300);
            continue;
        }
        pump(150);
        pressKeys(QStringLiteral("Return"));
        if (!quillory.waitForLog(QStringLiteral("timing written"), 10000, written + 1))
            std::fprintf(stderr, "bench_e2e: %s press %d: nothing written\n", qPrintable(run), i / 2);
        if (!p.overAccessibility) {
            std::fprintf(stderr, "bench_e2e: %s press %d: not read over accessibility\n", qPrintable(run), i / 2);
        } else if (p.seen > 0) {
            record(QStringLiteral("all held: key sent -> first-pixels (outside)"), (p.seen - p.sent) * 1000);
            record(QStringLiteral("%1, held: key sent -> first-pixels (outside)").arg(run), (p.seen - p.sent) * 1000);
            recordInside(QStringLiteral("later presses"), p);
            ++heldDone;
        }
        pump(300);
        clickCopyq();
    }
    // QUILLORY_BENCH_LOG=<file>: the app's log of the last launch, to read
    // its timing lines one by one.
    if (const QString logFile = qEnvironmentVariable("QUILLORY_BENCH_LOG"); !logFile.isEmpty()) {
        QFile out(logFile);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(quillory.log().toUtf8());
    }
    quillory.stop();
    copyq.reset();
    gtk.stop();

    std::printf("End-to-end timing from outside the app (XTest key or click -> first changed pixels on screen)\n");
    std::printf("  held presses read over accessibility: %d of %d; cold first presses: %d of %d\n", heldDone, 2 * presses,
                coldDone, coldLaunches);
    for (const auto& [name, values] : spans)
        if (name.endsWith(QStringLiteral("(outside)"))) printSpan(name, values);
    auto ratio = [&](const char* what, const QString& a, const QString& b) {
        if (spans[a].empty() || spans[b].empty()) return;
        std::printf("  %-60s %.2f\n", what, median(spans[a]) / median(spans[b]));
    };
    ratio("ratio: all held / copyq click (medians)", QStringLiteral("all held: key sent -> first-pixels (outside)"),
          QStringLiteral("copyq: click sent -> first-pixels (outside)"));
    ratio("ratio: quillory / copyq start -> tray icon pixels (medians)", QStringLiteral("quillory: start -> tray icon pixels (outside)"),
          QStringLiteral("copyq: start -> tray icon pixels (outside)"));
    const auto& cold = spans[QStringLiteral("first press (cold): key sent -> first-pixels (outside)")];
    const auto& held = spans[QStringLiteral("all held: key sent -> first-pixels (outside)")];
    if (!cold.empty() && !held.empty())
        std::printf("  %-60s %+.2f ms\n", "first press (cold) - all held (medians)", median(cold) - median(held));
    std::printf("Inside the app (its own marks; for reading the figures above)\n");
    for (const auto& [name, values] : spans)
        if (!name.endsWith(QStringLiteral("(outside)"))) printSpan(name, values);
    return 0;
}
