#!/usr/bin/python3
"""The sample dictionary's check and the review of its conflict, without a
mouse, as a screen reader sees them.

Starts the editor in the private desktop of run-in-desktop.sh, loads the
sample, runs the check with F7 until it ends (it must, past the word with two
pronunciations), then reviews that word with Shift+F7: hears it, keeps one
pronunciation, closes the review and undoes the choice.
Usage: conflict_review.py LEXOMAT_BINARY [SCREENSHOT.png]
"""
import subprocess
import sys

import pyatspi

from desktop import (by_name, check, dialog_text, focused, keys, keys_to, program_copy, settled, start, stop, verdict,
                     wait_for, walk, window, window_up)

REVIEW = "Разные произношения одного слова"


def answer_message(app):
    """The labels of the message box on top, once one is shown; it is then
    answered with Enter, once it has the keyboard, and gone."""
    box, labels = wait_for("a message box", lambda: dialog_text(app))
    keys_to(box, "Return")
    wait_for("the message to close", lambda: dialog_text(app) is None)
    return labels


def main():
    shot = sys.argv[2] if len(sys.argv) > 2 else None
    proc = start(program_copy(sys.argv[1]), "lexomat.log")
    try:
        app, form = window_up()
        keys_to(form, "ctrl+l")
        answer_message(app)  # the backup made beside the dictionary
        wait_for("the rows", lambda: next((n for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL
                                          and n.name.startswith("Загружено ")), None))

        # F7 until the check ends; it must end, and soon.
        seen = []
        for _ in range(6):
            keys_to(form, "F7")
            labels = answer_message(app)
            seen.append(labels)
            if any(l.startswith("Обнаружено и удалено") for l in labels):
                break
        check(len(seen) == 2, "the check ends at the second F7: %r" % seen)
        # A message box is read in words: no quotation marks, a pause for a colon.
        check(any("Слово замок, за<мок и замо<к." in l for l in seen[0]),
              "the conflict names the word and both pronunciations: %r" % seen[0])
        check(any(l == "Обнаружено и удалено 2 повторных элемента. Оставлено слов с разными произношениями, 1."
                  for l in seen[-1]), "the end report tells the repeats and the word left: %r" % seen[-1])

        # The review: opened by its key, focus on the pronunciations.
        before = (focused(app) or form).name
        keys("shift+F7")
        review = wait_for("the review", lambda: window(app, REVIEW))
        prons = wait_for("the pronunciations", lambda: by_name(review, "Произношения слова «замок»"))
        has_focus = settled(lambda: prons.getState().contains(pyatspi.STATE_FOCUSED), True)
        check(has_focus, "the review's focus is on the pronunciations")
        status = wait_for("the review's status", lambda: next(
            (n for n in walk(review) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("1 слово")), None))
        check(status.name.startswith("1 слово с разными произношениями. «замок»: слово 1 из 1, 2 строки."),
              "the review tells what it holds: %r" % status.name)
        check(review.description.startswith("Движок читает только первую строку слова"),
              "the review's note is its description: %r" % review.description)
        keys_to(review, "2")
        heard = settled(lambda: next((n.name for n in walk(review) if n.getRole() == pyatspi.ROLE_LABEL
                                      and n.name.startswith("Звучит")), ""), "Звучит 2: «замо<к» (без учёта регистра).")
        check(heard == "Звучит 2: «замо<к» (без учёта регистра).", "2 plays the second: %r" % heard)
        if shot:
            subprocess.run(["import", "-window", "root", shot], check=False)
        keys("Down", "Return")
        done = settled(lambda: next((n.name for n in walk(review) if n.getRole() == pyatspi.ROLE_LABEL
                                     and n.name.startswith("«замок»")), ""), "")
        check(done.startswith("«замок»: оставлено «замо<к» (без учёта регистра), удалено 1 строка. "
                              "Все слова рассмотрены"), "the choice is told: %r" % done)
        keys("Escape")
        wait_for("the review to close", lambda: window(app, REVIEW) is None)
        back = settled(lambda: (focused(app) or form).name, before)
        check(back == before, "the focus comes back where it was, %r: %r" % (before, back))

        # The choice is one step of the window's undo.
        keys_to(form, "ctrl+z")
        undone = settled(lambda: next((n.name for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL
                                       and n.name.startswith("Отменено")), ""), "Отменено, выбор произношения замок")
        # The status line is read in words, without its quotation marks.
        check(undone == "Отменено, выбор произношения замок", "undo takes the choice back: %r" % undone)
        check(by_name(form, "Словарь") is not None, "the list is there")
    finally:
        stop(proc)
    verdict()


if __name__ == "__main__":
    main()
