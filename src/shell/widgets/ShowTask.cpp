/*
 * Filters a widget's events to start the work on show and cancel its token on hide; the object is
 * the widget's child and goes with it.
 */
#include "shell/widgets/ShowTask.h"

#include <QEvent>
#include <QWidget>

namespace corvane {

ShowTask::ShowTask(QWidget* widget, Work work) : QObject(widget), work_(std::move(work)) {
    widget->installEventFilter(this);
}

ShowTask::~ShowTask() { token_.cancel(); }

bool ShowTask::eventFilter(QObject* watched, QEvent* event) {
    // Spontaneous events come from the window system, as when a window is minimised or restored,
    // and leave the work as it is.
    if (watched == parent() && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            token_.cancel();
            token_ = CancelToken();
            ++runs_;
            // The task keeps its own copy, since the next show replaces token_.
            const CancelToken token = token_;
            startTask(this, [work = work_, token]() -> QCoro::Task<> {
                if (token.isCancelled()) co_return;
                co_await work(token);
            });
        } else if (event->type() == QEvent::Hide) {
            token_.cancel();
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
