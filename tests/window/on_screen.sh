# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers for the tests that look at the real program on a screen, X11 or
# Wayland, through the X server's pointer, keys and root window (sourced;
# the caller sets $work, a scratch folder, and $program, and defines fail).
# Every wait polls until what it waits for is seen, or its deadline passes.
. "$(dirname "${BASH_SOURCE[0]}")/../support/wait.sh"

on_wayland() { [ "${QT_QPA_PLATFORM:-}" = wayland ]; }

# What the program wrote on stderr, without the Wayland protocol's lines.
program_said() { grep -v -e '^\[ *[0-9]*\.[0-9]*\] ' "$work/err" 2>/dev/null | tail -n 12; }

# await WHAT COMMAND [ARGUMENT...]: waits until COMMAND succeeds; when the
# deadline passes first, fails saying what it waited for and what the program said.
await() {
  local what=$1
  shift
  wait_for "$what" "$@" || fail "$what: not seen within $deadline s; the program said: $(program_said)"
}

# Takes a picture of the whole screen: $work/NAME.png.
shoot() { import -window root "$work/$1.png"; }

# Starts the program in the current folder, natively on Wayland when
# QT_QPA_PLATFORM says so (without DISPLAY, so that it cannot fall back to
# X11, and with WAYLAND_DEBUG=1, so that its stderr shows the events it
# gets), and waits for its window: sets pid, left and top, the place on the
# screen of the window's top-left corner, and on X11 window, its id. Extra
# arguments are environment settings for the program.
start_program() {
  if on_wayland; then
    env -u DISPLAY WAYLAND_DEBUG=1 "$@" "$program" >"$work/out" 2>"$work/err" &
  else
    env "$@" "$program" >"$work/out" 2>"$work/err" &
  fi
  pid=$!
  # "Tirage 1" is the only #8080FF on the screen; its face starts at (9, 10) in
  # the window. The window is taken as placed once two pictures agree.
  local found="" last=""
  placed() {
    kill -0 "$pid" 2>/dev/null || fail "the program ended at start: $(program_said)"
    shoot start
    found=$(convert "$work/start.png" -fill black +opaque '#8080FF' -format '%@' info: 2>/dev/null)
    if [[ $found =~ ^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] && [ "${found%%x*}" -gt 1 ] && [ "$found" = "$last" ]; then
      return 0
    fi
    last=$found
    return 1
  }
  await "the program's window, drawn and still on the screen" placed
  [[ $found =~ ^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]]
  left=$((BASH_REMATCH[1] - 9))
  top=$((BASH_REMATCH[2] - 10))
  if ! on_wayland; then
    window=$(xdotool search --onlyvisible --name '^Orvendel$' | head -n 1)
  fi
}

# How many lines of the program's stderr match the extended regular expression.
events() { grep -c -E "$1" "$work/err" || true; }

# pointer_to X Y: moves the pointer to X, Y on the screen and waits until the
# program can be clicked there. On X11 the X server moves it at once. On
# Wayland, weston takes the move from the X server in its own time, and a click
# sent before it has would land where weston last saw the pointer (on its
# panel's terminal launcher, say): the wait is for the move's event to reach
# the program (a pointer or a drag motion).
pointer_to() {
  local x=$1 y=$2 at
  at=$(xdotool getmouselocation | sed 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/')
  if [ "$at" = "$x $y" ]; then
    on_wayland || return 0
    pointer_to "$((x + 1))" "$y" # a move to where the pointer is sends nothing
  fi
  if ! on_wayland; then
    xdotool mousemove --sync "$x" "$y"
    return 0
  fi
  local motions='wl_(pointer|data_device)[@#][0-9]+\.(enter|motion)\(' before
  before=$(events "$motions")
  xdotool mousemove "$x" "$y"
  moved() { [ "$(events "$motions")" -gt "$before" ]; }
  await "the pointer's move to $x, $y to reach the program" moved
}

# Clicks the window's empty black area, which gives it the keyboard, and
# waits until it has it.
focus_program() {
  pointer_to $((left + 1000)) $((top + 700))
  xdotool click 1
  if on_wayland; then
    keyboard_in() { grep -E -o 'wl_keyboard[@#][0-9]+\.(enter|leave)\(' "$work/err" | tail -n 1 | grep -q enter; }
  else
    keyboard_in() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
  fi
  await "the window to get the keyboard" keyboard_in
}

# On X11: asks the window manager to give the window the keyboard, without
# the pointer, and waits until it has.
activate_program() {
  xdotool windowactivate "$window"
  active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]; }
  await "the window manager to make the window active" active
}

# shoot_changed NAME BEFORE: takes pictures of the screen until one differs
# from picture BEFORE and the next is the same (the program has drawn what
# it was asked and is still): $work/NAME.png.
shoot_changed() {
  local name=$1 before=$2
  rm -f "$work/$name.png"
  drawn() {
    shoot "$name-next"
    if compare -metric AE "$work/$before.png" "$work/$name-next.png" null: 2>/dev/null; then
      return 1
    fi
    if [ -e "$work/$name.png" ] && compare -metric AE "$work/$name.png" "$work/$name-next.png" null: 2>/dev/null; then
      return 0
    fi
    mv "$work/$name-next.png" "$work/$name.png"
    return 1
  }
  await "the screen to change from picture $before and settle (picture $name)" drawn
}

# Waits for the program to end after Ctrl+Q and checks its status is 0.
quit_program() {
  xdotool key ctrl+q
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  await "the program to end after Ctrl+Q" ended
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status after Ctrl+Q; it said: $(program_said)"
}

# How much light there is in the text box, left of its scroll bar, in
# picture NAME: 0 when it is empty. Text1 is at (328, 320) and 457 x 249 in the window.
text_light() {
  convert "$work/$1.png" -crop "420x240+$((left + 330))+$((top + 322))" +repage -colorspace Gray -format "%[fx:mean]" info:
}

# Prints the card of DECK that the 150 x 250 box at X, Y in the window of
# picture SHOT shows, or fails.
card_at() {
  local shot=$1 x=$2 y=$3 deck=$4 best=1 match="" error
  convert "$work/$shot.png" -crop "150x250+$((left + x))+$((top + y))" +repage "$work/box.png"
  for card in "$deck"/vqk[0-9][0-9].jpg; do
    error=$(compare -metric RMSE "$work/box.png" "$card" null: 2>&1 | sed 's/.*(\(.*\))/\1/') || true
    if awk -v e="$error" -v b="$best" 'BEGIN { exit !(e < b) }'; then
      best=$error
      match=$(basename "$card")
    fi
  done
  awk -v e="$best" 'BEGIN { exit !(e < 0.02) }' || fail "the box at $x,$y shows no card of the deck (closest: $match, $best)"
  echo "$match"
}
