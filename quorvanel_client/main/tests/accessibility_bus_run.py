#!/usr/bin/python3
"""The real program driven over the desktop accessibility bus (AT-SPI), as a screen reader would.

Run it signed in through the project's test server:

    bash scripts/with-test-server.sh --signed-in python3 \
        quorvanel_client/main/tests/accessibility_bus_run.py build/stage/quorvanel_client [SCREENSHOT_FOLDER]

For Turkish and English and for windows of 1400 x 800 and 850 x 700 it starts the program on a
private X server and a private session bus with the accessibility bus, finds each dialog (account,
company models, notes panel, note editor, open model) among the program's windows on that bus by
role and name, presses its controls through their actions, reads its labels and saves a picture of
the screen. Exits with 1 and says what was missing when a window or a control cannot be found.
"""
import json
import os
import subprocess
import sys
import tempfile
import time

import dbus

TEXTS = {
    "account": ("Hesap (", "Account ("),
    "account-title": ("Hesap", "Account"),
    "sign-out": ("Çıkış yap", "Sign out"),
    "language": ("Dil", "Language"),
    "close": ("Kapat", "Close"),
    "cancel": ("Vazgeç", "Cancel"),
    "firm-open": ("Firmanın modelleri: indir, yayınla", "Company models: download, publish"),
    "firm-title": ("Firmanın modelleri", "Company models"),
    "refresh": ("Yenile", "Refresh"),
    "notes": ("Notlar", "Notes"),
    "add-note": ("Genel not ekle", "Add general note"),
    "editor-title": ("Not ekle", "Add note"),
    "open": ("Model aç", "Open model"),
}


class Failure(Exception):
    pass


def text(key, english):
    return TEXTS[key][1 if english else 0]


