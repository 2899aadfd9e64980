#pragma once

#include "app/CaptureCoordinator.h"

namespace corvane {

class OverlayWindowController;
class TipWindowController;

// The capture coordinator's environment made of the real desktop pieces: the
// X11 workspace, clipboard and synthetic keys, the accessibility reader and
// writer, the overlay and tip windows, the main window and the session.
CaptureCoordinator::Environment makeCaptureEnvironment(OverlayWindowController& overlay, TipWindowController& tip);

}  // namespace corvane
