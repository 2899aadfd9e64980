// quillory-capture: what the desktop's own shortcut runs on a Wayland session
// (a GNOME custom keybinding, a sway `bindsym --no-repeat ... exec` line).
// It starts in a few milliseconds, where the whole app would take a quarter
// of a second, and only hands a capture to the running Quillory.
//
// Built next to the app (build/src/app/quillory-capture) and installed with it.
// It takes no arguments, connects to the running instance's socket (the one a
// second launch of quillory uses), sends the line "capture\n" and waits for the
// instance's "ok". The instance decides what the press does: one that comes
// while a capture is under way, or as a repeat of a held key, starts nothing.
//
// Exit codes: 0 the running instance took the capture; 1 no instance took it
// (Quillory is not running, or does not answer); 2 arguments were given.

#include <QCoreApplication>

#include <cstdio>

#include "app/SingleInstance.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: quillory-capture\n"
                             "Hands a capture of the selected text to the running Quillory.\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    corvane::SingleInstance::Message capture;
    capture.kind = corvane::SingleInstance::Message::Kind::capture;
    if (corvane::SingleInstance::forward(capture)) return 0;
    std::fprintf(stderr, "quillory-capture: Quillory is not running or does not answer\n");
    return 1;
}
