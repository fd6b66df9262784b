#!/usr/bin/python3
"""End to end through the assistive-technology bus (AT-SPI), as a screen reader sees and uses
the program: it reads the tree of the running program and presses only through it.

    accessibility_e2e.py WORK-FOLDER

Run by accessibility_e2e.sh, which starts the program on a display with a session bus, names
its window in VEXTREL_E2E_WINDOW and makes the inputs: WORK-FOLDER/in holds a.txt, b.bin, c.txt to h.txt and extra.txt;
WORK-FOLDER/out is empty.

1. The launch notice opens with the keyboard on "OK, agreed"; nothing behind it can be pressed
   ("Files" there does nothing) or written into; "OK, agreed" closes it.
2. The text screen: every control has a role and a name, each eye button its own; the
   hieroglyph toggle is a checkable switch; a press on "About" behind the open About message
   stacks no second dialog, and no field behind it takes a change; a text typed in through the
   bus is encrypted and the output field reads back the ciphertext; a line of 400,000
   characters set through the bus gets its answer and reads back whole. A ciphertext with a
   changed check piece brings the caution, behind which no field takes a change either.
3. "Files": the keyboard lands on the files screen's first control. Nine files chosen in the
   picker form a list that says its count and each item's place; a press on "extra.txt"
   removes that file. The batch's status is read from the wait screen as it changes, its bar
   is a read-only progress bar named for what it measures, nothing behind the wait screen is
   usable or takes a change, and the report reads back a line per file; a press or a change
   behind the report does nothing. Back on the text screen the keyboard is on its first
   control.

"Takes no change": every editable-text call (set, insert, delete, paste, cut) on the field
leaves its text as it was.

A wait for a state gives up after a minute; a wrong state fails at once.
"""

import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

