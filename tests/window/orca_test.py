"""What Orca speaks while a user draws and asks for help from the keyboard.

Run by orca_test, inside the session it makes; the argument is Orca's debug
log, whose "SPEECH OUTPUT: '...'" entries are what Orca speaks. For each key,
the whole text that the answer box then holds must be spoken once, and the
focus must stay where it was: Orca must not see it move.
"""

import re
import subprocess
import sys
import time

import pyatspi

LOG = sys.argv[1]
ANSWER_BOX = "Réponse de l'oracle"
WAIT = 10  # seconds for Orca to speak
SETTLE = 1.5  # seconds more, in which a second reading would come
failures = []

# An entry of the log starts with its time; its further lines are indented by
# as much as the time takes.
ENTRY = re.compile(r"^\d\d:\d\d:\d\d\.\d{6} - ", re.MULTILINE)
INDENT = " " * 18
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)? ?(?:\{.*\}|None)?", re.DOTALL)


def entries(start):
    with open(LOG, "rb") as log:
        log.seek(start)
        text = log.read().decode("utf-8", errors="replace").replace("\r\n", "\n")
    starts = [m.start() for m in ENTRY.finditer(text)] + [len(text)]
    for begin, end in zip(starts, starts[1:]):
        lines = text[begin:end].rstrip("\n").split("\n")
        first = ENTRY.sub("", lines[0], count=1)
        yield "\n".join([first] + [line.removeprefix(INDENT) for line in lines[1:]])


def spoken(start):
    return [m.group(1) for e in entries(start) if (m := SPEECH.fullmatch(e))]


def log_end():
    with open(LOG, "rb") as log:
        return log.seek(0, 2)


def words(text):
    return " ".join(text.split())


def key(name):
    subprocess.run(["xdotool", "key", "--clearmodifiers", name], check=True)


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and any(w is not None and w.name == "Orvendel" for w in app):
            return app
    return None


def find(condition):
    """The program's first accessible object that meets condition, or None."""
    try:
        app = program()
        return app and pyatspi.findDescendant(app, condition)
    except Exception:  # the program is not there yet, or an object went away while it was read
        return None


def focused():
    found = find(lambda o: o.getState().contains(pyatspi.STATE_FOCUSED))
    return f"{found.name} ({found.getRoleName()})" if found else "nothing"


def answer_box_text():
    box = find(lambda o: o.name == ANSWER_BOX)
    if box is None or not box.getState().contains(pyatspi.STATE_SHOWING):
        return ""
    text = box.queryText()
    return text.getText(0, text.characterCount)


def wait_until(condition, seconds=WAIT):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def spoke(start, wanted):
    return any(wanted in words(s) for s in spoken(start))


def focus_on(name, role):
    """Tabs until the focus is on the control named name, and waits until Orca has said so."""
    start = log_end()
    tabs = 0
    while not focused().startswith(name + " ("):
        if tabs == 8:
            sys.exit(f"orca_test: Tab does not reach {name}; the focus is on {focused()}")
        before = focused()
        key("Tab")
        tabs += 1
        wait_until(lambda: focused() != before)
    if tabs:
        wait_until(lambda: spoke(start, name))
        time.sleep(SETTLE)
    if focused() != f"{name} ({role})":
        failures.append(f"{name} is told as {focused()}, not as a {role}")


def check(case, keys, wanted_start):
    """Presses keys and checks that Orca speaks the answer box's new text once."""
    before = focused()
    start = log_end()
    for name in keys:
        key(name)

    # The box may still show the text before the key for a moment.
    def box_text_heard():
        text = words(answer_box_text())
        return text.startswith(wanted_start) and text in words(" ".join(spoken(start)))

    wait_until(box_text_heard)
    time.sleep(SETTLE)
    text = words(answer_box_text())
    if not text.startswith(wanted_start):
        text = ""
    said = spoken(start)
    heard = words(" ".join(said)).count(text) if text else 0
    focus_moves = [e for e in entries(start) if e.startswith("ORCA: Changing locusOfFocus")]
    print(f"--- {case}: Orca spoke:")
    for s in said:
        print(f"SPEECH OUTPUT: '{s}'")
    problems = []
    if not text:
        problems.append(f"the answer box does not show a text starting with {wanted_start!r}")
    elif heard != 1:
        problems.append(f"the answer was spoken {heard} times, not once: {text!r}")
    if focused() != before:
        problems.append(f"the focus moved from {before} to {focused()}")
    if focus_moves:
        problems.append("Orca saw the focus move: " + "; ".join(focus_moves))
    for problem in problems:
        failures.append(f"{case}: {problem}")


ONE = "Ceci est la réponse à votre question."
TWO = "Ceci est ce qui est pour (à gauche):"
FOUR = "Ceci vous représente (à gauche) :"
HELP = "Aide."

def window():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvendel$"], capture_output=True, text=True)
    return found.stdout.split()[0] if found.stdout.split() else None


if not wait_until(lambda: window() is not None, 20):
    sys.exit("orca_test: the program did not show its window")
subprocess.run(["xdotool", "windowactivate", "--sync", window()], check=True)
if not wait_until(lambda: program() is not None and focused() == "Tirage 1 (push button)", 20):
    sys.exit(f"orca_test: the program did not show its window with the focus on Tirage 1 ({focused()})")
time.sleep(SETTLE)

focus_on("Tirage 2", "push button")
check("Space on Tirage 2", ["space"], TWO)
check("Space on Tirage 2 again", ["space"], TWO)
check("key 4", ["4"], FOUR)
focus_on(ANSWER_BOX, "text")
check("key 1 in the answer box", ["1"], ONE)
check("F1", ["F1"], HELP)
focus_on("Aide", "push button")
check("Space on ?", ["space"], HELP)
focus_on("Tirage 1", "push button")
check("Enter on Tirage 1", ["Return"], ONE)

if failures:
    print("\n".join(["orca_test: what Orca spoke is wrong:"] + failures), file=sys.stderr)
    sys.exit(1)
print("orca_test: every answer and the help were spoken once, and the focus stayed where it was")
