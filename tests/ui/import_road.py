#!/usr/bin/python3
"""An import without a mouse, seen as a screen reader sees it.

Starts the editor in the private desktop of run-in-desktop.sh, loads the
engine's sample dictionary, imports a word list with stress accents by
Ctrl+Shift+I: the format chosen by arrow, the file typed into the Russian open
dialog, the dry run read through the accessibility bus as a screen reader
reads it, in words (its counts, the conflict it opens on), the file's
pronunciation taken with Alt+2, Enter; then the status line, and Ctrl+Z
taking the whole import back.
Usage: import_road.py LEXOMAT_BINARY
"""
import os
import sys
import time

import pyatspi

from desktop import (check, dialog_text, keys, program_copy, start, stop, type_text, verdict, wait_for, walk,
                     window_up)


def status_of(form, prefix):
    return next((n.name for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith(prefix)), None)


def main():
    words = os.path.join(os.environ["HOME"], "words.txt")
    # New, in conflict with the sample's «атлас» (which matches case), and a
    # line whose accent follows a consonant.
    with open(words, "w", encoding="utf-8") as f:
        f.write("сло\u0301вник\nа\u0301тлас\nм\u0301ир\n")
    proc = start(program_copy(sys.argv[1]), "lexomat.log")
    try:
        app, form = window_up()
        keys("ctrl+l")
        wait_for("the backup message", lambda: dialog_text(app))
        keys("Return")
        wait_for("the load", lambda: status_of(form, "Загружено "))

        keys("ctrl+shift+i")
        box, labels = wait_for("the choice of format", lambda: dialog_text(app))
        check("В каком виде записан файл?" in labels, "the format question is read: %r" % labels)
        keys("Down", "Return")
        wait_for("the open dialog", lambda: dialog_text(app) if dialog_text(app) and dialog_text(app)[0].name != box.name
                 else None)
        time.sleep(0.5)
        type_text(words)
        keys("Return")
        review, labels = wait_for("the dry run", lambda: dialog_text(app) if dialog_text(app)
                                  and dialog_text(app)[0].name.startswith("Импорт из") else None)
        check(review.name == "Импорт из «words.txt»", "the dry run names the file: %r" % review.name)
        summary = next((l for l in labels if l.startswith("Проверка перед импортом")), "")
        check("новых, 1, совпадают, 0, с другим произношением, 1, не переносятся, 1" in summary,
              "the dry run counts each kind: %r" % summary)
        cells = [n.name for n in walk(review) if n.getRole() == pyatspi.ROLE_TABLE_CELL]
        check("не переносится, знак ударения U+0301 стоит не после гласной" in cells,
              "the line not convertible is listed with its reason: %r" % cells[:15])
        keys("alt+2")
        decided = wait_for("the decision", lambda: next((l for l in [n.name for n in walk(review)]
                                                         if l == "другое произношение, взять из файла"), None))
        check(decided is not None, "Alt+2 takes the file's pronunciation")
        keys("Return")
        done = wait_for("the import", lambda: status_of(form, "Импорт из"))
        # The status line's name is its text as it is spoken.
        check(done == "Импорт из words.txt, добавлено 1 запись, изменено 1, не перенесено 1.",
              "the status line tells the import: %r" % done)
        keys("ctrl+z")
        undone = wait_for("the undo", lambda: status_of(form, "Отменено"))
        check(undone == "Отменено, импорт words.txt", "Ctrl+Z takes the import back: %r" % undone)
    finally:
        stop(proc)
    verdict()


if __name__ == "__main__":
    main()
