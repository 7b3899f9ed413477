#!/usr/bin/python3
"""Listen and fix by ear: what real Orca says while the reading window reads.

Runs in the private desktop of run-in-desktop.sh, with Orca and its
transcript as in orca_road.py and the program's voice playing at a private
null sink, so that the words are highlighted at the pace they are heard.
Step by step it waits for what Orca must say (the window, each state of the
reading, where F4 puts the focus) and checks that Orca never reads the text
itself on top of the voice.
Usage: orca_reading.py LEXOMAT_BINARY
"""
import os
import re
import sys
import time

from desktop import check, keys, program_copy, start, stop, type_text, verdict, window_up
from screen_reader import ScreenReader, contains
from sound_sink import SoundSink

# Long enough to be still reading through the steps that pause, stop and go
# on, each sentence with words no message of the program or of Orca holds,
# and none the sample dictionary has: F4 prepares a new entry.
TEXT = ("Жираф пьёт воду у реки. Барсук копает нору под дубом. Лисица бежит через луг. "
        "Зебра пасётся рядом с антилопой. Крокодил лежит на берегу. Филин сидит на ветке. "
        "Медведь ищет малину. Черепаха ползёт к пруду. Дельфин прыгает над волной. "
        "Кенгуру скачет по степи. Пингвин ныряет в океан. Верблюд шагает по пустыне.")
FIRST = "жираф"
# A megabyte, not read aloud while it comes into the box; Ctrl+End and Up
# then read the line before its last.
BIG = "".join("Ёжик собирает грибы в осеннем лесу %d.\n" % i for i in range(25000)) + "Бегемот купается в тёплой реке."
BIG_WORDS = ["ёжик", "собирает", "грибы", "осеннем"]
ALL_WORDS = {w.lower() for w in re.findall(r"\w+", TEXT)}
# What Orca must not say while the text is read: any of its words (the
# longer ones, which no word of Orca's own holds).
WORDS = sorted(w for w in ALL_WORDS if len(w) >= 4)
heard = {}


def others():
    """The text's words but the one F4 took, which the main window says."""
    return [w for w in WORDS if w != heard.get("word")]


# The reading window's buttons in their Tab order, with their keys as Orca says them.
BUTTONS = [("Открыть", "Ctrl плюс O"), ("Читать", "F5"), ("Пауза", "F6"), ("Стоп", "Esc"), ("Назад", "Alt плюс Вверх"),
           ("Вперёд", "Alt плюс Вниз"), ("Неверно", "F4"), ("Ещё раз", "Shift плюс F4")]
# Signs Orca names aloud where a text should carry its meaning in words.
SIGNS = ["двоеточие", "тире", "круглая", "троеточие", "точка с запятой"]


def learn_word(said):
    """The word F4 took, as the main window says it: «Слова зебра нет в словаре…»."""
    found = re.search(r"Слов[оа] (\w+) (?:нет|есть) в словаре", said)
    heard["word"] = found.group(1).lower() if found else ""
    # The pronunciation box is read with the whole word, its last letter too.
    box = re.search(r"Произносится как\W+текст\W+(\w+)", said)
    check(box is not None and box.group(1).lower() == heard["word"],
          "the pronunciation box is read with the word F4 took, %r: %r" % (heard["word"], box and box.group(1)))
    check(heard["word"] in ALL_WORDS and heard["word"] != FIRST,
          "F4 takes a word of the text heard after its first: %r" % heard["word"])


