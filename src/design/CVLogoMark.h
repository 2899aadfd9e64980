#pragma once

#include <QIcon>
#include <QWidget>

namespace corvane {

// The app's logo tile ("AppLogoTile"), drawn in a `size` by `size` square.
class CVLogoMark : public QWidget {
    Q_OBJECT
public:
    explicit CVLogoMark(qreal size = 48, QWidget* parent = nullptr);

    qreal logoSize() const { return size_; }
    void setLogoSize(qreal size);
    QSize sizeHint() const override;

    static void paint(QPainter& painter, const QRectF& rect);
    // The logo tile as the icon of every window of the app (title bars,
    // task bars, window switchers), drawn at each size when it is asked for.
    static QIcon applicationIcon();
    // Makes applicationIcon() the app's window icon as its first window is
    // shown, and so before that window is mapped: until then nothing of it
    // is drawn.
    static void setApplicationIconWithFirstWindow();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

}  // namespace corvane
