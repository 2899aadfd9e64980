#include "app/TimingProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <ctime>

#include "core/Log.h"

namespace corvane {

TimingProbe& TimingProbe::shared() {
    static auto* probe = new TimingProbe;
    return *probe;
}

bool TimingProbe::enabled() {
    static const bool on = qEnvironmentVariable("QUILLORY_TIMING") == QLatin1String("1");
    return on;
}

void TimingProbe::mark(const QString& name) {
    if (!enabled()) return;
    static const Log log("timing");
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    log.info(QStringLiteral("timing %1 %2").arg(name).arg(double(ts.tv_sec) + double(ts.tv_nsec) / 1e9, 0, 'f', 6));
}

void TimingProbe::markNextPaint(QWidget* window, const QString& name, std::function<bool()> when) {
    if (!enabled() || !window) return;
    pending_.append(Pending{window, name, std::move(when)});
    if (!filtering_) {
        QCoreApplication::instance()->installEventFilter(this);
        filtering_ = true;
    }
}

bool TimingProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || pending_.isEmpty()) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    QWidget* window = widget->window();
    // A paint before the window is mapped and exposed never reaches the
    // screen (a fast answer can repaint the panel while the window manager
    // is still taking it in): only a later one counts.
    if (!window->windowHandle() || !window->windowHandle()->isExposed()) return false;
    // Several marks may wait for the same frame (a fast answer arrives
    // before the panel's first paint): that frame ends all of them.
    for (qsizetype i = 0; i < pending_.size();) {
        if (!pending_[i].window) {
            pending_.removeAt(i);
        } else if (pending_[i].window == window && (!pending_[i].when || pending_[i].when())) {
            mark(pending_[i].name);
            pending_.removeAt(i);
        } else {
            ++i;
        }
    }
    return false;
}

}  // namespace corvane
