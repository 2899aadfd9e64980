// End-to-end timing run: quillory, the fixture service and the target
// applications (the Qt helper and a GTK 3 window) as separate processes on
// the session's X display. Prints, over 25 presses per target and way of
// pressing (tapped, or held about 0.15 s like a person), the median times from
// the hotkey to the panel's first paint, to its first visible frame (from the
// app's own marks and, from outside, the first changed pixels a second X
// connection sees) and to the request, from the answer's arrival to its paint
// (cache misses and hits apart), the first press after start against later
// ones, and memory once a field is focused in another application (before
// any press) and after 10 and 100 presses. Next to them, CopyQ's window timed
// the same way from a click on its tray icon, start -> tray icon for both,
// and the idle memory (signed in at launch, no window) of quillory and of two
// other tray applications, each started alone.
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

    // Once the armed process has a small viewable window (a tray icon): its area, and in
    // `seenAt` the moment the server reported it. Needs arm() first.
    std::optional<QRect> trayIcon(double timeoutSeconds, double* seenAt = nullptr) {
        std::optional<QRect> icon;
        const double seen = waitForChange(timeoutSeconds, [&] {
            for (const Window& w : watchedWindows())
                if (w.area.width() <= 64 && w.area.height() <= 64 && w.area.width() > 1 && w.area.height() > 1) icon = w.area;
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

void printSpan(const QString& name, std::vector<double> values) {
    if (values.empty()) {
        std::printf("  %-52s (none)\n", qPrintable(name));
        return;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("  %-52s median %8.2f ms  (min %.2f, max %.2f, n=%zu)\n", qPrintable(name), median, values.front(),
                values.back(), n);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    writeBackProgram(QUILLORY_APP_PATH);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quillory-bench-XXXXXX"));
    const int presses = qEnvironmentVariableIsSet("QUILLORY_BENCH_PRESSES") ? qEnvironmentVariableIntValue("QUILLORY_BENCH_PRESSES") : 25;
    ScreenWatch watch;
    const QRect screen = watch.screen();

    FixtureProcess fixture;
    if (!fixture.start()) {
        std::fprintf(stderr, "bench_e2e: the fixture service did not start\n");
        return 1;
    }
    QuilloryProcess quillory(dir.path() + QStringLiteral("/app"), fixture.baseUrl());
    quillory.markFirstRunDone();
    // Signed in once and quit: the launch measured below starts signed in,
    // with no window open, as a user's every later login does.
    if (!quillory.start() || !quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
        std::fprintf(stderr, "bench_e2e: quillory did not start\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    if (!quillory.signInWithLink()) {
        std::fprintf(stderr, "bench_e2e: sign-in failed\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    pump(1000);
    quillory.stop();

    std::map<QString, std::vector<double>> spans;
    watch.arm();
    const double launched = monotonicNow();
    if (!quillory.launch()) {
        std::fprintf(stderr, "bench_e2e: quillory did not start again\n");
        return 1;
    }
    double trayAt = -1;
    watch.follow(quillory.pid());
    if (watch.trayIcon(10, &trayAt)) spans[QStringLiteral("quillory: start -> tray icon")].push_back((trayAt - launched) * 1000);
    if (!quillory.waitForLog(QStringLiteral("Registered hotkey"))) {
        std::fprintf(stderr, "bench_e2e: quillory did not register its hotkey\n%s\n", qPrintable(quillory.log()));
        return 1;
    }
    pump(4000);
    const Memory ours = memoryOf(quillory.pid());
    int openWindows = 0;
    for (const auto& w : watch.windowsOf(quillory.pid()))
        if (w.area.width() > 64 || w.area.height() > 64) ++openWindows;

    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    auto targetProcess = std::make_unique<TargetAppProcess>();
    TargetAppProcess& target = *targetProcess;
    if (!target.start()) {
        std::fprintf(stderr, "bench_e2e: the target application did not start\n");
        return 1;
    }
    GtkTarget gtk(QStringLiteral("bench-gtk"));
    if (!gtk.start()) {
        std::fprintf(stderr, "bench_e2e: the GTK target did not start\n");
        return 1;
    }
    // With a field focused in another application, before any press: what
    // the app readies for its first press is in by now.
    gtk.focus(QStringLiteral("entry"));
    pump(1500);
    const Memory focusedElsewhere = memoryOf(quillory.pid());
    std::map<QString, int> completed;
    Memory after10;
    Memory after100;
    int cycles = 0;
    bool first = true;
    for (const bool onGtk : {false, true}) {
        for (const bool held : {false, true}) {
            const QString way = held ? QStringLiteral("held") : QStringLiteral("tap");
            const QString run = QStringLiteral("%1, %2").arg(onGtk ? QStringLiteral("GTK") : QStringLiteral("Qt"), way);
            QString previous;
            for (int i = 0; i < presses; ++i) {
                // Every other press selects the text of the one before: its
                // answer comes from the cache. The others are new to it.
                const QString text = (i % 2 && !previous.isEmpty())
                                         ? previous
                                         : QStringLiteral("%1 press %2: tighten this prompt").arg(run).arg(i);
                previous = text;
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
                pump(100);
                const QImage before = watch.grab(screen);
                const qsizetype from = quillory.log().size();
                const int written = quillory.count(QStringLiteral("timing written"));
                const int captures = quillory.count(QStringLiteral("AX capture from"));
                const int painted = quillory.count(QStringLiteral("timing result-painted"));
                // A tap lets go at once; a held press after about 0.15 s.
                watch.arm(quillory.pid());
                const double sent = monotonicNow();
                watch.hotkey(true);
                if (!held) watch.hotkey(false);
                // QUILLORY_BENCH_FRAMES=<folder>: the first frame seen of each run's first press.
                const QString frames = qEnvironmentVariable("QUILLORY_BENCH_FRAMES");
                const QString shot = frames.isEmpty() || i ? QString()
                                                           : QStringLiteral("%1/%2.png").arg(frames, QString(run).replace(QStringLiteral(", "), QStringLiteral("-")));
                const double seen = watch.firstPixels(before, QSize(100, 40), 3, shot);
                if (held) {
                    const double rest = 0.15 - (monotonicNow() - sent);
                    if (rest > 0) QThread::usleep(useconds_t(rest * 1e6));
                    watch.hotkey(false);
                }
                if (!quillory.waitForLog(QStringLiteral("timing result-painted"), 10000, painted + 1)) {
                    std::fprintf(stderr, "bench_e2e: %s press %d: no result\n", qPrintable(run), i);
                    pressKeys(QStringLiteral("Escape"));
                    pump(300);
                    continue;
                }
                pump(150);
                pressKeys(QStringLiteral("Return"));
                if (!quillory.waitForLog(QStringLiteral("timing written"), 10000, written + 1)) {
                    std::fprintf(stderr, "bench_e2e: %s press %d: nothing written\n", qPrintable(run), i);
                    continue;
                }
                ++cycles;
                if (cycles == 10) after10 = memoryOf(quillory.pid());
                if (cycles == 100) after100 = memoryOf(quillory.pid());
                // Only presses read over accessibility count for this road.
                if (quillory.count(QStringLiteral("AX capture from")) == captures) {
                    std::fprintf(stderr, "bench_e2e: %s press %d: not read over accessibility\n", qPrintable(run), i);
                    first = false;
                    continue;
                }
                const QString log = quillory.log();
                const bool hit = log.indexOf(QStringLiteral("cached=1"), from) >= 0;
                std::map<QString, double> at;
                for (const auto& [name, t] : timings(log, from))
                    if (!at.count(name)) at[name] = t;
                auto has = [&](const char* a) { return at.count(QString::fromLatin1(a)) > 0; };
                auto ms = [&](const char* a, const char* b) { return (at[QString::fromLatin1(b)] - at[QString::fromLatin1(a)]) * 1000.0; };
                auto span = [&](const char* a, const char* b, const QString& suffix = {}) {
                    if (!has(a) || !has(b)) return;
                    const QString name = QStringLiteral("%1 -> %2%3").arg(QLatin1String(a), QLatin1String(b), suffix);
                    spans[QStringLiteral("%1: %2").arg(run, name)].push_back(ms(a, b));
                    spans[QStringLiteral("all %1: %2").arg(way, name)].push_back(ms(a, b));
                };
                span("hotkey", "captured");
                span("hotkey", "overlay-painted");
                span("hotkey", "first-visible");
                span("hotkey", "request-sent");
                span("result-received", "result-painted", hit ? QStringLiteral(" (hit)") : QStringLiteral(" (miss)"));
                span("hotkey", "result-painted", hit ? QStringLiteral(" (hit)") : QStringLiteral(" (miss)"));
                span("hotkey", "written");
                if (seen > 0 && has("hotkey")) {
                    spans[QStringLiteral("%1: hotkey -> first-pixels (outside)").arg(run)].push_back((seen - at[QStringLiteral("hotkey")]) * 1000);
                    spans[QStringLiteral("all %1: hotkey -> first-pixels (outside)").arg(way)].push_back((seen - at[QStringLiteral("hotkey")]) * 1000);
                    spans[QStringLiteral("all %1: key sent -> first-pixels (outside)").arg(way)].push_back((seen - sent) * 1000);
                }
                if (has("hotkey") && has("first-visible") && has("result-painted")) {
                    const QString which = first ? QStringLiteral("first press") : QStringLiteral("later presses");
                    if (has("captured")) spans[QStringLiteral("%1: hotkey -> captured").arg(which)].push_back(ms("hotkey", "captured"));
                    spans[QStringLiteral("%1: captured -> first-visible").arg(which)].push_back(ms("captured", "first-visible"));
                    for (const auto& [a, b] : {std::pair{"captured", "overlay-shown"}, std::pair{"overlay-shown", "overlay-painted"},
                                               std::pair{"overlay-painted", "first-visible"}})
                        if (has(a) && has(b)) spans[QStringLiteral("%1: %2 -> %3").arg(which, QLatin1String(a), QLatin1String(b))].push_back(ms(a, b));
                    spans[QStringLiteral("%1: hotkey -> first-visible").arg(which)].push_back(ms("hotkey", "first-visible"));
                    spans[QStringLiteral("%1: hotkey -> result-painted").arg(which)].push_back(ms("hotkey", "result-painted"));
                    // Where the rest of the way to the answer goes; a later
                    // press's answer may come from the cache, the first's never.
                    const QString road = hit ? QStringLiteral(" (hit)") : QStringLiteral(" (miss)");
                    if (has("request-sent")) {
                        spans[QStringLiteral("%1: first-visible -> request-sent").arg(which)].push_back(ms("first-visible", "request-sent"));
                        if (has("result-received"))
                            spans[QStringLiteral("%1: request-sent -> result-received%2").arg(which, road)].push_back(ms("request-sent", "result-received"));
                    }
                    if (has("result-received"))
                        spans[QStringLiteral("%1: result-received -> result-painted").arg(which)].push_back(ms("result-received", "result-painted"));
                    spans[QStringLiteral("%1: hotkey -> result-painted%2").arg(which, road)].push_back(ms("hotkey", "result-painted"));
                }
                first = false;
                ++completed[run];
                pump(300);
            }
        }
    }
    // QUILLORY_BENCH_LOG=<file>: the app's log of the timed launch, to read
    // its timing lines one by one.
    if (const QString logFile = qEnvironmentVariable("QUILLORY_BENCH_LOG"); !logFile.isEmpty()) {
        QFile out(logFile);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(quillory.log().toUtf8());
    }
    quillory.stop();
    // The peers below are measured with nothing else of ours running.
    targetProcess.reset();
    gtk.stop();
    pump(500);

    // CopyQ alone: start -> tray icon, idle memory, and its window's first
    // pixels after a click on its tray icon, timed from outside as above.
    Memory copyq;
    {
        Peer peer;
        watch.arm();
        const double started = monotonicNow();
        if (peer.start(QStringLiteral("copyq"))) {
            double iconAt = -1;
            watch.follow(peer.process.processId());
            const auto icon = watch.trayIcon(10, &iconAt);
            if (icon) spans[QStringLiteral("copyq: start -> tray icon")].push_back((iconAt - started) * 1000);
            pump(4000);
            copyq = memoryOf(peer.process.processId());
            for (int i = 0; icon && i < 10; ++i) {
                const QImage before = watch.grab(screen);
                watch.arm(peer.process.processId());
                const double sent = monotonicNow();
                watch.click(icon->center());
                const double seen = watch.firstPixels(before, QSize(100, 40), 3);
                if (seen > 0) spans[QStringLiteral("copyq: click sent -> first-pixels (outside)")].push_back((seen - sent) * 1000);
                pump(400);
                QProcess::execute(QStringLiteral("copyq"), {QStringLiteral("hide")});
                waitUntil([&] {
                    for (const auto& w : watch.windowsOf(peer.process.processId()))
                        if (w.area.width() > 64 && w.area.height() > 64) return false;
                    return true;
                }, 3000);
                pump(700);
            }
        }
    }
    Memory flameshot;
    {
        Peer peer;
        if (peer.start(QStringLiteral("flameshot"))) {
            pump(4000);
            flameshot = memoryOf(peer.process.processId());
        }
    }

    std::printf("End-to-end timing, accessibility road (presses read over accessibility, of %d per run)\n", presses);
    for (const auto& [run, n] : completed) std::printf("  %-52s %d\n", qPrintable(run), n);
    for (const auto& [name, values] : spans) printSpan(name, values);
    std::printf("Idle memory, signed in at launch%s (smaps_rollup; each started alone)\n",
                openWindows ? " (a window was open!)" : ", no window");
    printMemory("quillory", ours);
    printMemory("copyq", copyq);
    printMemory("flameshot", flameshot);
    std::printf("Memory of quillory over use\n");
    printMemory("focused-elsewhere", focusedElsewhere);
    printMemory("after-10", after10);
    printMemory("after-100", after100);
    return 0;
}
