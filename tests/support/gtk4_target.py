#!/usr/bin/python3
"""A GTK 4 window with an entry and a text view, driven by JSON lines on stdin
like gtk_target.py (commands: set, select, focus, get, keys, painted, quit); every
command is answered with one JSON line on stdout."""
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402
from target_commands import TargetWindow, chord, serve  # noqa: E402

MODIFIERS = (
    (Gdk.ModifierType.CONTROL_MASK, "ctrl"),
    (Gdk.ModifierType.SHIFT_MASK, "shift"),
    (Gdk.ModifierType.ALT_MASK, "alt"),
    (Gdk.ModifierType.SUPER_MASK, "super"),
)


class Target(TargetWindow):
    def __init__(self, title):
        self.keys = []
        self.loop = GLib.MainLoop()
        self.window = Gtk.Window(title=title)
        self.window.set_default_size(520, 320)
        self.window.connect("close-request", lambda *_: self.loop.quit())
        box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
        self.window.set_child(box)
        self.entry = Gtk.Entry()
        box.append(self.entry)
        self.view = Gtk.TextView()
        self.view.set_vexpand(True)
        box.append(self.view)
        for widget in (self.entry, self.view):
            keys = Gtk.EventControllerKey()
            keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
            keys.connect("key-pressed", self.on_key)
            widget.add_controller(keys)
        self.window.present()

    def run(self):
        self.loop.run()

    def quit(self):
        self.loop.quit()

    def on_key(self, _controller, keyval, _keycode, state):
        key = chord(Gdk, keyval, state, MODIFIERS)
        if key is not None:
            self.keys.append(key)
        return False

    def focused(self, name):
        focus = self.window.get_focus()
        widget = self.widget(name)
        while focus is not None and focus is not widget:
            focus = focus.get_parent()
        return focus is widget


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "quillory-gtk4-target"
    serve(Target(title))


if __name__ == "__main__":
    main()
