#pragma once

#include <QWidget>

namespace corvane {

class SymbolView;

// The step icon of the first-run window: a symbol (24, medium, accent) on a
// 58 by 58 rounded square of the accent colour at 12 %.
class IconTile : public QWidget {
    Q_OBJECT
public:
    explicit IconTile(const QString& symbolName, QWidget* parent = nullptr);
    QString symbolName() const;
    QSize sizeHint() const override { return {58, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolView* symbol_;
};

}  // namespace corvane
