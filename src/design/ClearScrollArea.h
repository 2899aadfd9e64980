#pragma once

#include <Qt>

class QScrollArea;
class QWidget;

namespace corvane {

// The scroll views of pages, sheets and popups: frameless, scrolling only
// up and down, with nothing of their own painted so that the window or panel
// behind them shows through.
void makeClearScrollArea(QScrollArea* area, Qt::ScrollBarPolicy verticalBar);
QScrollArea* clearScrollArea(Qt::ScrollBarPolicy verticalBar, QWidget* parent = nullptr);
// Puts `content` into `area`; setWidget turns the content's own fill on, and
// this turns it off again.
void setClearContent(QScrollArea* area, QWidget* content);

}  // namespace corvane
