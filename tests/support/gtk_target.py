#!/usr/bin/python3
"""A GTK 3 window with an entry, a text view and labelled buttons, driven by
JSON lines on stdin; every command is answered with one JSON line on stdout.

Offsets are characters (code points), as GTK counts them.
Commands: set, select, caret, focus, get, keys, labels, nest, lock, deaf,
late, password, stall, hold, quit.
"lock" makes the entry read-only until the next key press reaches it, so
writes through accessibility are refused while typed keys still work.
"deaf" keeps the entry editable but drops every edit that neither a command
a key press (a paste included) makes, until a key reaches it: accessibility edits are answered
as done and never applied, as some browsers do.
"password" hides the entry's text (visibility off): a password field.
"late" holds back the next insertion that no command makes for 60 ms, so an
accessibility replace (a delete, then an insert) shows its deleted half
first, as a slow toolkit does.
"stall" blocks the main loop for `ms` milliseconds right after answering, as
a busy application does: accessibility calls get no answer meanwhile, and
keys wait until it is over.
"hold" blocks the main loop the same way right after answering, until the
next line arrives on stdin; that line is answered with {"released": true}
once the loop runs again. The test decides when a busy application comes
back.
"""
import json
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402
from target_commands import TargetWindow, chord, serve  # noqa: E402

MODIFIERS = (
    (Gdk.ModifierType.CONTROL_MASK, "ctrl"),
    (Gdk.ModifierType.SHIFT_MASK, "shift"),
    (Gdk.ModifierType.MOD1_MASK, "alt"),
    (Gdk.ModifierType.SUPER_MASK, "super"),
    (Gdk.ModifierType.MOD4_MASK, "super"),
)


class Target(TargetWindow):
    def __init__(self, title):
        self.keys = []
        self.deaf = False
        self.late = False
        self.late_at = 0
        self.key_seen = False
        self.in_command = False
        self.window = Gtk.Window(title=title)
        self.window.set_default_size(520, 320)
        self.window.connect("destroy", Gtk.main_quit)
        self.box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
        self.window.add(self.box)

        self.entry = Gtk.Entry()
        self.entry.get_accessible().set_name("entry-field")
        self.box.pack_start(self.entry, False, False, 0)

        self.view = Gtk.TextView()
        self.view.get_accessible().set_name("text-view")
        self.box.pack_start(self.view, True, True, 0)

        self.labels = Gtk.Box(orientation=Gtk.Orientation.HORIZONTAL, spacing=2)
        self.box.pack_start(self.labels, False, False, 0)

        for widget in (self.entry, self.view):
            widget.connect("key-press-event", self.on_key)
        self.window.show_all()
        self.window.present()

    def run(self):
        Gtk.main()

    def quit(self):
        Gtk.main_quit()

    def hold(self):
        # Whatever the line says, it ends the hold; end of input ends it too.
        sys.stdin.readline()
        sys.stdout.write(json.dumps({"released": True}) + "\n")
        sys.stdout.flush()

    def focused(self, name):
        return self.widget(name).has_focus()

    def on_edit(self, editable, *args):
        if self.deaf and not (self.in_command or self.key_seen):
            editable.stop_emission_by_name(args[-1])

    def on_late_delete(self, editable, start, end):
        self.late_at = start

    def on_late_insert(self, editable, text, length, position):
        if not self.late or self.in_command:
            return
        self.late = False
        editable.stop_emission_by_name("insert-text")
        at = self.late_at

        def apply():
            editable.insert_text(text, at)
            return False

        GLib.timeout_add(60, apply)

    def on_key(self, widget, event):
        key = chord(Gdk, event.keyval, event.get_state(), MODIFIERS)
        if key is None:
            return False
        self.key_seen = True
        if widget is self.entry and not self.entry.get_editable():
            self.entry.set_editable(True)
        self.keys.append(key)
        return False

    def command(self, op, name, cmd):
        if op == "caret":
            pos = cmd["offset"]
            if name == "entry":
                self.entry.set_position(pos)
            else:
                buf = self.view.get_buffer()
                buf.place_cursor(buf.get_iter_at_offset(pos))
        elif op == "labels":
            for child in self.labels.get_children():
                self.labels.remove(child)
            for label in cmd["labels"]:
                button = Gtk.Button(label=label)
                self.labels.pack_start(button, False, False, 0)
            self.labels.show_all()
        elif op == "nest":
            # A label `depth` boxes below the window's box.
            parent = self.box
            for _ in range(cmd["depth"]):
                child = Gtk.Box()
                parent.pack_start(child, False, False, 0)
                parent = child
            parent.pack_start(Gtk.Button(label=cmd["label"]), False, False, 0)
            self.box.show_all()
        elif op == "lock":
            self.entry.set_editable(False)
        elif op == "deaf":
            if not self.deaf:
                self.entry.connect("insert-text", self.on_edit, "insert-text")
                self.entry.connect("delete-text", self.on_edit, "delete-text")
            self.deaf = True
            self.key_seen = False
        elif op == "late":
            if not getattr(self, "late_hooked", False):
                self.entry.connect("insert-text", self.on_late_insert)
                self.entry.connect("delete-text", self.on_late_delete)
                self.late_hooked = True
            self.late = True
        elif op == "password":
            self.entry.set_visibility(False)
        elif op == "stall":
            self.after_reply = lambda: time.sleep(cmd["ms"] / 1000)
        elif op == "hold":
            self.after_reply = self.hold


def main():
    title = sys.argv[1] if len(sys.argv) > 1 else "quillory-gtk-target"
    serve(Target(title))


if __name__ == "__main__":
    main()
