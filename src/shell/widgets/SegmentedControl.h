#pragma once

#include <QStringList>
#include <QWidget>

namespace corvane {

// A row of segments of which one is selected, drawn as the desktop's
// segmented picker: a rounded track with the selected segment raised.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QStringList segments, QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    // Selects without emitting activated().
    void setCurrentIndex(int index);
    QStringList segments() const { return segments_; }
    // Selects segment `index` as a click would.
    void activate(int index);

    QSize sizeHint() const override;
    // Where segment `index` is drawn.
    QRectF segmentRect(int index) const;

Q_SIGNALS:
    // The user chose segment `index`.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList segments_;
    int current_ = 0;
};

}  // namespace corvane
