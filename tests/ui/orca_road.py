#!/usr/bin/python3
"""The correction road by ear: what real Orca says at each step.

Runs in the private desktop of run-in-desktop.sh. Starts Orca (default
settings, Russian) with speech-dispatcher writing what it is asked to speak
into a file (screen_reader.py), starts the editor, drives it with keys only
and, step by step, waits for the fragments Orca must have said.
Usage: orca_road.py LEXOMAT_BINARY
"""
import subprocess
import sys

from desktop import TITLE, app_of, check, program_copy, start, stop, verdict, wait_for, window
from screen_reader import ScreenReader, contains, occurrences


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "80", *names], check=True)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "120", text], check=True)


def orca_key(*names):
    """Orca's own commands: its modifier, Insert, held with the keys."""
    subprocess.run(["xdotool", "keydown", "Insert", "key", "--delay", "100", *names, "keyup", "Insert"], check=True)


def activate():
    subprocess.run(["xdotool", "search", "--sync", "--name", TITLE, "windowactivate", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)


# Each step: what the user does, the keys, the fragments Orca must say (in
# order of no importance), the ones it must not say, and the ones it must say
# exactly once.
ROAD = [
    # Whether Orca says the title as the window opens depends on which of the
    # window's first events it takes in first; its read title below says it.
    ("the window opens on the check's button", activate, ["Проверить"], [], []),
    ("Ctrl+L loads the dictionary and says the backup", lambda: keys("ctrl+l"),
     ["Создана резервная копия словаря"], [], []),
    ("the message is closed: the count is said once, the focus is back", lambda: keys("Return"),
     ["Загружено {count}", "Проверить"], [], ["Загружено {count}"]),
    ("Orca's read title", lambda: orca_key("KP_Enter"), ["Редактор словаря ударений"], [], []),
    ("Orca's read status bar", lambda: orca_key("KP_Enter", "KP_Enter"), ["Загружено {count}"], [], []),
    ("Alt+1 goes to the search box", lambda: keys("alt+1"), ["Поиск"], [], []),
    ("a beginning of a word finds the nearest", lambda: type_text("бант"),
     ["точного совпадения нет", "ближайшее", "банты"], [], []),
    ("the word itself is found", lambda: type_text("ы"), ["Найдено", "банты", "без учёта регистра"], [], []),
    ("the search box keeps the reader's focus", lambda: keys("BackSpace"), ["ы"], [], []),
    ("Orca's where am I is in the search box", lambda: keys("KP_Enter"), ["Поиск"], ["таблица"], []),
    ("Alt+3 goes to the pronunciation box: its word is read to the last letter", lambda: keys("alt+3"),
     ["Произносится как", "ба меньше нты"], [], []),
    ("F2 puts the stress mark and says it",
     lambda: (keys("ctrl+a", "BackSpace"), type_text("банты"), keys("Home", "Right", "Right", "F2")),
     ["ударение на первый слог", "банты"], [], []),
    ("Enter stores the row", lambda: keys("Return"), ["Изменено", "банты"], [], []),
    ("Ctrl+I says the case rule", lambda: keys("ctrl+i"), ["регистр"], [], []),
    ("F8 says auto speech", lambda: keys("F8"), ["Авто озвучка"], [], []),
    ("F8 again", lambda: keys("F8"), ["Авто озвучка"], [], []),
    ("Alt+2 goes to the list and reads its row", lambda: keys("alt+2"),
     ["банты", "ударение на первый слог"], ["меньше", "решётка"], []),
    ("Delete says what it deleted and the neighbour", lambda: keys("Delete"), ["Удалено", "банты", "бармен"], [], []),
    ("Ctrl+Z says what it took back", lambda: keys("ctrl+z"), ["Отменено", "банты"], [], []),
    ("F7 runs the check to the conflict", lambda: keys("F7"),
     ["разные произношения", "замок"], [], []),
    ("the message is closed: the conflicting row is read", lambda: keys("Return"),
     ["Разные произношения", "замок", "ударение на второй слог"], [], []),
    ("Shift+Tab to the path box: the path is said once", lambda: keys(*["shift+Tab"] * 3),
     ["Путь к словарю", "ORIM Speech"], [], ["ORIM Speech"]),
    ("Shift+Tab on to the check's button: it is named by its caption", lambda: keys(*["shift+Tab"] * 3),
     ["Далее"], [], []),
    ("Space goes on to the end", lambda: keys("space"), ["Обнаружено и удалено"], [], []),
    ("the report is closed", lambda: keys("Return"), ["Проверка"], [], []),
    ("F9 restarts the engine", lambda: keys("F9"), ["движок"], [], []),
    ("Ctrl+S opens the save dialog", lambda: keys("ctrl+s"), ["Сохранить"], [], []),
    # Orca itself may miss the message's text when the message comes up before
    # it has taken in the key that closed the dialog; the status line says it.
    ("Enter saves: the message comes up", lambda: keys("Return"), ["ОК"], [], []),
    ("the message is closed: the save and the reload are said", lambda: keys("Return"),
     ["Словарь успешно сохранен", "Загружено"], [], ["Загружено"]),
    ("a change, then closing asks", lambda: keys("alt+2", "Delete", "alt+F4"), ["Несохранённые изменения"], [], []),
    ("No keeps the window", lambda: keys("Return"), ["Редактор словаря ударений"], [], []),
]


def main():
    reader = ScreenReader()
    proc = None
    try:
        reader.start()
        # Orca may speak the window's first words before it is activated, so
        # the opening step hears from before the start.
        since = reader.mark()
        proc = start(program_copy(sys.argv[1]), "lexomat.log")
        app = wait_for("the program on the accessibility bus", lambda: app_of("lexomat"), 60)
        wait_for("the window", lambda: window(app, TITLE), 60)
        dictionary = None
        count = None
        for step, (what, action, wanted, unwanted, once) in enumerate(ROAD):
            if count is None and "{count}" in " ".join(wanted):
                import glob
                import os
                dictionary = glob.glob(os.path.join(os.environ["HOME"], ".local/share/ORIM Speech/Vocalith/Data/exc_rus.txt"))[0]
                count = str(open(dictionary, encoding="cp1251").read().count(" :\t"))
            fill = lambda items: [i.replace("{count}", count or "") for i in items]
            if step > 0:
                since = reader.mark()
            action()
            reader.wait_said(fill(wanted), since)
            said = reader.quiet(since)
            print("== " + what + "\n" + said.rstrip(), flush=True)
            missing = [w for w in fill(wanted) if not contains(w, said)]
            spoken = [u for u in fill(unwanted) if contains(u, said)]
            repeated = [o for o in fill(once) if occurrences(o, said) != 1]
            check(not missing and not spoken and not repeated,
                  "%s: missing %r, said %r, not once %r" % (what, missing, spoken, repeated))
    finally:
        if proc is not None:
            stop(proc)
        reader.stop()
    verdict()


main()
