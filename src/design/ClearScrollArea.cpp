#include "design/ClearScrollArea.h"

#include <QScrollArea>

namespace corvane {

void makeClearScrollArea(QScrollArea* area, Qt::ScrollBarPolicy verticalBar) {
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(verticalBar);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    // The area draws no focus of its own: Tab goes straight to its content,
    // which the area scrolls into view.
    area->setFocusPolicy(Qt::NoFocus);
}

QScrollArea* clearScrollArea(Qt::ScrollBarPolicy verticalBar, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    makeClearScrollArea(area, verticalBar);
    return area;
}

void setClearContent(QScrollArea* area, QWidget* content) {
    area->setWidget(content);
    content->setAutoFillBackground(false);
}

}  // namespace corvane
