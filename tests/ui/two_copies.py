#!/usr/bin/python3
"""A second start of the program while the first runs brings the first one's
window to the front and ends at once; only when the first does not answer (it
is stopped) does the second say, as a screen reader reads it, that the editor
runs already. Once the first is gone (even killed), the next copy starts as
usual and is the one a later start brings up.
Usage: two_copies.py LEXOMAT_BINARY
"""
import signal
import subprocess
import time
import sys

from desktop import (TITLE, app_of, app_of_process, check, dialog_text, keys, program_copy, start, stop, verdict,
                     wait_for, window)


def x_window_of(pid):
    out = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(pid), "--name", TITLE],
                         capture_output=True, text=True, timeout=20).stdout.split()
    return out[0] if out else None


def active_pid():
    out = subprocess.run(["xdotool", "getactivewindow", "getwindowpid"], capture_output=True, text=True)
    return int(out.stdout) if out.returncode == 0 and out.stdout.strip() else None


def minimized_then_raised(program, first, log_name):
    """Minimizes the window of @p first, starts another copy, and checks that
    the copy ends at once with @p first's window shown and active."""
    win = x_window_of(first.pid)
    # The window manager tells the new active window in its own time, and a
    # window mapped just now may be activated after it was minimized: then
    # it is minimized again.
    deadline = time.monotonic() + 20
    subprocess.run(["xdotool", "windowminimize", "--sync", win], check=True)
    while active_pid() == first.pid and time.monotonic() < deadline:
        time.sleep(0.5)
        if active_pid() == first.pid:
            subprocess.run(["xdotool", "windowminimize", "--sync", win], check=True)
    check(active_pid() != first.pid, "the first window is minimized")
    later = start(program, log_name)
    try:
        check(later.wait(20) == 0, "the later start ends with status 0")
    except subprocess.TimeoutExpired:
        check(False, "the later start ends")
    check(wait_for("the first window to come back", lambda: active_pid() == first.pid, 10),
          "the first window is active again")
    check(first.poll() is None, "the first copy goes on")
    return later


def main():
    program = program_copy(sys.argv[1])
    first = start(program, "first.log")
    procs = [first]
    try:
        app = wait_for("the first copy", lambda: app_of("lexomat"))
        wait_for("its window", lambda: window(app, TITLE))
        procs.append(minimized_then_raised(program, first, "second.log"))

        # A first copy that cannot answer: the later start says so and ends.
        first.send_signal(signal.SIGSTOP)
        stuck = start(program, "stuck.log")
        procs.append(stuck)
        box, labels = wait_for("the later copy's message",
                               lambda: app_of_process(stuck.pid) and dialog_text(app_of_process(stuck.pid)))
        check(any("уже запущен" in l for l in labels), "the later copy says the first runs: %r" % labels)
        subprocess.run(["xdotool", "search", "--sync", "--pid", str(stuck.pid), "--name", "Lexomat",
                        "windowactivate", "--sync"], check=False, stdout=subprocess.DEVNULL)
        keys("Return")
        check(stuck.wait(20) == 1, "the later copy ends")
        first.send_signal(signal.SIGCONT)

        # Killed, the first leaves its lock and its socket behind; the next copy takes both over.
        first.kill()
        first.wait()
        third = start(program, "third.log")
        procs.append(third)
        wait_for("the next copy's window after the first was killed",
                 lambda: app_of_process(third.pid) and window(app_of_process(third.pid), TITLE))
        check(third.poll() is None, "the next copy starts after the first was killed")
        procs.append(minimized_then_raised(program, third, "fourth.log"))
    finally:
        for p in procs:
            stop(p)
    verdict()


main()
