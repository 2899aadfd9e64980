#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>

#include "core/Task.h"

class QWidget;

namespace corvane {

// Work bound to a widget being on screen: each time the widget is shown it
// starts the work in a task with a fresh token, and hiding or destroying the
// widget cancels that token.
class ShowTask : public QObject {
    Q_OBJECT
public:
    using Work = std::function<QCoro::Task<>(CancelToken)>;

    ShowTask(QWidget* widget, Work work);
    ~ShowTask() override;

    // How many times the work was started.
    int runs() const { return runs_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Work work_;
    CancelToken token_;
    int runs_ = 0;
};

}  // namespace corvane
