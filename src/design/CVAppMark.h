#pragma once

#include <QWidget>

namespace corvane {

// A square monogram tile: `mark` ("Im", "Rf") centred on a faint rounded square
// of side `size` (corner radius 0.3 x size).
class CVAppMark : public QWidget {
    Q_OBJECT
public:
    CVAppMark(const QString& mark, qreal size, QWidget* parent = nullptr);

    QString mark() const { return mark_; }
    void setMark(const QString& mark);
    qreal tileSize() const { return size_; }
    static qreal cornerRadius(qreal size) { return 0.3 * size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString mark_;
    qreal size_;
};

}  // namespace corvane
