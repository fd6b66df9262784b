#!/usr/bin/python3
"""Closing the window during a file run, as a person does it: through the accessibility bus
(AT-SPI) for what a screen reader would do, the keyboard, and the window manager's close.

    window_close_e2e.py close|sigterm WORK-FOLDER

Run by window_close_e2e.sh, which starts the program under a window manager, names its process
in VEXTREL_E2E_PID and its window in VEXTREL_E2E_WINDOW, and makes WORK-FOLDER/in/first.txt and
WORK-FOLDER/in/big.bin; the run writes into WORK-FOLDER/out-CASE. The script returns once the
program has been told to end; the shell checks how it ended and what the folder holds.

A wait for a state gives up after a minute; a wrong state fails at once.
"""

import os
import signal
import subprocess
import sys
import time

import pyatspi

from accessibility_e2e import (PASSWORD, WAIT_SECONDS, answer_picker, dialog, fail, find,
                               find_app, has, press, set_text, wait_for)


def key(*keys):
    subprocess.run(["xdotool", "key", *keys], check=True, timeout=WAIT_SECONDS)


def agree_with_enter(app):
    notice = wait_for("the launch notice was not shown", lambda: dialog(app, "Launch notice"))
    agree = wait_for("no 'OK, agreed'", lambda: find(notice, "push button", "OK, agreed"))
    wait_for("the keyboard is not on 'OK, agreed'", lambda: has(agree, pyatspi.STATE_FOCUSED))
    key("Return")
    wait_for("Enter did not agree", lambda: dialog(app, "Launch notice") is None)


def start_batch(app, work, case):
    press(find(app, "push button", "Files"))
    wait_for("the files screen did not open", lambda: find(app, "filler", "Files screen"))
    press(find(app, "push button", "File Picker"))
    answer_picker(app, "Select Files", f'"{work}/in/first.txt" "{work}/in/big.bin"', "Open")
    label = wait_for("no destination label",
                     lambda: find(app, "push button", "Click to Select Write Destination Folder"))
    press(label)
    answer_picker(app, "Select Write Destination Folder", f"{work}/out-{case}", "Choose")
    for name in ("Password or passphrase", "Password / passphrase check"):
        set_text(find(app, "password text", name), PASSWORD)

    # Enter on "Encrypt Selected Files", and at once a second one: the second must not reach
    # the wait screen's Cancel.
    encrypt = find(app, "push button", "Encrypt Selected Files")
    encrypt.queryComponent().grabFocus()
    wait_for("the keyboard is not on Encrypt", lambda: has(encrypt, pyatspi.STATE_FOCUSED))
    key("Return", "Return")
    wait = wait_for("the wait screen did not open", lambda: dialog(app, "Please wait"))
    cancel = wait_for("the wait screen has no Cancel", lambda: find(wait, "push button", "Cancel"))
    if has(cancel, pyatspi.STATE_FOCUSED):
        fail("the keyboard is on Cancel")
    partial = os.path.join(work, f"out-{case}", ".big.bin.vextrel.vextrel-partial")
    wait_for("big.bin is not being written",
             lambda: os.path.exists(partial) and os.path.getsize(partial) > 0)
    if find(wait, "push button", "Cancelling...") is not None:
        fail("the second Enter cancelled the batch")
    print(f"{case}: a second Enter left the run going; the keyboard is not on Cancel")
    return wait, partial


def window_exists():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                            os.environ["VEXTREL_E2E_PID"]], capture_output=True, text=True,
                           timeout=WAIT_SECONDS)
    return os.environ["VEXTREL_E2E_WINDOW"] in found.stdout.split()


def close_window():
    """The window manager's close, as a click on the title bar's cross would ask it."""
    subprocess.run(["xdotool", "windowactivate", "--sync", os.environ["VEXTREL_E2E_WINDOW"]],
                   check=True, timeout=WAIT_SECONDS)
    key("alt+F4")


def growing(path):
    size = os.path.getsize(path)
    return lambda: os.path.exists(path) and os.path.getsize(path) > size


def close_case(app, work):
    wait, partial = start_batch(app, work, "close")

    close_window()
    question = wait_for("no question after the close", lambda: dialog(app, "Close during a run"))
    keep = find(question, "push button", "Keep running")
    if keep is None or find(question, "push button", "Stop and close") is None:
        fail("the question lacks its two answers")
    wait_for("the keyboard is not on 'Keep running'", lambda: has(keep, pyatspi.STATE_FOCUSED))
    if not window_exists():
        fail("the window went away during the run")
    key("Return")
    wait_for("'Keep running' did not close the question",
             lambda: dialog(app, "Close during a run") is None)
    wait_for("the run did not go on after 'Keep running'", growing(partial))
    if dialog(app, "Please wait") is None:
        fail("the wait screen is gone after 'Keep running'")
    print("close: the window stayed and asked; 'Keep running' kept the run going")

    close_window()
    question = wait_for("no question after the second close",
                        lambda: dialog(app, "Close during a run"))
    press(find(question, "push button", "Stop and close"))
    print("close: 'Stop and close' pressed")


def sigterm_case(app, work):
    start_batch(app, work, "sigterm")
    os.kill(int(os.environ["VEXTREL_E2E_PID"]), signal.SIGTERM)
    print("sigterm: sent in the middle of big.bin")


def main():
    case, work = sys.argv[1], sys.argv[2]
    app = find_app()
    agree_with_enter(app)
    if case == "close":
        close_case(app, work)
    else:
        sigterm_case(app, work)
    # The window stays until the run has stopped; then the program ends.
    deadline = time.monotonic() + WAIT_SECONDS
    while window_exists() and time.monotonic() < deadline:
        time.sleep(0.1)


if __name__ == "__main__":
    main()
