#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace corvane {

// The pointing-hand cursor while the pointer is over something clickable.
// Entering pushes it onto the application's override-cursor stack, leaving pops
// once; a widget that is hidden or destroyed while hovered pops too, so pushes
// and pops stay paired.
class PointingHandCursor : public QObject {
    Q_OBJECT
public:
    // Follows enter and leave of `widget` (owned by it).
    static PointingHandCursor* install(QWidget* widget);

    explicit PointingHandCursor(QObject* parent = nullptr);
    ~PointingHandCursor() override;

    // The hover action: true pushes, false pops (each only once in a row).
    void onHover(bool inside);
    bool isPushed() const { return pushed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pushed_ = false;
};

// The plain hover action for callers that track hover themselves: inside
// pushes the pointing hand, outside pops the cursor stack.
void pointingHandCursorOnHover(bool inside);

}  // namespace corvane
