# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What Orca, in French, speaks and shows in braille while a user draws, asks
for help, reads the answer and reviews the window from the keyboard.

Run by orca_test, inside the session it makes; the arguments are Orca's debug
log and the program's deck folder, a copy whose cards may be taken away. The
log's "SPEECH OUTPUT: '...'" entries are what Orca speaks and its
"BRAILLE LINE: '...'" entries what it shows in braille. Every wait is for
something seen (Orca's words in its log, the window, the focus), until a
deadline; a failed check says what it waited for.
"""

import ctypes
import os
import re
import signal
import subprocess
import sys
import time

import pyatspi

LOG = sys.argv[1]
DECK = sys.argv[2]
ANSWER_BOX = "Réponse de l'oracle"
DEADLINE = 20  # seconds for anything awaited
BOX_ROLES = ["À gauche", "À droite", "En haut", "En bas", "Extrême droite"]
failures = []

# An entry of the log starts with its time; its further lines are indented by
# as much as the time takes.
ENTRY = re.compile(rb"^\d\d:\d\d:\d\d\.\d{6} - ", re.MULTILINE)
INDENT = " " * 18
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\S+)? ?(?:\[?\{.*\}\]?|None)?", re.DOTALL)
BRAILLE = re.compile(r"BRAILLE LINE: +'(.*)'", re.DOTALL)
INTERRUPT = "DEFAULT: Interrupting presentation"


def entries(start, end=None):
    """The log's entries from byte offset start (to end), as (offset, text)."""
    with open(LOG, "rb") as log:
        log.seek(start)
        data = log.read() if end is None else log.read(end - start)
    starts = [m.start() for m in ENTRY.finditer(data)] + [len(data)]
    found = []
    for begin, stop in zip(starts, starts[1:]):
        text = data[begin:stop].decode("utf-8", errors="replace").replace("\r\n", "\n").rstrip("\n")
        lines = text.split("\n")
        first = ENTRY.sub(b"", lines[0].encode(), count=1).decode("utf-8", errors="replace")
        found.append((start + begin, "\n".join([first] + [line.removeprefix(INDENT) for line in lines[1:]])))
    return found


def spoken(start, end=None):
    return [(at, m.group(1)) for at, e in entries(start, end) if (m := SPEECH.fullmatch(e))]


def said(start, end=None):
    return [s for _, s in spoken(start, end)]


def log_end():
    with open(LOG, "rb") as log:
        return log.seek(0, 2)


def words(text):
    return " ".join(text.split())


class Work:
    """What Orca has handled, from the marks its log puts around its work,
    read as the log grows: whether every event it queued has been taken off
    its queue, every event or key it began is done, and every command key it
    took has been carried out; and how many keys it has seen."""

    MARKS = re.compile(rb"^(?:[\d:.]+ - EVENT MANAGER: (Queueing|Dequeued) "
                       rb"|(vvvvv|\^\^\^\^\^) (PROCESS|CONSUME) (ATSPI_KEY_(PRESSED|RELEASED)_EVENT)?"
                       rb"|[\d:.]+ - (CONSUME:  True \(Script indication\)))", re.MULTILINE)

    def __init__(self):
        self.read = 0
        self.queued = self.open = self.commands = self.keys = 0
        self.in_press = False

    def update(self):
        with open(LOG, "rb") as log:
            log.seek(self.read)
            data = log.read()
        data = data[:data.rfind(b"\n") + 1]  # whole lines only
        self.read += len(data)
        for m in self.MARKS.finditer(data):
            queue, edge, kind, key_event, press_or_release, command = m.groups()
            if queue:
                self.queued += 1 if queue == b"Queueing" else -1
            elif command:
                # A command key that Orca takes is carried out right after its event is done.
                self.commands += self.in_press
            else:
                begins = edge == b"vvvvv"
                self.open += 1 if begins else -1
                if kind == b"PROCESS" and begins:
                    self.in_press = press_or_release == b"PRESSED"
                    self.keys += key_event is not None
                if kind == b"CONSUME" and not begins and press_or_release == b"PRESSED":
                    self.commands -= 1
        return self

    def done(self):
        self.update()
        return self.queued == 0 and self.open == 0 and self.commands <= 0

    def keys_seen(self):
        return self.update().keys


orca_work = Work()


def key(*names):
    """Presses keys as xdotool names them, a combination such as Insert+KP_Home
    one key at a time, each once Orca has handled all it was given. Qt 6.4's
    AT-SPI bridge holds each key at most 100 ms for Orca to say whether it
    takes it, then gives it to the program all the same: a key that found Orca
    busy would, if it is Orca's, reach the program too, and Orca could see an
    answer's words before the key that asked for them."""
    for combination in names:
        parts = combination.split("+")
        for action, part in [("keydown", p) for p in parts] + [("keyup", p) for p in reversed(parts)]:
            if not wait_until(orca_work.done):
                sys.exit(f"orca_test: waited {DEADLINE} s for Orca to handle its events before {action} {part}")
            seen = orca_work.keys_seen()
            subprocess.run(["xdotool", action, part], check=True)
            if not wait_until(lambda: orca_work.keys_seen() > seen):
                sys.exit(f"orca_test: waited {DEADLINE} s for Orca to see {action} {part}")


def wait_until(condition, seconds=DEADLINE):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def first_heard(start, wanted):
    """The offset of the first speech from start that holds wanted, or None."""
    return next((at for at, s in spoken(start) if wanted in words(s)), None)


def handled(start, name):
    """Whether Orca has carried out the command of key name pressed after start."""
    with open(LOG, "rb") as log:
        log.seek(start)
        return f"^^^^^ CONSUME ATSPI_KEY_PRESSED_EVENT: '{name}'".encode() in log.read()


def print_heard(case, start, end=None, braille=False):
    print(f"--- {case}: Orca spoke:")
    for at, e in entries(start, end):
        if SPEECH.fullmatch(e) or (braille and BRAILLE.fullmatch(e)) or e.startswith(INTERRUPT):
            print(e.split("\n")[0])


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and any(w is not None and w.name == "Orvendel" for w in app):
            return app
    return None


def find(condition, all_of_them=False):
    """The program's first accessible object that meets condition (or all of them)."""
    try:
        app = program()
        if app is None:
            return [] if all_of_them else None
        if all_of_them:
            return pyatspi.findAllDescendants(app, condition)
        return pyatspi.findDescendant(app, condition)
    except Exception:  # the program is not there yet, or an object went away while it was read
        return [] if all_of_them else None


def focused():
    found = find(lambda o: o.getState().contains(pyatspi.STATE_FOCUSED))
    if not found:
        return "nothing"
    # AT-SPI 2.46 (Debian 12) names the role "push button", 2.56 (Debian 13) "button".
    role = "push button" if found.getRole() == pyatspi.ROLE_PUSH_BUTTON else found.getRoleName()
    return f"{found.name} ({role})"


def answer_box():
    return find(lambda o: o.name == ANSWER_BOX)


def answer_box_text():
    box = answer_box()
    if box is None or not box.getState().contains(pyatspi.STATE_SHOWING):
        return ""
    text = box.queryText()
    return text.getText(0, text.characterCount)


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
        if not wait_until(lambda: focused() != before):
            sys.exit(f"orca_test: waited {DEADLINE} s for Tab to move the focus from {before}")
    if tabs and not wait_until(lambda: first_heard(start, name) is not None):
        sys.exit(f"orca_test: waited {DEADLINE} s for Orca to say {name!r} as the focus reached it")
    if focused() != f"{name} ({role})":
        failures.append(f"{name} is told as {focused()}, not as a {role}")
    if tabs:
        # Orca handles the program's events in order: the first move of the
        # focus comes after anything the step before made it say.
        moves = [at for at, e in entries(start) if e.startswith("ORCA: Changing locusOfFocus")]
        answers.settle(moves[0] if moves else first_heard(start, name))


class Answers:
    """Checks that each key's answer is heard once and shown in braille, and
    that the focus stays. Whether a reading came twice is known once Orca
    has spoken for the next step: it handles the program's events in order."""

    def __init__(self):
        self.pending = None

    def check(self, case, keys, wanted_start):
        before = focused()
        start = log_end()
        key(*keys)

        def heard():
            text = words(answer_box_text())
            return text.startswith(wanted_start) and first_heard(start, text) is not None

        if not wait_until(heard):
            print_heard(case, start, braille=True)
            failures.append(f"{case}: waited {DEADLINE} s for Orca to speak the answer box's text, "
                            f"starting with {wanted_start!r}; the box shows {words(answer_box_text())[:80]!r}")
            self.pending = None
            return
        text = words(answer_box_text())
        self.settle(first_heard(start, text))
        self.pending = (case, start, text, before, focused())

    def settle(self, end):
        """Judges the check before on what Orca said up to end, where the next
        step's own words were heard."""
        if self.pending is None:
            return
        case, start, text, before, after = self.pending
        self.pending = None
        print_heard(case, start, end, braille=True)
        heard = words(" ".join(said(start, end))).count(text)
        if heard != 1:
            failures.append(f"{case}: the answer was spoken {heard} times, not once: {text[:80]!r}")
        first_line = text.split(" ", 6)
        first_words = " ".join(first_line[:6])
        braille = [m.group(1) for _, e in entries(start, end) if (m := BRAILLE.fullmatch(e))]
        if not any(first_words in words(b) for b in braille):
            failures.append(f"{case}: no braille line shows the answer ({first_words!r}); braille showed {braille}")
        if after != before:
            failures.append(f"{case}: the focus moved from {before} to {after}")
        moves = [e for _, e in entries(start, end) if e.startswith("ORCA: Changing locusOfFocus")]
        if moves:
            failures.append(f"{case}: Orca saw the focus move: " + "; ".join(moves))


def check_burst():
    """Ten presses of 1, each while Orca speaks the answer before: each answer
    is cut short by the next key, and only the last one is left speaking."""
    start = log_end()

    def answers_heard(since=start):
        return [(at, s) for at, s in spoken(since) if words(s).find(ONE) >= 0]

    for press in range(10):
        before = log_end()
        key("1")
        if not wait_until(lambda: answers_heard(before)):
            print_heard("ten presses of 1", start)
            failures.append(f"ten presses of 1: waited {DEADLINE} s for Orca to speak the answer to press {press + 1}")
            return
    wait_until(orca_work.done)
    answers.settle(first_heard(start, ONE))
    print_heard("ten presses of 1", start)
    cut = [at for at, e in entries(start) if e.startswith(INTERRUPT)]
    heard = answers_heard()
    unheard = [s for (at, s), (next_at, _) in zip(heard, heard[1:]) if not any(at < c < next_at for c in cut)]
    if unheard:
        failures.append(f"ten presses of 1: {len(unheard)} answers were left to finish before the next began")
    after_last = [s for at, s in heard if at > cut[-1]] if cut else heard
    if len(cut) < 10 or len(after_last) != 1:
        failures.append(f"ten presses of 1: Orca interrupted itself {len(cut)} times, and {len(after_last)} answers "
                        "came after the last interruption, not one")


def next_line(box, offset):
    """The line of the text at offset, and where the next one starts."""
    line, start, end = box.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
    if end < box.characterCount and box.getTextAtOffset(end, pyatspi.TEXT_BOUNDARY_LINE_START)[1] == start:
        end += 1  # past the line break
    return line, max(end, offset + 1)


def check_next_line():
    """Down in the answer box moves its caret to the next line, which Orca speaks."""
    focus_on(ANSWER_BOX, "text")
    box = answer_box().queryText()
    key("ctrl+Home")
    if not wait_until(lambda: box.caretOffset == 0):
        failures.append(f"Ctrl+Home in the answer box: waited {DEADLINE} s for the caret to go to the start; "
                        f"it is at {box.caretOffset}")
    second = ""
    offset = next_line(box, 0)[1]
    while not second and offset < box.characterCount:
        line, following = next_line(box, offset)
        second = words(line) if words(line) else ""
        offset = following
    start = log_end()
    key("Down")
    heard = wait_until(lambda: first_heard(start, second) is not None)
    answers.settle(first_heard(start, second))
    print_heard("Down in the answer box", start)
    if not heard:
        failures.append(f"Down in the answer box: waited {DEADLINE} s for Orca to speak the next line, "
                        f"{second!r}; the caret is at {box.caretOffset}")
        return
    # Ctrl+Right from word to word along that line and the next: Orca speaks
    # each word the caret passes over, the first of each line included.
    check_words(box, len(second.split()) - 1)
    key("Down")
    line = words(next_line(box, box.caretOffset)[0])
    check_words(box, min(len(line.split()) - 1, 6))


def check_words(box, count):
    for _ in range(count):
        before = box.caretOffset
        start = log_end()
        key("ctrl+Right")
        if not wait_until(lambda: box.caretOffset > before):
            failures.append(f"Ctrl+Right in the answer box: waited {DEADLINE} s for the caret to move from {before}")
            return
        word = box.getText(before, box.caretOffset).strip().strip("()[]:;,.!?")
        told = wait_until(lambda: any(word in words(s) for s in said(start) if not s.startswith("contrôle")))
        print_heard(f"Ctrl+Right over {word!r}", start)
        if not told:
            failures.append(f"Ctrl+Right over {word!r}: Orca said {said(start)}, not the word")


def check_title():
    start = log_end()
    key("Insert+KP_Enter")
    heard = wait_until(lambda: first_heard(start, "Orvendel") is not None)
    print_heard("Insert+KP_Enter", start)
    if not heard:
        failures.append(f"Insert+KP_Enter: waited {DEADLINE} s for Orca to speak the title, Orvendel")


def review_lines(case):
    """Flat review from the top, line by line: what Orca spoke for each line."""
    start = log_end()
    key("Insert+KP_Home")
    if not wait_until(lambda: spoken(start)):
        failures.append(f"{case}: waited {DEADLINE} s for Orca to speak the top line of flat review")
        return []
    answers.settle(spoken(start)[0][0])
    lines = [words(s) for s in said(start)]
    for _ in range(60):
        before = log_end()
        key("KP_Page_Up")
        if not wait_until(lambda: handled(before, "KP_Page_Up")):
            failures.append(f"{case}: waited {DEADLINE} s for Orca to handle KP_Page_Up")
            return lines
        if not spoken(before):
            break  # nothing more to review
        line = [words(s) for s in said(before)]
        if line == lines[-1:]:
            break  # the last line again
        lines += line
    print(f"--- {case}: Orca spoke:")
    for line in lines:
        print(f"SPEECH OUTPUT: '{line}'")
    return lines


def check_review(case):
    """Flat review finds the five card boxes of a four-card draw, and reads
    the answer box line by line."""
    names = [o.name for o in find(lambda o: o.getRole() == pyatspi.ROLE_IMAGE, all_of_them=True)]
    boxes = [n for n in names if n.split(" : ")[0] in BOX_ROLES]
    if len(boxes) != 5:
        failures.append(f"{case}: the program shows {len(boxes)} card boxes, not five: {names}")
    box = answer_box().queryText()
    shown = []
    offset = 0
    while len(shown) < 3 and offset < box.characterCount:
        line, offset = next_line(box, offset)
        if words(line):
            shown.append(words(line))
    lines = review_lines(case)
    missed = [b for b in boxes if not any(b in line for line in lines)]
    if missed:
        failures.append(f"{case}: flat review did not find {missed}")
    # The answer's blank lines are on screen, and read as blank ("vide"); before the answer there is none.
    answer_at = next((i for i, line in enumerate(lines) if shown and shown[0] in line), len(lines))
    unseen = [line for i, line in enumerate(lines)
              if line == "notification" or (i < answer_at and line in ("vide", ""))]
    if unseen:
        failures.append(f"{case}: flat review holds what is not on screen: {unseen}")
    if not any("de l'oracle. Pressez tirage" in line for line in lines):
        failures.append(f"{case}: the caption's first line does not end a sentence, for a pause before the second")
    for wanted, following in zip(shown, shown[1:]):
        if not any(wanted in line and following not in line for line in lines):
            failures.append(f"{case}: flat review has no line of its own for {wanted!r}")


def consumed(start, names):
    """How many presses of the key Orca logs by one of names it has taken as
    its commands since start. Orca 43 logs a key by the text the program's
    toolkit gave it (KP_Enter as Return), Orca 48 by its own key name."""
    with open(LOG, "rb") as log:
        log.seek(start)
        data = log.read()
    return sum(data.count(f"^^^^^ CONSUME ATSPI_KEY_PRESSED_EVENT: '{name}'".encode()) for name in names)


def check_commands_stay_orcas(tries=10):
    """Orca's own commands pressed twice on a button, where am I in detail
    (KP_Enter) and spelling the line (KP_Up, the keypad's 8), while two
    processes keep the processors busy, never reach the program: no draw, no
    move of the focus. F1 pressed after each pair tells when the program has
    seen every key before it, which it handles in order."""
    focus_on("Tirage 1", "push button")
    busy = [subprocess.Popen(["sha1sum", "/dev/zero"], stdout=subprocess.DEVNULL) for _ in range(2)]
    try:
        for keysym, logged in [("KP_Enter", ("KP_Enter", "Return")), ("KP_Up", ("KP_Up",))]:
            drawn = moved = 0
            for _ in range(tries):
                if not wait_until(orca_work.done):
                    sys.exit(f"orca_test: waited {DEADLINE} s for Orca to handle its events before {keysym}")
                before = focused()
                start = log_end()
                subprocess.run(["xdotool", "key", "--delay", "80", keysym, keysym], check=True)
                if not wait_until(lambda: consumed(start, logged) >= 2 and orca_work.done()):
                    failures.append(f"{keysym} twice: waited {DEADLINE} s for Orca to take both presses")
                    break
                probe = log_end()
                key("F1")
                if not wait_until(lambda: first_heard(probe, "Aide. Pensez") is not None):
                    failures.append(f"{keysym} twice: waited {DEADLINE} s for the help asked for after them")
                    break
                drawn += any(ONE in words(s) for s in said(start, probe))
                moved += focused() != before
                answers.settle(first_heard(probe, "Aide. Pensez"))
            print(f"--- {keysym} pressed twice, {tries} times, beside two busy processes: "
                  f"{drawn} draws, {moved} moves of the focus")
            if drawn or moved:
                failures.append(f"{keysym} pressed twice on Tirage 1, {tries} times: the program drew {drawn} times "
                                f"and the focus moved {moved} times")
    finally:
        for process in busy:
            process.kill()
            process.wait()


def check_where_am_i():
    """KP_Enter, Orca's "where am I", on each draw button says its key."""
    for name, button_key in [("Tirage 1", "1"), ("Tirage 2", "2"), ("Tirage 4", "4")]:
        focus_on(name, "push button")
        start = log_end()
        key("KP_Enter")
        # Orca says the name and the role, then the key.
        told = wait_until(lambda: re.search(rf"{name} bouton\.? {button_key}\b", words(" ".join(said(start)))))
        print_heard(f"where am I on {name}", start)
        if not told:
            failures.append(f"where am I on {name}: Orca said {said(start)}, without the key {button_key}")


def numlock_on():
    """Whether the X server's NumLock is on."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XInternAtom.restype = ctypes.c_ulong
    display = ctypes.c_void_p(x.XOpenDisplay(None))
    if not display:
        sys.exit("orca_test: cannot open the X display")
    on = ctypes.c_int(0)
    x.XkbGetNamedIndicator(display, ctypes.c_ulong(x.XInternAtom(display, b"Num Lock", False)), None,
                           ctypes.byref(on), None, None)
    x.XCloseDisplay(display)
    return bool(on.value)


def check_keypad_with_numlock():
    """With NumLock on, the keypad's 1 draws, Orca with it."""
    focus_on("Tirage 2", "push button")
    was_on = numlock_on()
    if not was_on:
        key("Num_Lock")
        if not wait_until(numlock_on):
            sys.exit(f"orca_test: waited {DEADLINE} s for Num_Lock to turn NumLock on")
    answers.check("keypad 1 with NumLock on", ["KP_1"], ONE)
    if not was_on:
        key("Num_Lock")


def check_stopped_draw():
    """A draw of four that stops at a card that cannot be shown: Orca says
    the cards shown before it, and the place where the draw stopped, and why."""
    for card in range(2, 23, 2):
        for name in (f"vqk{card:02}.jpg", f"vqk{card:02}@2x.jpg"):
            if os.path.exists(os.path.join(DECK, name)):
                os.remove(os.path.join(DECK, name))
    for _ in range(40):
        start = log_end()
        key("4")
        if not wait_until(lambda: first_heard(start, "Impossible d'afficher") is not None
                          or first_heard(start, FOUR) is not None):
            failures.append(f"a stopped draw: waited {DEADLINE} s for Orca to speak a draw of four")
            return
        answers.settle(spoken(start)[0][0])
        stopped = first_heard(start, "Impossible d'afficher")
        shown = [o.name for o in find(lambda o: o.getRole() == pyatspi.ROLE_IMAGE
                                      and o.getState().contains(pyatspi.STATE_SHOWING), all_of_them=True)]
        if stopped is None or not shown:
            continue  # all shown, or stopped at the first card
        wait_until(orca_work.done)
        heard = " ".join(words(s) for at, s in spoken(start) if at >= stopped)
        print_heard("a stopped draw", start)
        missing = [name for name in shown if words(name) not in heard]
        place = [p for p in BOX_ROLES if f"{p} : Impossible d'afficher" in heard]
        if missing or not place:
            failures.append(f"a stopped draw: Orca said {heard!r}; shown were {shown}")
        return
    failures.append("a stopped draw: 40 draws of four with half the cards gone never stopped after a card")


ONE = "Ceci est la réponse à votre question."
TWO = "Ceci est ce qui est pour (à gauche):"
FOUR = "Ceci vous représente (à gauche) :"
HELP = "Aide."


def window():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvendel$"], capture_output=True,
                           text=True)
    return found.stdout.split()[0] if found.stdout.split() else None


