#include "app/TimingProbe.h"

#include <QEvent>
#include <QWidget>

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

void TimingProbe::markNextPaint(QWidget* widget, const QString& name) {
    if (!enabled() || !widget) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = widget;
    pending_ = name;
    // Paints of the children count too: the panel's content paints first.
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool TimingProbe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && !pending_.isEmpty()) {
        mark(pending_);
        pending_.clear();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
