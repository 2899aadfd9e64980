#pragma once

#include <QObject>
#include <QPointer>

#include "core/Scheduler.h"

class QWidget;

namespace corvane {

class FloatingWindowTraits;
class TipPillView;

// Owns the small click-through panel of the tip pill: shows a symbol and a
// message at the bottom centre of the pointer's screen, 80 points up, without
// taking the keyboard, and hides it 2.5 s after the latest call.
class TipWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr double showSeconds = 2.5;

    explicit TipWindowController(QObject* parent = nullptr);
    ~TipWindowController() override;

    void showTip(const QString& icon, const QString& message);
    void dismiss();

    QWidget* panel() const { return panel_; }
    TipPillView* pill() const;
    bool isShown() const;

private:
    QWidget* panel_;
    FloatingWindowTraits* traits_ = nullptr;
    QPointer<TipPillView> pill_;
    Scheduler::TimerId dismissTask_ = 0;
};

}  // namespace corvane
