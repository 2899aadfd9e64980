#pragma once

#include <QString>

class QWidget;

namespace corvane {

// Makes a top-level window show nothing of its own behind its content: a
// frameless, translucent window whose background is clear. With
// `handleEffects`, CVVisualEffect children directly inside the window are
// hidden, and a window that is itself a CVVisualEffect is switched to the
// under-window material, behind-window blending and the inactive state.
// Writes its steps to the "window" log, every line prefixed with "[tag]".
void makeWindowTransparent(QWidget* window, bool handleEffects, const QString& tag);

// Logs one line per widget of the tree under `view`, depth first, children in
// order, indented two blanks per level: class, frame, background, opacity and
// whether it is hidden. A missing view logs "contentView is nil".
void dumpViewTree(const QWidget* view, int depth, const QString& tag);

}  // namespace corvane