# Each step: what the user does, the keys, the fragments Orca must say, the
# ones it must not (a function: the word F4 takes is known only then), and
# what the step learns from what was said.
ROAD = [
    ("the main window opens", window_up, ["Проверить"], lambda: [], None),
    ("Ctrl+L loads the dictionary", lambda: keys("ctrl+l"), ["Создана резервная копия словаря"], lambda: [], None),
    ("the message is closed", lambda: keys("Return"), ["Загружено"], lambda: [], None),
    ("Ctrl+T opens the reading window: its name, its text box, what to do", lambda: keys("ctrl+t"),
     ["Чтение текста", "Текст для чтения", "Вставьте текст или откройте файл", "F5"], lambda: SIGNS, None),
] + [
    ("Tab to «%s»: its name and key, in words" % name, lambda: keys("Tab"), [name + " нажимаемая кнопка", "Клавиша " + key],
     lambda: SIGNS, None) for name, key in BUTTONS
] + [
    ("Tab comes round to the text", lambda: keys("Tab"), ["Текст для чтения"], lambda: SIGNS, None),
    ("Ctrl+O asks for a text file", lambda: keys("ctrl+o"), ["Открыть"], lambda: [], None),
    ("its name is typed and the text opens", lambda: (type_text("lesen.txt"), keys("Return")),
     ["Открыт", "lesen"], lambda: [], None),
    ("F5 reads from the start: the state is said, the words are not", lambda: keys("ctrl+Home", "F5"),
     ["Чтение", "Esc, стоп, F6, пауза"], lambda: WORDS + SIGNS, None),
    ("F6 pauses", lambda: keys("F6"), ["Пауза", "F6, продолжить"], lambda: WORDS, None),
    ("F6 goes on", lambda: keys("F6"), ["Чтение продолжено"], lambda: WORDS, None),
    # Arrow keys: a caret moved now would be read as a line by Orca.
    ("Alt+Down reads on from the next sentence", lambda: keys("alt+Down"), ["Следующее предложение"],
     lambda: WORDS, None),
    ("Alt+Up reads from the sentence before", lambda: keys("alt+Up"), ["Предыдущее предложение"], lambda: WORDS, None),
    ("Escape stops", lambda: keys("Escape"), ["Чтение остановлено"], lambda: WORDS, None),
    ("F5 reads on, its keys not told again", lambda: keys("F5"), ["Чтение"], lambda: WORDS + ["Esc"], None),
    ("F4 takes the word heard into the main window: the focus is in the pronunciation box",
     lambda: keys("F4"), ["нет в словаре", "Редактор словаря ударений", "Произносится как"], others, learn_word),
    ("Orca's where am I is in the pronunciation box, on the word", lambda: keys("KP_Enter"),
     ["Произносится как", "{word}"], lambda: ["Текст для чтения"], None),
    ("Enter adds the word", lambda: keys("Return"), ["Добавлено", "{word}"], others, None),
    ("Shift+F4 reads its sentence again: the state is said, the words are not", lambda: keys("shift+F4"),
     ["Чтение предложения", "Предложение прочитано"], others, None),
    ("Ctrl+T goes back to the reading window", lambda: keys("ctrl+t"), ["Текст для чтения"], lambda: [], None),
    ("Ctrl+O asks for a text file again", lambda: keys("ctrl+o"), ["Открыть"], lambda: [], None),
    ("a megabyte opens: the open is said, none of the text", lambda: (type_text("gross.txt"), keys("Return")),
     ["Открыт", "gross"], lambda: BIG_WORDS, None),
    # Orca loses the focus when the file dialog closes: to the main window and back finds it.
    ("Alt+Tab to the main window and Ctrl+T back: the text box is read",
     lambda: (keys("alt+Tab"), time.sleep(1), keys("ctrl+t")), ["Текст для чтения"], lambda: [], None),
    # At the very end Orca says the line is empty: Up reads the one before it.
    ("Ctrl+End and Up read the line before the last", lambda: keys("ctrl+End", "Up"), ["лесу 24999"],
     lambda: [], None),
]


def main():
    with open(os.path.join(os.environ["HOME"], "lesen.txt"), "w", encoding="cp1251") as f:
        f.write(TEXT + "\n")
    with open(os.path.join(os.environ["HOME"], "gross.txt"), "w", encoding="cp1251") as f:
        f.write(BIG)
    sink = SoundSink()
    reader = ScreenReader()
    proc = None
    try:
        sink.start()
        reader.start()
        since = reader.mark()
        os.environ.update(sink.environment())
        proc = start(program_copy(sys.argv[1]), "lexomat.log")
        for step, (what, action, wanted, unwanted, learn) in enumerate(ROAD):
            wanted = [w.replace("{word}", heard.get("word", "")) for w in wanted]
            if step > 0:
                since = reader.mark()
            action()
            reader.wait_said(wanted, since)
            said = reader.quiet(since)
            print("== " + what + "\n" + said.rstrip(), flush=True)
            if learn:
                learn(said)
            missing = [w for w in wanted if not contains(w, said)]
            spoken = [u for u in unwanted() if contains(u, said)]
            check(not missing and not spoken, "%s: missing %r, said %r" % (what, missing, spoken))
    finally:
        if proc is not None:
            stop(proc)
        reader.stop()
        sink.stop()
    verdict()


main()
