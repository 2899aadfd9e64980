#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace corvane::test {

// Counts the times a widget is shown: a scroll bar that flashes on for a
// single frame is shown once, even if no picture ever catches it.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++count;
        return false;
    }
};

}  // namespace corvane::test