def key_repeat(on):
    """Keys are held down until Orca has seen them, which on a busy machine can
    take longer than the X server waits before it repeats a held key: the
    keyboard repeats only where a key is held on purpose."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    display = ctypes.c_void_p(x.XOpenDisplay(None))
    if not display:
        sys.exit("orca_test: cannot open the X display")
    if on:
        x.XAutoRepeatOn(display)
    else:
        x.XAutoRepeatOff(display)
    x.XCloseDisplay(display)  # sends what is queued


def check_held_key():
    """1 held down for two seconds while Orca is frozen, the keyboard repeating
    it: the press and its first repeat wait for Orca's verdict, and the later
    repeats are merged into the one waiting. Once Orca goes on, the window
    makes those two draws and no more, however many repeats the key made and
    however busy the machine (without the merge, every repeat would draw; a
    busy machine once made Qt take half of them for new presses)."""
    if not wait_until(orca_work.done):
        sys.exit(f"orca_test: waited {DEADLINE} s for Orca to handle its events before holding 1")
    # Orca, and whatever runs it, under `script`, which keeps its log (and
    # stops itself when its child stops).
    keeper = int(os.environ["ORCA_KEEPER"])
    under = []
    parents = [keeper]
    while parents:
        children = subprocess.run(["pgrep", "-P", str(parents.pop())], capture_output=True, text=True).stdout.split()
        under += [int(c) for c in children]
        parents += [int(c) for c in children]
    if not under:
        sys.exit("orca_test: found no Orca under the script that keeps its log")
    answers_seen = [answer_box_text()]
    for process in under:
        os.kill(process, signal.SIGSTOP)
    key_repeat(True)
    subprocess.run(["xdotool", "keydown", "1"], check=True)
    time.sleep(2)  # how long the user holds the key; less than the 3 s the program waits for Orca
    subprocess.run(["xdotool", "keyup", "1"], check=True)
    key_repeat(False)
    for process in under + [keeper]:
        os.kill(process, signal.SIGCONT)
    steady_since = time.monotonic()
    deadline = steady_since + DEADLINE
    # Until Orca has done all it was given and the answer has stayed the same for a second.
    while time.monotonic() < deadline and not (orca_work.done() and time.monotonic() - steady_since > 1):
        now = answer_box_text()
        if now != answers_seen[-1]:
            answers_seen.append(now)
            steady_since = time.monotonic()
        time.sleep(0.01)
    draws = len(answers_seen) - 1
    print(f"--- 1 held for two seconds while Orca was frozen: {draws} draws")
    if draws > 2:
        failures.append(f"1 held for two seconds while Orca was frozen: {draws} draws, not two at most")



key_repeat(False)
answers = Answers()
if not wait_until(lambda: window() is not None):
    sys.exit(f"orca_test: waited {DEADLINE} s for the program's window to be mapped")
# with_x_server has waited for the window manager before it started the test;
# the focus reaching Tirage 1 tells that the window was activated.
subprocess.run(["xdotool", "windowactivate", window()], check=True)
if not wait_until(lambda: program() is not None and focused() == "Tirage 1 (push button)"):
    sys.exit(f"orca_test: waited {DEADLINE} s for the window with the focus on Tirage 1 ({focused()})")
if not wait_until(lambda: first_heard(0, "Tirage 1") is not None):
    sys.exit(f"orca_test: waited {DEADLINE} s for Orca to say Tirage 1 as the window came")
language = [e.split("\n")[-1] for _, e in entries(0) if "SD rate" in e]
print(f"--- Orca's voice: {language[-1] if language else 'not in the log'}")
if not any(re.search(r"language fr\b", e) for e in language):
    failures.append(f"Orca does not speak French: {language}")

# Flat review tried before any draw of two or four cards.
start = log_end()
key("KP_Up")
if not wait_until(lambda: spoken(start)):
    failures.append(f"flat review before any draw: waited {DEADLINE} s for Orca to speak the current line")
print_heard("flat review before any draw", start)
check_title()
check_commands_stay_orcas()

focus_on("Tirage 2", "push button")
answers.check("Space on Tirage 2", ["space"], TWO)
answers.check("Space on Tirage 2 again", ["space"], TWO)
answers.check("key 4", ["4"], FOUR)
check_review("flat review after a draw of four")
focus_on(ANSWER_BOX, "text")
answers.check("key 4 in the answer box", ["4"], FOUR)
check_review("flat review after another draw of four")
check_next_line()
answers.check("key 1 in the answer box", ["1"], ONE)
answers.check("F1", ["F1"], HELP)
focus_on("Aide", "push button")
answers.check("Space on ?", ["space"], HELP)
focus_on("Tirage 1", "push button")
answers.check("Enter on Tirage 1", ["Return"], ONE)
check_burst()
check_held_key()
check_where_am_i()
check_keypad_with_numlock()
check_stopped_draw()

if failures:
    print("\n".join(["orca_test: what Orca spoke or showed is wrong:"] + failures), file=sys.stderr)
    sys.exit(1)
print("orca_test: in French, every answer was spoken once and shown in braille, the focus stayed where it was, "
      "ten quick draws left only the last answer speaking, Down read the next line, flat review found "
      "the five cards, and the title was told")
