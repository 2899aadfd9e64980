#pragma once

#include <QAbstractButton>

class QMenu;

namespace corvane {

// The label of the memories page's menus: a title and a small chevron on a
// rounded field; a click opens `menu` under it.
class MemoriesMenuChip : public QAbstractButton {
    Q_OBJECT
public:
    MemoriesMenuChip(const QString& title, QMenu* menu, QWidget* parent = nullptr);

    QMenu* menu() const { return menu_; }
    void setTitle(const QString& title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QMenu* menu_;
};

}  // namespace corvane
