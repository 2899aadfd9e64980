#pragma once

#include <QWidget>

#include <functional>

#include "capture/ImprovementResult.h"
#include "overlay/OverlayAnimation.h"

class QLabel;

namespace corvane {

// "What changed?": a disclosure row that opens the list of changes the
// service explained, each a summary and why. Texts are plain and wrap fully.
class ExplanationDisclosure : public QWidget {
    Q_OBJECT
public:
    ExplanationDisclosure(const Explanation& explanation, bool open, QWidget* parent = nullptr);

    // Opens or closes the list; `animated` turns the chevron with the
    // disclosure's spring (at once with reduced motion).
    void setOpen(bool open, bool animated = false);
    bool isOpen() const { return open_; }
    // The chevron's turn in degrees: 0 closed, 90 open.
    double chevronAngle() const;
    // The measured height of the open list (0 while closed).
    double listHeight(int width) const;
    QWidget* toggleButton() const { return toggle_; }
    QWidget* changeList() const { return list_; }
    // The keys that open and close the list from the result, which keeps
    // the keyboard (the disclosure itself takes no focus).
    static QString keys();

Q_SIGNALS:
    void toggled();

private:
    QWidget* toggle_ = nullptr;
    QWidget* list_ = nullptr;
    QString spoken_;  // the changes as a screen reader is told them
    bool open_ = false;
    OverlayAnimation chevron_;
};

}  // namespace corvane
