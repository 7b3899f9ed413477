"""What the tests in the private desktop of run-in-desktop.sh share: keys
through the X server (xdotool), the program as a screen reader sees it
through the accessibility bus (AT-SPI), and a verdict."""
import os
import shutil
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

TITLE = "Редактор словаря ударений"
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)


def wait_for(what, probe, timeout=60.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit("timed out waiting for " + what)


names_announced = []


def on_name_changed(event):
    names_announced.append(event.source.name if event.source else "")


def pump_events():
    context = GLib.MainContext.default()
    for _ in range(200):
        if not context.pending():
            break
        context.iteration(False)


def settled(probe, expected, timeout=5.0):
    """The value of @p probe once it equals @p expected, or its last value when
    the time is out: keys reach the program a little later than they are sent."""
    deadline = time.monotonic() + timeout
    value = probe()
    while value != expected and time.monotonic() < deadline:
        time.sleep(0.05)
        value = probe()
    return value


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)
    time.sleep(0.25)


def keys_to(window, *names):
    """Keys for @p window once it is the active one: a window shows on the
    bus a little before the window manager gives it the keyboard."""
    wait_for("%r to be active" % window.name, lambda: window.getState().contains(pyatspi.STATE_ACTIVE))
    keys(*names)


def announced(name, timeout=60.0):
    """How often the bus announced @p name, once it has at least once and the
    events in flight have arrived."""
    def seen():
        pump_events()
        return names_announced.count(name)
    wait_for("the announcement of %r" % name, seen, timeout)
    time.sleep(0.5)
    return seen()


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "80", text], check=True)
    time.sleep(0.25)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def app_of(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == name.lower():
            return app
    return None


def app_of_process(pid):
    """The program started as process @p pid, on the accessibility bus."""
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, title):
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is not None and w.name == title:
            return w
    return None


def focused(app):
    """The control that has the focus. A table's current cell says it is
    focused even when the table is not, so cells are not looked at."""
    def find(node):
        if node.getState().contains(pyatspi.STATE_FOCUSED):
            return node
        if node.getRole() == pyatspi.ROLE_TABLE:
            return None
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            found = find(child) if child is not None else None
            if found:
                return found
        return None
    return find(app)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def by_name(root, name, role=None):
    for node in walk(root):
        if node.name == name and (role is None or node.getRole() == role):
            return node
    return None


def dialog_text(app):
    """The texts of the labels of the message box on top, or None."""
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        # The window itself is a frame too, its title marked while unsaved.
        if w is None or w.name.startswith(TITLE):
            continue
        if w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME):
            labels = [n.name for n in walk(w) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
            return w, labels
    return None



def program_copy(binary):
    """A copy of the program in a folder of its own under the private home, so
    that nothing of the build is touched."""
    bindir = os.path.join(os.environ["HOME"], "bin")
    os.makedirs(bindir, exist_ok=True)
    return shutil.copy(binary, bindir)


def start(program, log_name):
    log = open(os.path.join(os.environ["HOME"], log_name), "w")
    return subprocess.Popen([program], stdout=log, stderr=subprocess.STDOUT)


def window_up():
    """The program's application and its window, once the window is on the
    accessibility bus and active, so that keys reach it."""
    app = wait_for("the program on the accessibility bus", lambda: app_of("lexomat"))
    form = wait_for("the window", lambda: window(app, TITLE))
    subprocess.run(["xdotool", "search", "--sync", "--name", TITLE, "windowactivate", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)
    wait_for("the window to be active", lambda: form.getState().contains(pyatspi.STATE_ACTIVE))
    return app, form


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


def verdict():
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)
