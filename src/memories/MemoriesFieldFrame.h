#pragma once

#include <QColor>
#include <QWidget>

#include "design/Theme.h"

namespace corvane {

// The rounded field look of the memories screens (search field, menu chips,
// instruction editor): a fill and a 1-point border inside the edge, each with
// a dark and a light colour. Put the content into a layout on it.
class MemoriesFieldFrame : public QWidget {
    Q_OBJECT
public:
    struct Look {
        qreal radius = 12;
        QColor fillDark;
        QColor fillLight;
        QColor borderDark;
        QColor borderLight;
    };

    explicit MemoriesFieldFrame(Look look, QWidget* parent = nullptr);

    static Look searchField();
    static Look menuChip();
    static Look editorBox();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};

}  // namespace corvane
