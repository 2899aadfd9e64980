// Hotkey press to handler, in process: an XTest press of a registered
// combination until its handler runs on the GUI thread. Needs an X display
// (run it inside scripts/test.sh's session or under xvfb-run with a window
// manager). Prints the median and the 95th percentile in microseconds.
#include <QApplication>
#include <QEventLoop>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "capture/HotkeyService.h"
#include "platform/SyntheticKeys.h"

using namespace corvane;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        std::fprintf(stderr, "bench_hotkey needs an X display\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);

    const int rounds = argc > 1 ? std::atoi(argv[1]) : 300;
    HotkeyService service;
    Clock::time_point pressed;
    std::vector<double> micros;
    QEventLoop loop;
    auto registered = service.registerHotkey(38, 0x1800, [&] {  // Ctrl+Alt+J
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - pressed).count());
        loop.quit();
    });
    if (!registered) {
        std::fprintf(stderr, "could not register: %s\n", qPrintable(registered.error().description()));
        return 1;
    }
    for (int i = 0; i < rounds + 10; ++i) {
        pressed = Clock::now();
        platform::SyntheticKeys::sendChord({XK_Control_L, XK_Alt_L}, XK_j);
        loop.exec();
    }
    micros.erase(micros.begin(), micros.begin() + 10);  // warm-up
    std::sort(micros.begin(), micros.end());
    const double median = micros[micros.size() / 2];
    const double p95 = micros[std::min(micros.size() - 1, std::size_t(micros.size() * 0.95))];
    std::printf("hotkey press (XTest) to handler, %zu presses: median %.0f us, p95 %.0f us\n", micros.size(), median,
                p95);
    return 0;
}
