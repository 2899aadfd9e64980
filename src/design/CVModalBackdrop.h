#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QKeyEvent;
class QVariantAnimation;

namespace corvane {

// The top layer of a screen while a modal sheet is open: it covers its parent
// with black at 0.42 and centres the sheet (the content) on it. A click on the
// dimmed area outside the content calls onDismiss; clicks on the content stay
// with the content. It fades in when shown and out on fadeOut().
//
// While shown it holds the keyboard: the focus moves into the content, Tab and
// Shift+Tab cycle inside it, Escape calls onDismiss, and no widget of the
// window below can take the focus. When it goes the focus returns to where it
// was. Of several open layers the one shown last holds the keyboard.
class CVModalBackdrop : public QWidget {
    Q_OBJECT
public:
    CVModalBackdrop(std::function<void()> onDismiss, QWidget* content, QWidget* parent);
    ~CVModalBackdrop() override;

    QWidget* content() const { return content_; }
    // Where the keyboard starts inside the content (the field a sheet is
    // written in); without one, the content's first Tab stop.
    void setFocusStart(QWidget* widget) { focusStart_ = widget; }
    static QColor dimColor() { return QColor::fromRgbF(0, 0, 0, 0.42f); }

    // Fades out, then deletes itself. It lets go of the keyboard at once.
    void fadeOut();

    // True while this layer holds the keyboard.
    bool holdsKeyboard() const;
    // The widgets Tab visits inside the content, in focus order.
    QList<QWidget*> focusChain() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void holdKeyboard();
    void releaseKeyboard();
    bool handleKey(QKeyEvent* event);
    // Focuses the focus start, else the content's first stop (or the layer
    // when it has none).
    void focusInside(Qt::FocusReason reason);
    bool inside(const QWidget* widget) const;
    void fade(qreal from, qreal to, std::function<void()> done);
    void placeContent();

    std::function<void()> onDismiss_;
    QPointer<QWidget> content_;
    QPointer<QWidget> focusStart_;
    QPointer<QWidget> returnFocus_;
    bool holding_ = false;
    bool pressedOutside_ = false;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace corvane
