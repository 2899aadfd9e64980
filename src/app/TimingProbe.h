#pragma once

#include <QObject>
#include <QList>
#include <QPointer>

#include <functional>

class QWidget;

namespace corvane {

// Timestamps of one capture's milestones on the monotonic clock, written as
// "timing <name> <seconds>" lines when QUILLORY_TIMING=1 (timing runs only).
class TimingProbe : public QObject {
    Q_OBJECT
public:
    static TimingProbe& shared();
    static bool enabled();

    void mark(const QString& name);
    // Marks `name` at the next paint in `window` (the window or any widget in
    // it, including ones made after this call) once the window is exposed on
    // screen; with `when`, the first such paint at which it holds (e.g. the
    // first frame that shows something).
    void markNextPaint(QWidget* window, const QString& name, std::function<bool()> when = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TimingProbe() = default;
    struct Pending {
        QPointer<QWidget> window;
        QString name;
        std::function<bool()> when;
    };
    QList<Pending> pending_;
    bool filtering_ = false;
};

}  // namespace corvane