def wait_for(what, probe, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = probe()
        except dbus.DBusException:
            found = None
        if found:
            return found
        time.sleep(0.3)
    raise Failure("not found on the accessibility bus: " + what)


class Bus:
    """The accessibility bus of the private session and the program's node on it."""

    def __init__(self):
        session = dbus.SessionBus()
        address = session.get_object("org.a11y.Bus", "/org/a11y/bus").GetAddress(dbus_interface="org.a11y.Bus")
        self.bus = dbus.bus.BusConnection(address)
        self.app = None

    def node(self, name, path):
        return (str(name), str(path))

    def obj(self, node):
        return self.bus.get_object(node[0], node[1], introspect=False)

    def name(self, node):
        return str(self.obj(node).Get("org.a11y.atspi.Accessible", "Name",
                                      dbus_interface="org.freedesktop.DBus.Properties"))

    def role(self, node):
        return str(self.obj(node).GetRoleName(dbus_interface="org.a11y.atspi.Accessible"))

    def children(self, node):
        return [self.node(n, p) for (n, p) in self.obj(node).GetChildren(dbus_interface="org.a11y.atspi.Accessible")]

    def showing(self, node):
        # The state set's "showing" bit (24) of the first word.
        states = self.obj(node).GetState(dbus_interface="org.a11y.atspi.Accessible")
        return bool(int(states[0]) & (1 << 24))

    def application(self):
        if self.app:
            return self.app
        # The program's root object, on its own connection to the bus.
        for name in self.bus.list_names():
            if not str(name).startswith(":"):
                continue
            node = self.node(name, "/org/a11y/atspi/accessible/root")
            try:
                role = str(self.obj(node).GetRoleName(dbus_interface="org.a11y.atspi.Accessible", timeout=3))
                if role == "application" and self.name(node) == "Quenmoor":
                    self.app = node
                    return node
            except dbus.DBusException as error:
                self.tried = str(name) + ": " + str(error)[:100]
                continue
        return None

    def windows(self):
        app = self.application()
        return self.children(app) if app else []

    def window(self, name):
        for child in self.windows():
            if self.name(child) == name and self.showing(child):
                return child
        return None

    def find(self, root, role, accept, depth=0):
        if depth > 40:
            return None
        if self.role(root) == role and accept(self.name(root)) and self.showing(root):
            return root
        for child in self.children(root):
            found = self.find(child, role, accept, depth + 1)
            if found:
                return found
        return None

    def labels(self, root, depth=0):
        out = []
        if depth > 40:
            return out
        if self.role(root) == "label":
            out.append(self.name(root))
        for child in self.children(root):
            out += self.labels(child, depth + 1)
        return out

    def unnamed(self, root, depth=0, trail=""):
        out = []
        if depth > 40 or not self.showing(root):
            return out
        trail = trail + "/" + self.role(root) + ":" + self.name(root)[:20]
        if self.role(root) in ("push button", "check box", "radio button", "combo box", "text", "button menu") \
                and not self.name(root).strip():
            description = str(self.obj(root).Get("org.a11y.atspi.Accessible", "Description",
                                                 dbus_interface="org.freedesktop.DBus.Properties"))
            out.append(self.role(root) + (" (" + description + ")" if description else "") + " at " + trail)
        for child in self.children(root):
            out += self.unnamed(child, depth + 1, trail)
        return out

    def press(self, node):
        # Not waiting for the answer: a press that opens a modal dialog answers only when it closes.
        self.obj(node).DoAction(dbus.Int32(0), dbus_interface="org.a11y.atspi.Action", ignore_reply=True)


def screenshot(display, folder, name):
    if folder:
        subprocess.run(["import", "-display", display, "-window", "root", os.path.join(folder, name)],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def settle():
    time.sleep(1.0)


def drive(bus, display, folder, english, tag):
    main = wait_for("the program's main window", lambda: bus.window("Quenmoor"), 90)

    def button(root, key, prefix=False):
        wanted = text(key, english)
        return wait_for(key + " button '" + wanted + "'", lambda: bus.find(
            root, "push button", (lambda n: n.startswith(wanted)) if prefix else (lambda n: n == wanted)))

    def dialog(key):
        return wait_for(key + " window '" + text(key, english) + "'", lambda: bus.window(text(key, english)))

    def closed(key):
        wait_for("closing of " + key, lambda: bus.window(text(key, english)) is None)

    def check(node, picture):
        missing = bus.unnamed(node)
        if missing:
            raise Failure(picture + ": controls without a name: " + ", ".join(missing))
        settle()
        screenshot(display, folder, picture + "-" + tag + ".png")

    # The account dialog from the side panel.
    bus.press(button(main, "account", prefix=True))
    account = dialog("account-title")
    button(account, "sign-out")
    if text("language", english) not in bus.labels(account):
        raise Failure("account dialog: no '" + text("language", english) + "' label")
    check(account, "bus-account")
    bus.press(button(account, "close"))
    closed("account-title")

    # The company models dialog.
    bus.press(button(main, "firm-open"))
    firm = dialog("firm-title")
    button(firm, "refresh")
    wait_for("the company models' list or message", lambda: any('"' in t for t in bus.labels(firm)))
    check(firm, "bus-company-models")
    bus.press(button(firm, "close"))
    closed("firm-title")

    # The notes panel and its note editor.
    bus.press(button(main, "notes"))
    notes = dialog("notes")
    check(notes, "bus-notes")
    bus.press(button(notes, "add-note"))
    editor = dialog("editor-title")
    check(editor, "bus-note-editor")
    bus.press(button(editor, "cancel"))
    closed("editor-title")
    notes = dialog("notes")
    bus.press(button(notes, "close"))
    closed("notes")

    # The open-model dialog.
    bus.press(button(main, "open"))
    opened = dialog("open")
    if text("open", english) not in bus.labels(opened):
        raise Failure("open-model dialog: no heading")
    check(opened, "bus-open-model")
    bus.press(button(opened, "close"))
    closed("open")
    screenshot(display, folder, "bus-viewer-" + tag + ".png")


def run_case(program, folder, english, size, work):
    settings_dir = os.path.join(os.environ["XDG_DATA_HOME"], "Quenmoor", "Quenmoor")
    os.makedirs(settings_dir, exist_ok=True)
    with open(os.path.join(settings_dir, "settings.json"), "w", encoding="utf-8") as out:
        json.dump({"language": "en" if english else "tr", "guideSeen": True}, out)
    width, height = size
    tag = ("en" if english else "tr") + "-%dx%d" % (width, height)
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height),
                             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    display = ":" + os.read(read, 16).decode().strip()
    os.close(read)
    env = dict(os.environ, DISPLAY=display, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LIBGL_ALWAYS_SOFTWARE="1")
    log = open(os.path.join(work, "program-" + tag + ".log"), "w")
    app = subprocess.Popen([program], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        bus = Bus()
        wait_for("the program", bus.application, 120)
        # The window fills the screen of the wanted size.
        found = subprocess.run(["xdotool", "search", "--sync", "--name", "^Quenmoor$"], env=env, check=False,
                               timeout=30, capture_output=True, text=True).stdout.split()
        for window in found:
            subprocess.run(["xdotool", "windowsize", window, str(width), str(height), "windowmove", window, "0", "0"],
                           env=env, check=False, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(2)
        drive(bus, display, folder, english, tag)
        print("ok", tag)
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
        xvfb.terminate()
        xvfb.wait()
        log.close()


def main():
    program = os.path.abspath(sys.argv[1])
    folder = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
    if folder:
        os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        # A private session bus, and a private runtime folder for the accessibility bus it starts.
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        read, write = os.pipe()
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=%d" % write],
                                  pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = os.read(read, 512).decode().strip()
        os.close(read)
        # The accessibility bus is up before the first program asks for it.
        wait_for("the accessibility bus", lambda: Bus().bus is not None, 30)
        failed = False
        try:
            cases = [(english, size) for english in (False, True) for size in ((1400, 800), (850, 700))]
            only = os.environ.get("QV_BUS_CASES")  # e.g. "tr-1400" to run one case
            for english, size in cases:
                if only and only != ("en" if english else "tr") + "-%d" % size[0]:
                    continue
                # A program that never appeared on the bus (its bridge missed the bus at start) is
                # started once more.
                for attempt in (1, 2, 3):
                    try:
                        run_case(program, folder, english, size, work)
                        break
                    except Failure as error:
                        if attempt < 3 and str(error).endswith("the program"):
                            continue
                        failed = True
                        print("FAILED", "en" if english else "tr", size, error)
        finally:
            daemon.terminate()
            daemon.wait()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