WAIT_SECONDS = float(os.environ.get("VEXTREL_E2E_WAIT", "60"))
APP_NAME = "Vextrel EA ZKL"
PASSWORD = "correct horse battery"
BASE64 = set("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition):
    """The value of condition() once it is truthy; fails when a minute has gone by first."""
    deadline = time.monotonic() + WAIT_SECONDS
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(f"{what} (waited {WAIT_SECONDS:.0f} s)")
        time.sleep(0.1)


def asked(question, otherwise):
    """The answer, or `otherwise` when the object has gone meanwhile (a dialog that closed)."""
    try:
        return question()
    except GLib.GError:
        return otherwise


def walk(node):
    yield node
    for i in range(asked(lambda: node.childCount, 0)):
        child = asked(lambda: node.getChildAtIndex(i), None)
        if child is not None:
            yield from walk(child)


def has(node, state):
    def ask():
        # Asked afresh: the bus library keeps the states it has seen and mends them from change
        # events, which may still be on their way when the test looks.
        node.clearCache()
        return node.getState().contains(state)

    return asked(ask, False)


def showing(node):
    return has(node, pyatspi.STATE_SHOWING)


def role_of(node):
    return asked(node.getRoleName, "")


def name_of(node):
    return asked(lambda: node.name, "")


def find_all(root, role, only_showing=True):
    return [n for n in walk(root) if role_of(n) == role and (not only_showing or showing(n))]


def find(root, role, name=None, only_showing=True):
    """The first object of this role (and name) in the tree under root, or None."""
    for node in find_all(root, role, only_showing):
        if name is None or name_of(node) == name:
            return node
    return None


def action_names(node):
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return []
    return [actions.getName(i) for i in range(actions.nActions)]


def press(node):
    """Presses as a screen reader does. Behind a dialog a control offers no press; it is asked
    for one all the same, as a tool that remembered the control from before would."""
    try:
        actions = node.queryAction()
    except NotImplementedError:
        return False
    names = action_names(node)
    try:
        return actions.doAction(names.index("Press") if "Press" in names else 0)
    except GLib.GError:
        # Refused by the program: what it offers no press for cannot be pressed.
        return False


def set_text(node, text):
    if not node.queryEditableText().setTextContents(text):
        fail(f"the field '{node.name}' took no text")


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def input_field(app):
    """The input field as it shows: the editor, or the view of a large text."""
    return find(app, "text", "Input Text")


def password_field(app):
    return find(app, "password text", "Password or passphrase")


def expect_no_change_taken(app, where):
    """Behind an open dialog every way of changing a field's text is refused."""
    fields = [f for f in (input_field(app), password_field(app)) if f is not None]
    if not fields:
        fail(f"no field behind {where}")
    for field in fields:
        before = text_of(field)
        edit = field.queryEditableText()
        edit.setTextContents("changed from behind")
        edit.insertText(0, "inserted", len("inserted"))
        edit.deleteText(0, 2)
        edit.pasteText(0)
        edit.cutText(0, 2)
        after = text_of(field)
        if after != before:
            fail(f"'{name_of(field)}' behind {where} took a change: '{before}' -> '{after}'")
    print(f"{where}: no field behind it took a change")


def dialog(app, name):
    return find(app, "dialog", name)


def no_dialog(app):
    return not find_all(app, "dialog")


def expect_named_controls(root, where):
    """Every control (whatever can take the focus, be pressed or toggled) has a role and a
    name. A scroll bar is part of the view it scrolls, which has the name."""
    for node in walk(root):
        if not showing(node):
            continue
        pressable = {"Press", "Toggle", "ShowMenu"} & set(action_names(node))
        if not (has(node, pyatspi.STATE_FOCUSABLE) or pressable):
            continue
        role = node.getRoleName()
        if role in ("", "unknown", "invalid"):
            fail(f"{where}: a control without a role, named '{node.name}'")
        if not node.name.strip():
            fail(f"{where}: a {role} without a name")


def expect_unpressable(node, what):
    if has(node, pyatspi.STATE_ENABLED) or has(node, pyatspi.STATE_SENSITIVE):
        fail(f"{what} is offered as usable behind an open dialog")
    if "Press" in action_names(node):
        fail(f"{what} offers a press behind an open dialog")


def find_app():
    def found():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == APP_NAME:
                return app
        return None

    return wait_for("the program did not appear on the accessibility bus", found)


def launch_notice(app):
    notice = wait_for("the launch notice was not shown", lambda: dialog(app, "Launch notice"))
    agree = wait_for("no 'OK, agreed'", lambda: find(notice, "push button", "OK, agreed"))
    if find(notice, "push button", "No way, exit app") is None:
        fail("no 'No way, exit app' in the launch notice")
    expect_named_controls(notice, "the launch notice")
    wait_for("the keyboard is not on 'OK, agreed'", lambda: has(agree, pyatspi.STATE_FOCUSED))
    expect_no_change_taken(app, "the launch notice")

    files = find(app, "push button", "Files")
    if files is None:
        fail("no 'Files' button behind the launch notice")
    expect_unpressable(files, "'Files'")
    press(files)
    # A press on "Files" that had been taken would have switched screens before the press on
    # "OK, agreed", which comes after it, closes the notice.
    press(agree)
    wait_for("the launch notice did not close", lambda: no_dialog(app))
    if find(app, "filler", "Files screen") is not None:
        fail("the press on 'Files' behind the launch notice switched screens")
    if find(app, "filler", "Text screen") is None:
        fail("the text screen is gone after the launch notice")
    wait_for(
        "'Files' is not usable once the notice has closed",
        lambda: has(find(app, "push button", "Files"), pyatspi.STATE_ENABLED),
    )
    print("launch notice: nothing behind it reachable; closed by OK, agreed")


def hieroglyph_toggle(app):
    def toggle():
        for node in walk(app):
            if showing(node) and node.name.startswith("Hieroglyphs"):
                return node
        return None

    switch = toggle()
    if switch is None:
        fail("no hieroglyph toggle")
    if switch.getRoleName() not in ("check box", "toggle button"):
        fail(f"the hieroglyph toggle is a {switch.getRoleName()}, not a switch")
    if switch.name != "Hieroglyphs off" or has(switch, pyatspi.STATE_CHECKED):
        fail(f"the toggle starts as '{switch.name}', checked {has(switch, pyatspi.STATE_CHECKED)}")
    press(switch)
    wait_for(
        "the toggle did not turn on",
        lambda: toggle().name == "Hieroglyphs on" and has(toggle(), pyatspi.STATE_CHECKED),
    )
    press(toggle())
    wait_for(
        "the toggle did not turn off",
        lambda: toggle().name == "Hieroglyphs off" and not has(toggle(), pyatspi.STATE_CHECKED),
    )
    print("hieroglyph toggle: a checkable switch, checked while on")


def about_without_stacking(app):
    about = find(app, "push button", "About")
    press(about)
    message = wait_for("the About message did not open", lambda: dialog(app, "Message"))
    text = wait_for(
        "the About text cannot be read",
        lambda: next((n.name for n in find_all(message, "label") if "App version" in n.name), ""),
    )
    if len(text) < 200:
        fail(f"the About text reads '{text}'")
    expect_named_controls(message, "the About message")
    expect_unpressable(about, "'About' behind the About message")
    expect_no_change_taken(app, "the About message")
    press(about)
    # A second message would have opened before "OK", pressed after it, closes the first.
    press(find(message, "push button", "OK"))
    wait_for("the About message did not close", lambda: no_dialog(app))
    print("about: readable; a press behind it opened nothing")


def encrypt_text(app):
    fields = [n for n in find_all(app, "text") if name_of(n) == "Input Text"]
    field = next((n for n in fields if has(n, pyatspi.STATE_EDITABLE)), None)
    if field is None:
        fail("no editable input field")
    set_text(field, "A secret for the screen reader.")
    for name in ("Password or passphrase", "Password / passphrase check"):
        set_text(find(app, "password text", name), PASSWORD)
    press(find(app, "push button", "Encrypt Text Input"))
    output = find(app, "text", "Output Text (Read-Only)")
    if output is None:
        fail("no output field")
    cipher = wait_for("the output field never read back a ciphertext", lambda: text_of(output))
    if not no_dialog(app):
        fail("a dialog is open after the encryption")
    if len(cipher) < 100 or any(c not in BASE64 for c in cipher):
        fail(f"the output field reads '{cipher[:80]}...', not a ciphertext")
    print(f"text: encrypted; the output field reads {len(cipher)} characters of ciphertext")
    return cipher


def eye_buttons(app):
    """Each eye button is named for the field it sits in."""
    for name in ("Show password", "Show password check"):
        if find(app, "push button", name) is None:
            fail(f"no eye button named '{name}'")
    print("eye buttons: one for each field, each with its own name")


def long_line(app):
    """A line of 400,000 characters set through the bus gets its answer, and reads back."""
    line = "L" * 400_000
    set_text(input_field(app), line)
    field = wait_for("the long line is not shown", lambda: input_field(app))
    length = field.queryText().characterCount
    if length != len(line) or text_of(field)[:10] != line[:10]:
        fail(f"the input field holds {length} characters after the long line was set")
    press(find(app, "push button", "Clear Input"))
    wait_for("Clear Input did not bring the editor back",
             lambda: has(input_field(app), pyatspi.STATE_EDITABLE)
             and input_field(app).queryText().characterCount == 0)
    print("long line: set through the bus, answered, read back whole")


def caution(app, cipher):
    """A changed check piece: the caution, and nothing behind it takes a change."""
    at = len(cipher) - 10
    changed = cipher[:at] + ("B" if cipher[at] == "A" else "A") + cipher[at + 1:]
    set_text(input_field(app), changed)
    press(find(app, "push button", "Decrypt Text Input"))
    shown = wait_for("the caution did not open", lambda: dialog(app, "Caution"))
    understood = find(shown, "push button", "Understood")
    wait_for("the keyboard is not on 'Understood'", lambda: has(understood, pyatspi.STATE_FOCUSED))
    expect_no_change_taken(app, "the caution")
    press(understood)
    wait_for("the caution did not close", lambda: no_dialog(app))
    press(find(app, "push button", "Clear Input"))


def switch_screens(app, button, screen_name, first_control):
    """Presses `button` and expects the keyboard on the new screen's first control."""
    press(find(app, "push button", button))
    screen = wait_for(f"the {screen_name} did not open", lambda: find(app, "filler", screen_name))
    focused = wait_for(
        f"nothing on the {screen_name} has the keyboard",
        lambda: next((n for n in walk(screen) if has(n, pyatspi.STATE_FOCUSED)), None),
    )
    if name_of(focused) != first_control:
        fail(f"the keyboard is on '{name_of(focused)}', not the {screen_name}'s first control")
    expect_named_controls(screen, f"the {screen_name}")
    print(f"{screen_name}: the keyboard is on its first control, {first_control}")


def answer_picker(app, title, answer, accept):
    picker = wait_for(f"the picker '{title}' did not open", lambda: dialog(app, title))
    name_field = wait_for(
        "the picker has no name field",
        lambda: find(picker, "text", "File name:") or find(picker, "text", "Directory:"),
    )
    set_text(name_field, answer)

    def usable():
        button = find(picker, "push button", accept)
        return button if button is not None and has(button, pyatspi.STATE_ENABLED) else None

    button = wait_for(f"the picker's '{accept}' is not usable", usable)
    press(button)
    wait_for(f"the picker '{title}' did not close", lambda: dialog(app, title) is None)
    # Without a window manager nothing gives the keyboard back to the program's window when a
    # window of its own closes; a desktop would, so the test does.
    subprocess.run(["xdotool", "windowfocus", "--sync", os.environ["VEXTREL_E2E_WINDOW"]],
                   check=True, timeout=WAIT_SECONDS)


def file_items(app):
    listing = find(app, "list", "Selected Files")
    if listing is None:
        return None, []
    return listing, [n for n in find_all(listing, "list item")]


# The files chosen, in the picker's order; "extra.txt" is then removed from the list.
CHOSEN = ["a.txt", "b.bin", "extra.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt"]
KEPT = [name for name in CHOSEN if name != "extra.txt"]


def choose_files(app, work):
    press(find(app, "push button", "File Picker"))
    answer_picker(app, "Select Files", " ".join(f'"{work}/in/{n}"' for n in CHOSEN), "Open")

    def listed(count):
        listing, items = file_items(app)
        return listing if listing is not None and len(items) == count else None

    total = len(CHOSEN)
    listing = wait_for(f"the list does not show {total} files", lambda: listed(total))
    if name_of(listing) != "Selected Files" or listing.description != f"{total} files":
        fail(f"the list is '{name_of(listing)}' saying '{listing.description}'")
    _, items = file_items(app)
    for position, (item, name) in enumerate(zip(items, CHOSEN), start=1):
        if name_of(item) != name:
            fail(f"item {position} is '{name_of(item)}', not '{name}'")
        want = (f"File {position} of {total}: {work}/in/{name}. "
                "Pressing it removes the file from the list.")
        if item.description != want:
            fail(f"item {position} says '{item.description}'")
        if "Press" not in action_names(item):
            fail(f"item {position} cannot be pressed")
    press(items[CHOSEN.index("extra.txt")])
    listing = wait_for("a press on 'extra.txt' did not remove it", lambda: listed(len(KEPT)))
    if [name_of(i) for i in file_items(app)[1]] != KEPT:
        fail(f"the list holds {[name_of(i) for i in file_items(app)[1]]} after the removal")
    wait_for("the list does not say '8 files'", lambda: listing.description == "8 files")
    wait_for(
        "the last item does not say its new place",
        lambda: file_items(app)[1][-1].description.startswith("File 8 of 8: "),
    )
    print(f"file list: a list of {total} that says its count and each place; a press removed one")


def choose_folder(app, work):
    label = find(app, "push button", "Click to Select Write Destination Folder")
    if label is None:
        fail("no destination label to press")
    press(label)
    answer_picker(app, "Select Write Destination Folder", f"{work}/out", "Choose")
    wait_for(
        "the destination label does not read the chosen folder",
        lambda: any(f"{work}/out" in b.name for b in find_all(app, "push button")),
    )


def run_files(app, work):
    for name in ("Password or passphrase", "Password / passphrase check"):
        set_text(find(app, "password text", name), PASSWORD)
    press(find(app, "push button", "Encrypt Selected Files"))

    # The status is read as a screen reader reads it, over and over while the run goes on. Each
    # file's status stands for half a second at least (the batch pauses between files), so of
    # eight files several are read however busy the machine.
    seen = []

    checked_behind_wait = []

    def report_or_status():
        wait = dialog(app, "Please wait")
        if wait is not None:
            behind = find(app, "push button", "About")
            if behind is not None and has(behind, pyatspi.STATE_ENABLED):
                fail("'About' is usable behind the wait screen")
            bar = find(wait, "progress bar")
            if bar is not None and not checked_behind_wait:
                expect_read_only_bar(bar)
                expect_no_change_taken(app, "the wait screen")
                checked_behind_wait.append(True)
            for label in find_all(wait, "label"):
                status = name_of(label)
                if status.startswith("File ") and status.split(":")[0] not in seen:
                    seen.append(status.split(":")[0])
        return dialog(app, "Result report")

    report = wait_for("no result report", report_or_status)
    if not checked_behind_wait:
        fail("the wait screen's bar was never seen")
    ordered = sorted(seen, key=lambda s: int(s.split()[1]))
    if len(seen) < 3 or seen != ordered or any(not s.endswith(" of 8") for s in seen):
        fail(f"the wait screen's status was not read as it changed: {seen}")
    print(f"wait screen: its status was read as it changed: {seen}")

    lines = [n.name for n in find_all(report, "label") if n.name.startswith("Success: ")]
    for name in KEPT:
        if not any(name in line for line in lines):
            fail(f"the report reads no line for {name}: {lines}")
    written = sorted(os.listdir(os.path.join(work, "out")))
    if written != sorted(f"{name}.vextrel" for name in KEPT):
        fail(f"the folder holds {written}")
    expect_named_controls(report, "the report")

    about = find(app, "push button", "About")
    expect_unpressable(about, "'About' behind the report")
    expect_no_change_taken(app, "the report")
    press(about)
    press(find(report, "push button", "OK"))
    wait_for("the report did not close", lambda: no_dialog(app))
    print("report: a line per file read back; a press behind it opened nothing")


def expect_read_only_bar(bar):
    """The progress bar offers nothing to change it, and says what it measures."""
    actions = action_names(bar)
    if actions:
        fail(f"the progress bar offers {actions}")
    try:
        bar.queryValue()
        fail("the progress bar offers a value to set")
    except NotImplementedError:
        pass
    if name_of(bar) in ("", "Progress"):
        fail(f"the progress bar is named '{name_of(bar)}'")
    print(f"wait screen: a read-only progress bar named '{name_of(bar)}'")


def main():
    work = sys.argv[1]
    app = find_app()
    launch_notice(app)
    text_screen = find(app, "filler", "Text screen")
    expect_named_controls(text_screen, "the text screen")
    hieroglyph_toggle(app)
    eye_buttons(app)
    about_without_stacking(app)
    cipher = encrypt_text(app)
    long_line(app)
    caution(app, cipher)
    switch_screens(app, "Files", "Files screen", "Decrypt Selected Files")
    choose_files(app, work)
    choose_folder(app, work)
    run_files(app, work)
    switch_screens(app, "Text", "Text screen", "Decrypt Text Input")
    print("e2e: the program reads and works through the accessibility bus")


if __name__ == "__main__":
    main()
