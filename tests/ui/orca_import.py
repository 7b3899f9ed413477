#!/usr/bin/python3
"""An import decided by ear, and an export: what real Orca says.

Runs in the private desktop of run-in-desktop.sh, with Orca and its
transcript as in orca_road.py and the program's voice at a private null sink.
Loads the sample dictionary, imports a word list with stress accents by
Ctrl+Shift+I and, step by step, waits for what Orca must say: the counts
when the dry run opens, each row and its pronunciations in words, the
decision Alt+2 takes, the buttons in words, the import and its undo; then
an export and what it could not carry.
Usage: orca_import.py LEXOMAT_BINARY
"""
import os
import sys
import time

from desktop import keys, program_copy, start, stop, type_text, verdict, window_up
from screen_reader import ScreenReader, heard_step
from sound_sink import SoundSink

# Signs a screen reader names aloud where a text should carry its meaning in words.
SIGNS = ["двоеточие", "меньше"]


def road(words):
    """Each step: what the user does, the keys, what Orca must say, what it must not."""
    return [
        ("the window opens", window_up, ["Проверить"], []),
        ("Ctrl+L loads the dictionary", lambda: keys("ctrl+l"), ["Создана резервная копия словаря"], []),
        ("the message is closed", lambda: keys("Return"), ["Загружено"], []),
        ("Ctrl+Shift+I asks the file's kind", lambda: keys("ctrl+shift+i"), ["В каком виде записан файл"], []),
        ("Down and Enter choose the accents", lambda: keys("Down", "Return"), ["Открыть"], []),
        ("the file is named: the dry run opens with its counts in words",
         lambda: (time.sleep(0.5), type_text(words), keys("Return")),
         ["Импорт из", "словарь пока не изменён", "новых, 1", "с другим произношением, 1", "не переносятся, 1"],
         SIGNS),
        ("Down reads the line not carried, with its reason", lambda: keys("Down"),
         ["не переносится", "стоит не после гласной"], SIGNS),
        ("Up reads the conflict and both pronunciations in words", lambda: keys("Up"),
         ["другое произношение, оставить своё", "атлас, ударение на первый слог"], SIGNS),
        ("Alt+2 says the decision and what the import will do, and nothing more",
         lambda: keys("alt+2"), ["атлас, другое произношение, взять из файла", "изменено, 1"],
         SIGNS + ["Проверка перед импортом"]),
        ("Tab names the first button in words", lambda: keys("Tab"), ["Слушать A, в словаре"], SIGNS),
        ("Shift+Tab and Enter import: the status says it", lambda: keys("shift+Tab", "Return"),
         ["Импорт из words", "добавлено 1 запись, изменено 1, не перенесено 1"], []),
        ("Ctrl+Z takes the whole import back", lambda: keys("ctrl+z"), ["Отменено", "импорт"], []),
        ("Ctrl+Shift+E asks the kind to write", lambda: keys("ctrl+shift+e"), ["В каком виде записать"], []),
        ("Down and Enter choose the accents: the file is asked for", lambda: keys("Down", "Return"),
         ["Сохранить"], []),
        ("Enter writes it: what the format could not hold is said in words",
         lambda: (time.sleep(0.5), keys("Return")),
         ["записан, но не всё в этом формате переносится", "правило учитывать регистр в этом формате не записать",
          "Экспорт в ударения"], SIGNS + ["кавычка", "круглая"]),
        ("the message is closed: back in the window", lambda: keys("Return"), ["Редактор словаря ударений"], []),
    ]


def main():
    words = os.path.join(os.environ["HOME"], "words.txt")
    # New, in conflict with the sample's «атлас», and a line whose accent follows a consonant.
    with open(words, "w", encoding="utf-8") as f:
        f.write("сло\u0301вник\nа\u0301тлас\nм\u0301ир\n")
    sink = SoundSink()
    reader = ScreenReader()
    proc = None
    try:
        sink.start()
        reader.start()
        since = reader.mark()
        os.environ.update(sink.environment())
        proc = start(program_copy(sys.argv[1]), "lexomat.log")
        for step, (what, action, wanted, unwanted) in enumerate(road(words)):
            if step > 0:
                since = reader.mark()
            heard_step(reader, since, what, action, wanted, unwanted)
    finally:
        if proc is not None:
            stop(proc)
        reader.stop()
        sink.stop()
    verdict()


main()
