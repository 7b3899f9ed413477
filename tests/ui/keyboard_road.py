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
import subprocess
import sys

import pyatspi

from desktop import (TITLE, announced, by_name, check, dialog_text, focused, keys, keys_to, on_name_changed,
                     program_copy, settled, start, stop, text_of, type_text, verdict, wait_for, walk, window_up)


def main():
    shot = sys.argv[2] if len(sys.argv) > 2 else None
    proc = start(program_copy(sys.argv[1]), "lexomat.log")
    try:
        app, form = window_up()

        # A first start shows the engine's own dictionary: the load works at once.
        path_box = by_name(form, "Путь к словарю")
        dictionary = text_of(path_box)
        check(dictionary.endswith("/ORIM Speech/Vocalith/Data/exc_rus.txt"), "the path box shows the engine's dictionary")
        rows_before = open(dictionary, encoding="cp1251").read().count(" :\t")

        # Each status text is announced by a notification that shows itself.
        pyatspi.Registry.registerEventListener(on_name_changed, "object:state-changed:showing")
        keys("ctrl+l")
        box, labels = wait_for("the backup message", lambda: dialog_text(app))
        check(any(l.startswith("Создана резервная копия словаря.") for l in labels), "the backup message is read: %r" % labels)
        keys_to(box, "Return")
        wait_for("the message to close", lambda: dialog_text(app) is None)

        status = wait_for("the status line", lambda: next(
            (n for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("Загружено ")), None))
        check(status.name in ("Загружено %d записей." % rows_before, "Загружено %d записи." % rows_before,
                              "Загружено %d запись." % rows_before), "the status line reads %r" % status.name)
        count = announced(status.name)
        check(count == 1, "the change of the status line is announced once: %d times" % count)

        # Tab through everything, starting where the window put the focus.
        expected = ["Проверить", "Обновить", "Авто озвучка", "Путь к словарю", "Выбрать словарь",
                    "Поиск слова в словаре и проба на слух", "Словарь", "Слово", "Произносится как",
                    "Вставить ударение", "Проба введённого произношения", "Учитывать регистр",
                    "Сохранить изменения в выделенном слове", "Добавить новое слово в словарь",
                    "Удалить выделенное слово из словаря", "Проба без словарей", "Копировать слово в произношение",
                    "Проба с загруженным словарём", "Добавить слово", "Импорт", "Экспорт", "Чтение текста",
                    "Загрузить", "Сохранить"]
        first_focus = focused(app)
        seen = [first_focus.name if first_focus else None]
        def focus_name():
            node = focused(app)
            return node.name if node else None
        for i in range(len(expected)):
            keys("Tab")
            seen.append(settled(focus_name, expected[(i + 1) % len(expected)]))
        check(seen[:len(expected)] == expected, "Tab reaches every control once, named: %r" % seen)
        check(seen[len(expected)] == expected[0], "Tab comes round to the first control")

        # The road: search, the next word by arrow, a new pronunciation.
        keys("ctrl+f")
        type_text("ба")
        word_box = by_name(form, "Слово", pyatspi.ROLE_TEXT)  # not the column of that name
        pron_box = by_name(form, "Произносится как")
        first = wait_for("the search", lambda: text_of(word_box) if text_of(word_box).lower().startswith("ба") else None)
        check(first.lower().startswith("ба"), "the search selects a word: %r" % first)
        keys("Down")
        word = wait_for("the next word", lambda: text_of(word_box) if text_of(word_box) != first else None)
        check(word != first and text_of(by_name(form, "Поиск слова в словаре и проба на слух")) == word,
              "Down selects the next word: %r" % word)
        for _ in range(3):  # from the search box by the list and the word to the pronunciation box
            keys("Tab")
        check(settled(focus_name, pron_box.name) == pron_box.name, "Tab reaches the pronunciation box")
        keys("ctrl+a", "BackSpace")
        type_text("бааба")
        settled(lambda: text_of(pron_box), "бааба")
        keys("Home", "Right", "Right", "Insert")
        marked = settled(lambda: text_of(pron_box), "ба<аба")
        check(marked == "ба<аба", "Insert puts the mark at the caret: %r" % marked)
        keys("Home", "Right", "Right", "Right", "Right", "shift+Right", "shift+Right")  # "ба" selected, the caret at its end
        by_name(form, "Вставить ударение").queryAction().doAction(0)
        marked = settled(lambda: text_of(pron_box), "ба<а<ба")
        check(marked == "ба<а<ба", "the button puts the mark at the selection's start: %r" % marked)
        keys("Return")  # store

        # Delete the row from the list, then take it back with Ctrl+Z.
        keys("ctrl+f")
        keys("Tab")  # the search box on to the list
        check(settled(focus_name, "Словарь") == "Словарь", "Tab goes from the search box to the list")
        keys("Delete")
        def status_text():
            label = next((n for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL
                          and n.name.startswith(("Отменено", "Повторено", "Загружено", "Записано"))), None)
            return label.name if label else ""
        keys("ctrl+z")
        # The status line is read in words, without its quotation marks.
        undone = settled(status_text, "Отменено, удаление %s" % word)
        check(undone == "Отменено, удаление %s" % word, "Ctrl+Z in the list brings the row back: %r" % undone)

        keys("ctrl+s")
        dialog = wait_for("the save dialog", lambda: next(
            (app.getChildAtIndex(i) for i in range(app.childCount)
             if app.getChildAtIndex(i) is not None and app.getChildAtIndex(i).name
             and not app.getChildAtIndex(i).name.startswith(TITLE)), None))
        names = [n.name for n in walk(dialog) if n.name]
        check("Сохранить" in names and "Отмена" in names, "the save dialog is Russian: %r" % dialog.name)
        if shot:
            subprocess.run(["import", "-window", "root", shot], check=False)
        keys_to(dialog, "Return")
        box, labels = wait_for("the saved message", lambda: dialog_text(app))
        check("Словарь успешно сохранен!" in labels, "the success message is read: %r" % labels)
        keys_to(box, "Return")
        wait_for("the message to close", lambda: dialog_text(app) is None)
        saved = open(dictionary, encoding="cp1251").read()
        check("%s :\t<ба<а<ба>" % word in saved or "%s :\t<ба<а<ба> /i" % word in saved,
              "the saved file holds the new pronunciation of %r" % word)
        status = wait_for("the reload after the save", lambda: next(
            (n for n in walk(form) if n.getRole() == pyatspi.ROLE_LABEL and n.name.startswith("Загружено ")), None))
        check(status is not None, "after the save the status line tells the reload")

        # Closed from the keyboard, through the window manager: nothing to ask, a clean end.
        keys("alt+F4")
        check(proc.wait(20) == 0, "the program ends cleanly when its window is closed")
    finally:
        stop(proc)
    verdict()


main()
