# Helpers for the tests that look at the real program on a screen, X11 or
# Wayland, through the X server's pointer, keys and root window (sourced;
# the caller sets $work, a scratch folder, and defines fail).

# Takes a picture of the whole screen: $work/NAME.png.
shoot() { import -window root "$work/$1.png"; }

# Starts the program in the current folder, natively on Wayland when
# QT_QPA_PLATFORM says so (without DISPLAY, so that it cannot fall back to
# X11), and waits for its window: sets pid, left and top, the place on the
# screen of the window's top-left corner. Extra arguments are environment
# settings for the program.
start_program() {
  if [ "${QT_QPA_PLATFORM:-}" = wayland ]; then
    env -u DISPLAY "$@" "$program" >"$work/out" 2>"$work/err" &
  else
    env "$@" "$program" >"$work/out" 2>"$work/err" &
  fi
  pid=$!
  # "Tirage 1" is the only #8080FF on the screen; its face starts at (9, 10) in
  # the window. The window is taken as placed once two pictures agree.
  local found="" last=""
  for _ in $(seq 40); do
    sleep 0.25
    shoot start
    found=$(convert "$work/start.png" -fill black +opaque '#8080FF' -format '%@' info: 2>/dev/null)
    [[ $found =~ ^[0-9]+x[0-9]+\+([0-9]+)\+([0-9]+)$ ]] && [ "${found%%x*}" -gt 1 ] && [ "$found" = "$last" ] && break
    last=$found
    found=""
  done
  [ -n "$found" ] || fail "no window settled on the screen after 10 s: $(cat "$work/err")"
  left=$((BASH_REMATCH[1] - 9))
  top=$((BASH_REMATCH[2] - 10))
}

# Waits for the program to end after Ctrl+Q and checks its status is 0.
quit_program() {
  xdotool key ctrl+q
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the program ended with status $status after Ctrl+Q; its last words: $(grep -v "^\\[" "$work/err" | tail -n 8)"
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
