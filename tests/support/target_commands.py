"""What the GTK 3 and GTK 4 target windows (gtk_target.py, gtk4_target.py)
share: naming the keys they see, reading and selecting their entry and text
view, the commands both answer (set, select, focus, get, keys, painted), and the loop
that reads one JSON command a line on stdin and answers each with one JSON
line on stdout.

Offsets are characters (code points), as GTK counts them."""
import json
import os
import sys

from gi.repository import GLib

MODIFIER_KEYS = ("Control", "Shift", "Alt", "Super", "Meta", "ISO")


def chord(gdk, keyval, state, modifiers):
    """"ctrl+v" for a key pressed with its modifiers (pairs of mask and name,
    a name given once); None for a modifier key alone."""
    name = gdk.keyval_name(keyval) or "?"
    if name.split("_")[0] in MODIFIER_KEYS:
        return None
    held = []
    for mask, label in modifiers:
        if state & mask and label not in held:
            held.append(label)
    return "+".join(held + [gdk.keyval_name(gdk.keyval_to_lower(keyval)) or "?"])


class TargetWindow:
    """The shared half of a target: `entry`, `view`, `window` and `keys` are
    set by the toolkit's own half, which also answers `focused(name)`, runs
    and quits its main loop (`run()`, `quit()`) and handles its own commands
    in `command(op, name, cmd)`."""

    in_command = False
    # Run once the current command is answered.
    after_reply = None

    def widget(self, name):
        return self.entry if name == "entry" else self.view

    def text_of(self, name):
        if name == "entry":
            return self.entry.get_text()
        buf = self.view.get_buffer()
        return buf.get_text(buf.get_start_iter(), buf.get_end_iter(), True)

    def selection_of(self, name):
        if name == "entry":
            # GTK 3 answers (start, end) or (); GTK 4 (selected, start, end).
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

    def command(self, op, name, cmd):
        pass

    def wait_for_paint(self, seconds):
        """Draws the window once more and returns True once that frame is
        painted, False when none came within `seconds`: the window then shows
        what the commands before it asked for, as a person would see it. GTK
        draws a frame only when the compositor asks for one, and a frame
        drawn in software on a busy machine can hold the main loop (and every
        accessibility answer) for half a second."""
        clock = self.window.get_frame_clock()
        if clock is None:
            return False
        painted = []
        expired = []
        handler = clock.connect("after-paint", lambda *_: painted.append(True))
        timeout = GLib.timeout_add(int(seconds * 1000), lambda: expired.append(True) or False)
        self.window.queue_draw()
        context = GLib.MainContext.default()
        while not painted and not expired:
            context.iteration(True)
        clock.disconnect(handler)
        if not expired:
            GLib.source_remove(timeout)
        return bool(painted)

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
        elif op == "painted":
            painted = self.wait_for_paint(cmd.get("seconds", 10))
            return dict(self.handle({"cmd": "get", "widget": name}), painted=painted)
        elif op == "quit":
            self.quit()
        else:
            self.command(op, name, cmd)
        return {"text": self.text_of(name), "selection": self.selection_of(name),
                "focused": self.focused(name), "active": self.window.is_active()}


def serve(target):
    """Answers commands until stdin closes or the window quits."""
    context = GLib.MainContext.default()

    def on_input(source, _condition):
        line = source.readline()
        if not line:
            target.quit()
            return False
        try:
            cmd = json.loads(line)
            target.in_command = True
            reply = target.handle(cmd)
            target.in_command = False
            # Let the toolkit's accessibility layer catch up before the test
            # reads, and answer with the state it settled in.
            while context.pending():
                context.iteration(False)
            if "text" in reply:
                reply.update(target.handle({"cmd": "get", "widget": cmd.get("widget", "entry")}))
        except Exception as error:  # reported to the test, never fatal
            target.in_command = False
            reply = {"error": str(error)}
        sys.stdout.write(json.dumps(reply) + "\n")
        sys.stdout.flush()
        after, target.after_reply = target.after_reply, None
        if after:
            after()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_input)
    sys.stdout.write(json.dumps({"ready": True, "pid": os.getpid()}) + "\n")
    sys.stdout.flush()
    target.run()
