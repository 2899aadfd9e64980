#!/usr/bin/python3
"""A GTK 4 window with an entry and a text view, driven by JSON lines on stdin
like gtk_target.py (commands: set, select, focus, get, keys, quit); every
command is answered with one JSON line on stdout."""
import json
import os
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

MODIFIERS = (
    (Gdk.ModifierType.CONTROL_MASK, "ctrl"),
    (Gdk.ModifierType.SHIFT_MASK, "shift"),
    (Gdk.ModifierType.ALT_MASK, "alt"),
    (Gdk.ModifierType.SUPER_MASK, "super"),
)


class Target:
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

    def widget(self, name):
        return self.entry if name == "entry" else self.view

    def on_key(self, _controller, keyval, _keycode, state):
        name = Gdk.keyval_name(keyval) or "?"
        if name.split("_")[0] in ("Control", "Shift", "Alt", "Super", "Meta", "ISO"):
            return False
        mods = [label for mask, label in MODIFIERS if state & mask]
        self.keys.append("+".join(mods + [Gdk.keyval_name(Gdk.keyval_to_lower(keyval)) or "?"]))
        return False

    def text_of(self, name):
        if name == "entry":
            return self.entry.get_text()
        buf = self.view.get_buffer()
        return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True)

    def selection_of(self, name):
        if name == "entry":
            bounds = [value for value in self.entry.get_selection_bounds() if not isinstance(value, bool)]
            if len(bounds) == 2 and bounds[0] != bounds[1]:
                return [min(bounds), max(bounds)]
            pos = self.entry.get_position()
            return [pos, pos]
        buf = self.view.get_buffer()
        bounds = buf.get_selection_bounds()
        if bounds:
            return [bounds[0].get_offset(), bounds[1].get_offset()]
        pos = buf.get_iter_at_mark(buf.get_insert()).get_offset()
        return [pos, pos]

    def focused(self, name):
        focus = self.window.get_focus()
        widget = self.widget(name)
        while focus is not None and focus is not widget:
            focus = focus.get_parent()
        return focus is widget

    def handle(self, cmd):
        op = cmd.get("cmd")
        name = cmd.get("widget", "entry")
        if op == "set":
            if name == "entry":
                self.entry.set_text(cmd["text"])
            else:
                self.view.get_buffer().set_text(cmd["text"])
        elif op == "select":
            start, end = cmd["start"], cmd["end"]
            if name == "entry":
                self.entry.select_region(start, end)
            else:
                buf = self.view.get_buffer()
                buf.select_range(buf.get_iter_at_offset(start), buf.get_iter_at_offset(end))
        elif op == "focus":
            self.window.present()
            self.widget(name).grab_focus()
        elif op == "keys":
            keys, self.keys = self.keys, []
            return {"keys": keys}
        elif op == "quit":
            self.loop.quit()
        return {"text": self.text_of(name), "selection": self.selection_of(name),
                "focused": self.focused(name), "active": self.window.is_active()}


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "quillory-gtk4-target"
    target = Target(title)
    context = GLib.MainContext.default()

    def on_input(source, _condition):
        line = source.readline()
        if not line:
            target.loop.quit()
            return False
        try:
            reply = target.handle(json.loads(line))
            while context.pending():
                context.iteration(False)
        except Exception as error:  # reported to the test, never fatal
            reply = {"error": str(error)}
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    sys.stdout.write(json.dumps({"ready": True, "pid": os.getpid()}) + "\n")
    sys.stdout.flush()
    target.loop.run()


if __name__ == "__main__":
    main()
