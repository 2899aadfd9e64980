#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace corvane {

// The top layer of a screen while a modal sheet is open: it covers its parent
// with black at 0.42 and centres the sheet (the content) on it. A click on the
// dimmed area outside the content calls onDismiss; clicks on the content stay
// with the content. It fades in when shown and out on fadeOut().
class CVModalBackdrop : public QWidget {
    Q_OBJECT
public:
    CVModalBackdrop(std::function<void()> onDismiss, QWidget* content, QWidget* parent);

    QWidget* content() const { return content_; }
    static QColor dimColor() { return QColor::fromRgbF(0, 0, 0, 0.42f); }

    // Fades out, then deletes itself.
    void fadeOut();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fade(qreal from, qreal to, std::function<void()> done);
    void placeContent();

    std::function<void()> onDismiss_;
    QPointer<QWidget> content_;
    bool pressedOutside_ = false;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace corvane
