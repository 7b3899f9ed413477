#!/usr/bin/python3
"""A second copy of the program started while the first runs says so, as a
screen reader reads it, and ends; once the first is gone (even killed), the
next copy starts as usual.
Usage: two_copies.py LEXOMAT_BINARY
"""
import subprocess
import sys
import time

from desktop import (TITLE, app_of, app_of_process, check, dialog_text, keys, program_copy, start, stop, verdict,
                     wait_for, window)


def main():
    program = program_copy(sys.argv[1])
    first = start(program, "first.log")
    second = None
    third = None
    try:
        app = wait_for("the first copy", lambda: app_of("lexomat"))
        wait_for("its window", lambda: window(app, TITLE))

        second = start(program, "second.log")
        box, labels = wait_for("the second copy's message",
                               lambda: app_of_process(second.pid) and dialog_text(app_of_process(second.pid)))
        check(any("уже запущен" in l for l in labels), "the second copy says the first runs: %r" % labels)
        subprocess.run(["xdotool", "search", "--sync", "--pid", str(second.pid), "--name", "Lexomat",
                        "windowactivate", "--sync"], check=False, stdout=subprocess.DEVNULL)
        keys("Return")
        check(second.wait(20) == 1, "the second copy ends")
        check(first.poll() is None, "the first copy goes on")

        first.kill()
        first.wait()
        third = start(program, "third.log")
        wait_for("the next copy's window after the first was killed",
                 lambda: app_of_process(third.pid) and window(app_of_process(third.pid), TITLE))
        check(third.poll() is None, "the next copy starts after the first was killed")
    finally:
        for p in (first, second, third):
            if p is not None:
                stop(p)
    verdict()


main()
