#pragma once

#include <QObject>
#include <QPointer>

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
    // Marks `name` at the next paint of `widget`.
    void markNextPaint(QWidget* widget, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TimingProbe() = default;
    QPointer<QWidget> watched_;
    QString pending_;
};

}  // namespace corvane
