#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace corvane {

// A popover inside the window: a rounded bubble whose arrow points up at
// its anchor, opening below it. A click anywhere outside the bubble and its
// anchor, or Esc, closes it and reports dismissed() (the anchor's own click
// is left to the anchor, which toggles the popover).
class ShellPopover : public QWidget {
    Q_OBJECT
public:
    ShellPopover(int width, QWidget* anchor, QWidget* parent);
    ~ShellPopover() override;

    QVBoxLayout* contentLayout() const { return content_; }

    // Places the bubble below the anchor, kept inside the parent, and shows it.
    void open();
    void close();
    // Follows the anchor after the parent changed size.
    void reposition();

Q_SIGNALS:
    // Closed by a click outside or by Esc.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    void paintEvent(QPaintEvent* event) override;

private:
    // True when `watched` (a widget or a native window) belongs to the
    // top-level window that holds this popover.
    bool inOwnWindow(QObject* watched) const;
    void place();
    QPainterPath bubble() const;

    QPointer<QWidget> anchor_;
    QVBoxLayout* content_;
    qreal arrowX_ = 0;
};

}  // namespace corvane
