#!/usr/bin/python3
"""The whole correction road without a mouse, seen as a screen reader sees it.

Starts the editor in the private desktop of run-in-desktop.sh, drives it with
keys only (xdotool) and reads it through the accessibility bus (AT-SPI):
  - every control is reached once by Tab with a loaded list, and is named;
  - the status line is read after the load, its count agreeing with its noun;
  - search, arrows, a new pronunciation, a stress mark by Insert and by the
    button over a selection, store, save through the Russian save dialog,
    the answer to its message; then the saved file is read back.
Usage: keyboard_road.py LEXOMAT_BINARY [SCREENSHOT.png]
"""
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


def wait_for(what, probe, timeout=15.0):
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


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "60", *names], check=True)
    time.sleep(0.25)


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
        if w is None or w.name == TITLE:
            continue
        if w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT, pyatspi.ROLE_FRAME):
            labels = [n.name for n in walk(w) if n.getRole() == pyatspi.ROLE_LABEL and n.name]
            return w, labels
    return None


def main():
    binary = sys.argv[1]
    shot = sys.argv[2] if len(sys.argv) > 2 else None
    home = os.environ["HOME"]
    # A copy of the program in a folder of its own, so that nothing of the
    # build is touched; its program folder is then the private home's.
    bindir = os.path.join(home, "bin")
    os.makedirs(bindir)
    program = shutil.copy(binary, bindir)
    log = open(os.path.join(home, "lexomat.log"), "w")
    proc = subprocess.Popen([program], stdout=log, stderr=subprocess.STDOUT)
    try:
        app = wait_for("the program on the accessibility bus", lambda: app_of("lexomat"))
        form = wait_for("the window", lambda: window(app, TITLE))
        subprocess.run(["xdotool", "search", "--sync", "--name", TITLE, "windowactivate", "--sync"],
                       check=True, stdout=subprocess.DEVNULL)
        time.sleep(0.5)

        # A first start shows the engine's own dictionary: the load works at once.
        path_box = by_name(form, "Путь к словарю")
        dictionary = text_of(path_box)
        check(dictionary.endswith("/ORIM Speech/Vocalith/Data/exc_rus.txt"), "the path box shows the engine's dictionary")
        rows_before = open(dictionary, encoding="cp1251").read().count(" :\t")

        pyatspi.Registry.registerEventListener(on_name_changed, "object:property-change:accessible-name")
        keys("ctrl+l")
        box, labels = wait_for("the backup message", lambda: dialog_text(app))
        check(any(l.startswith("Создана резервная копия словаря.") for l in labels), "the backup message is read: %r" % labels)
        keys("Return")
        wait_for("the message to close", lambda: dialog_text(app) is None)

        status = wait_for("the status line", lambda: next(
            (n for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("Загружено ")), None))
        check(status.name in ("Загружено %d записей." % rows_before, "Загружено %d записи." % rows_before,
                              "Загружено %d запись." % rows_before), "the status line reads %r" % status.name)
        time.sleep(0.3)
        pump_events()
        check(names_announced.count(status.name) == 1, "the change of the status line is announced once: %r" % names_announced[-3:])

        # Tab through everything, starting where the window put the focus.
        expected = ["Проверить", "Словарь", "Вставить ударение", "Проба (загруженный словарь)", "Добавить слово",
                    "Поиск слова в словаре и проба на слух", "Учитывать регистр", "Копировать слово в произношение",
                    "Проба (без словарей)", "Проба (введенное произношение)",
                    "Произносится как ... (нажмите Insert для вставки ударения)", "Слово...", "Выбрать словарь",
                    "Путь к словарю", "Сохранить изменения в выделенном слове", "Удалить выделленное слово из словаря",
                    "Добавить новое слово в словарь", "Сохранить", "Обновить", "Авто озвучка", "Загрузить"]
        start = focused(app)
        seen = [start.name if start else None]
        for _ in range(len(expected)):
            keys("Tab")
            node = focused(app)
            seen.append(node.name if node else None)
        check(seen[:len(expected)] == expected, "Tab reaches every control once, named: %r" % seen)
        check(seen[len(expected)] == expected[0], "Tab comes round to the first control")

        # The road: search, the next word by arrow, a new pronunciation.
        keys("ctrl+f")
        type_text("ба")
        time.sleep(1.2)
        word_box = by_name(form, "Слово...")
        pron_box = by_name(form, "Произносится как ... (нажмите Insert для вставки ударения)")
        first = text_of(word_box)
        check(first.lower().startswith("ба"), "the search selects a word: %r" % first)
        keys("Down")
        word = text_of(word_box)
        check(word != first and text_of(by_name(form, "Поиск слова в словаре и проба на слух")) == word,
              "Down selects the next word: %r" % word)
        for _ in range(5):  # from the search box to the pronunciation box
            keys("Tab")
        check(focused(app).name == pron_box.name, "Tab reaches the pronunciation box")
        keys("ctrl+a", "BackSpace")
        type_text("бааба")
        keys("Home", "Right", "Right", "Insert")
        check(text_of(pron_box) == "ба<аба", "Insert puts the mark at the caret: %r" % text_of(pron_box))
        keys("Home", "Right", "Right", "Right", "Right", "shift+Right", "shift+Right")  # "ба" selected, the caret at its end
        by_name(form, "Вставить ударение").queryAction().doAction(0)
        time.sleep(0.3)
        check(text_of(pron_box) == "ба<а<ба", "the button puts the mark at the selection's start: %r" % text_of(pron_box))
        keys("Return")  # store

        keys("ctrl+s")
        dialog = wait_for("the save dialog", lambda: next(
            (app.getChildAtIndex(i) for i in range(app.childCount)
             if app.getChildAtIndex(i) is not None and app.getChildAtIndex(i).name not in (TITLE, "")), None))
        names = [n.name for n in walk(dialog) if n.name]
        check("Сохранить" in names and "Отмена" in names, "the save dialog is Russian: %r" % dialog.name)
        if shot:
            subprocess.run(["import", "-window", "root", shot], check=False)
        keys("Return")
        box, labels = wait_for("the saved message", lambda: dialog_text(app))
        check("Словарь успешно сохранен!" in labels, "the success message is read: %r" % labels)
        keys("Return")
        time.sleep(0.5)
        saved = open(dictionary, encoding="cp1251").read()
        check("%s :\t<ба<а<ба>" % word in saved or "%s :\t<ба<а<ба> /i" % word in saved,
              "the saved file holds the new pronunciation of %r" % word)
        status = next((n for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("Загружено ")), None)
        check(status is not None, "after the save the status line tells the reload")

        # Closed from the keyboard, through the window manager: nothing to ask, a clean end.
        keys("alt+F4")
        check(proc.wait(20) == 0, "the program ends cleanly when its window is closed")
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
    if failures:
        print("%d check(s) failed" % len(failures))
        sys.exit(1)


main()
