#!/usr/bin/python3
"""Listen and fix without a mouse, as a screen reader sees it.

Starts the editor in the private desktop of run-in-desktop.sh, loads the
sample dictionary, opens «Чтение текста» with Ctrl+T, types a text into it,
and checks through the accessibility bus (AT-SPI):
  - every control of the reading window is reached by Tab, and is named;
  - F5 reads to the end, the status line telling it, while the highlight of
    the words moves neither the caret nor a selection (which a screen reader
    would read out on top of the voice);
  - a megabyte opened comes in whole, keys pressed at once finding the
    whole text: Ctrl+End and a word typed stand after its last line; an
    edit over the accessibility bus as soon as its first line is in keeps
    the rest;
  - F4 on a word brings it into the main window, the focus in the
    pronunciation box; Enter adds it; Shift+F4 there reads its sentence again.
Usage: reading_road.py LEXOMAT_BINARY [SCREENSHOT.png]
"""
import os
import subprocess
import sys
import time

import pyatspi

from desktop import (by_name, check, dialog_text, focused, keys, keys_to, program_copy, pump_events,
                     settled, start, stop, text_of, type_text, verdict, wait_for, walk, window, window_up)

READING = "Чтение текста"
text_events = []


def on_text_event(event):
    if event.source is not None and event.source.name == "Текст для чтения":
        text_events.append(event.type)


def open_big(app, form):
    """Ctrl+O in the reading window, big.txt of the home folder chosen in the dialog."""
    keys("ctrl+o")
    wait_for("the open dialog", lambda: next((w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
                                              if w is not None and w.name not in (READING, form.name)), None))
    time.sleep(0.5)
    type_text("big.txt")
    keys("Return")


def main():
    shot = sys.argv[2] if len(sys.argv) > 2 else None
    proc = start(program_copy(sys.argv[1]), "lexomat.log")
    try:
        app, form = window_up()
        keys("ctrl+l")
        box, _ = wait_for("the backup message", lambda: dialog_text(app))
        keys_to(box, "Return")
        wait_for("the message to close", lambda: dialog_text(app) is None)
        wait_for("the load", lambda: next((n for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL
                                           and n.name.startswith("Загружено ")), None))

        keys("ctrl+t")
        reading = wait_for("the reading window", lambda: window(app, READING))
        wait_for("the reading window to be active", lambda: reading.getState().contains(pyatspi.STATE_ACTIVE))
        text = by_name(reading, "Текст для чтения")
        check(text is not None and settled(lambda: (focused(app) or text).name, text.name) == text.name,
              "the reading window opens with the focus in its text")
        type_text("Тут стоит кот. Зебра спит.")
        settled(lambda: text_of(text), "Тут стоит кот. Зебра спит.")

        expected = ["Текст для чтения", "Открыть", "Читать", "Пауза", "Стоп", "Назад", "Вперёд", "Неверно", "Ещё раз"]
        seen = []
        for i in range(len(expected)):
            node = focused(app)
            seen.append(node.name if node else None)
            keys("Tab")
        check(seen == expected, "Tab reaches every command of the reading window, named: %r" % seen)
        check(settled(lambda: (focused(app) or text).name, text.name) == text.name, "Tab comes round to the text")

        # Read from the start: no caret move and no selection while the words are highlighted.
        keys("ctrl+Home")
        for kind in ("object:text-caret-moved", "object:text-selection-changed", "object:text-changed"):
            pyatspi.Registry.registerEventListener(on_text_event, kind)
        pump_events()
        text_events.clear()
        keys("F5")
        # The reading window's one label is its status line.
        status = lambda: next((n.name for n in walk(reading) if n.getRole() == pyatspi.ROLE_LABEL), "")
        done = settled(status, "Чтение закончено.", timeout=30)
        check(done == "Чтение закончено.", "F5 reads to the end and says so: %r" % done)
        pump_events()
        check(text_events == [], "the reading moves no caret and selects nothing: %r" % text_events)
        if shot:
            subprocess.run(["import", "-window", "root", shot], check=False)

        # A text of some megabytes opened, Ctrl+End and a word typed as soon
        # as the window is back, while the box is still taking the text: they
        # find all of it. The word in Latin letters, which xdotool types
        # without changing the keyboard's map under a program that is busy.
        big = "".join("Строка %d: кот спит на окне, пёс лает во дворе.\n" % i for i in range(90000)) + "Последняя строка."
        with open(os.path.join(os.environ["HOME"], "big.txt"), "w", encoding="cp1251") as f:
            f.write(big)
        open_big(app, form)
        wait_for("the window back, saying the text is opened", lambda: status().startswith("Открыт") and "big" in status())
        before = text.queryText().characterCount
        keys("ctrl+End")
        type_text(" Konec.")
        wanted = big + " Konec."
        ending = lambda: (lambda t: (t.characterCount, t.getText(t.characterCount - 40, t.characterCount)))(text.queryText())
        shown = settled(ending, (len(wanted), wanted[-40:]), timeout=30)
        check(shown == (len(wanted), wanted[-40:]), "Ctrl+End and a word typed at once stand after the whole text: %r"
              % (shown,))
        check(text_of(text) == wanted, "the text is the file's, with the word after it")
        caret = text.queryText().caretOffset
        check(caret == len(wanted), "the caret is at the end of the whole text: %d of %d" % (caret, len(wanted)))
        if before == len(wanted) - len(" Konec."):
            print("note: the text was all in before the keys came", flush=True)
        if shot:
            subprocess.run(["import", "-window", "root", shot.replace(".png", "-big.png")], check=False)
        # The big text gone first: xdotool types Russian letters by changing
        # the keyboard's map, and a program still busy with the text would
        # read some of them under the wrong map.
        keys("ctrl+a", "Delete")
        wait_for("the text box emptied", lambda: text.queryText().characterCount == 0)
        # Opened again into the empty box, and edited over the accessibility
        # bus as soon as its first line is in, as an assistive tool edits,
        # with no key first: the rest of the text still comes in after the edit.
        open_big(app, form)
        wait_for("the first line of the text", lambda: text.queryText().getText(0, 8) == big[:8], timeout=30)
        partly = text.queryText().characterCount
        text.queryEditableText().insertText(0, "XY", 2)
        wanted = "XY" + big
        count = settled(lambda: text.queryText().characterCount, len(wanted), timeout=30)
        check(count == len(wanted) and text_of(text) == wanted,
              "an edit over the accessibility bus keeps the whole text: %d of %d" % (count, len(wanted)))
        if partly == len(big):
            print("note: the text was all in before the edit came", flush=True)
        keys("ctrl+a", "Delete")
        wait_for("the text box emptied again", lambda: text.queryText().characterCount == 0)
        type_text("Тут стоит кот. Зебра спит.")
        typed = settled(lambda: text_of(text), "Тут стоит кот. Зебра спит.")
        check(typed == "Тут стоит кот. Зебра спит.", "a new text typed in: %r" % typed)

        # F4 on "Зебра", a word the sample dictionary lacks.
        keys("ctrl+Home", *["Right"] * 16)
        keys("F4")
        wait_for("the main window to be active", lambda: form.getState().contains(pyatspi.STATE_ACTIVE))
        word_box = by_name(form, "Слово", pyatspi.ROLE_TEXT)  # not the column of that name
        pron_box = by_name(form, "Произносится как")
        brought = settled(lambda: text_of(word_box), "Зебра")
        check(brought == "Зебра", "F4 brings the word into the word box: %r" % brought)
        check(settled(lambda: (focused(app) or word_box).name, pron_box.name) == pron_box.name,
              "the focus is in the pronunciation box")
        keys("Home", "Right", "Right", "Right", "Insert", "Return")
        list_view = by_name(form, "Словарь")
        added = wait_for("the new row", lambda: next((n for n in walk(list_view) if n.name.startswith("Зебра")), None))
        check(added is not None, "Enter adds the word: %r" % (added.name if added else None))

        keys("shift+F4")
        again = settled(status, "Предложение прочитано. F5, читать дальше.", timeout=30)
        check(again == "Предложение прочитано. F5, читать дальше.", "Shift+F4 reads the sentence again: %r" % again)

        keys("alt+F4")
        box, labels = wait_for("the question about the unsaved edit", lambda: dialog_text(app))
        check(any("Несохранённые изменения" in l for l in labels), "closing asks about the added word: %r" % labels)
        by_name(box, "Да", pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)
        check(proc.wait(20) == 0, "the program ends cleanly")
    finally:
        stop(proc)
    verdict()


main()
