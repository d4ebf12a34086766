#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a user meets it in an X server with a window manager, over
# decks whose every card makes the decoder's test build spin (0.5 s of
# processor time a draw) or crash:
#  - quitting (Ctrl+Q, "Fin", the title bar's close) while a card is decoded,
#    against the same with the window idle: milliseconds from the moment the
#    xdotool command starts to the program's end (xdotool's own start included);
#  - "4" held for 10 s: decoders started while held and after, and when the
#    program's processor clock last moved after the release.
# Usage: bench/quit_and_held_key.sh <build folder>   (build-testing by default)
set -euo pipefail
build=$(realpath "${1:-build-testing}")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/app" "$work/libexec/orvendel" "$work/spin" "$work/crash"
cp "$build/app/orvendel" "$work/app/"
cp "$build/decoder/orvendel-decoder-test" "$work/libexec/orvendel/orvendel-decoder"
for i in $(seq -w 1 22); do
  printf 'GIF89aorvendel-test:spin' >"$work/spin/vqk$i.jpg"
  printf 'GIF89aorvendel-test:crash' >"$work/crash/vqk$i.jpg"
done
export DISPLAY=:97
Xvfb :97 -screen 0 1280x1024x24 >/dev/null 2>&1 &
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
openbox >/dev/null 2>&1 &
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

start() { # deck: sets pid and win
  "$work/app/orvendel" "$1" >/dev/null 2>&1 &
  pid=$!
  win=""
  for _ in $(seq 200); do
    win=$(xdotool search --onlyvisible --pid "$pid" --name Orvendel 2>/dev/null | head -n 1) && [ -n "$win" ] && break
    sleep 0.05
  done
  xdotool windowactivate --sync "$win"
  sleep 0.5
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

echo "| how | while decoding | idle |"
echo "|---|---|---|"
for how in ctrl+q fin close; do
  row="| $how"
  for mode in decoding idle; do
    start "$work/spin"
    if [ "$mode" = decoding ]; then
      xdotool key 4
      sleep 0.1 # the decoder is at work on the first card
    fi
    t0=$(now_ms)
    case $how in
      ctrl+q) xdotool key ctrl+q ;;
      fin) xdotool mousemove --window "$win" 60 100 click 1 ;;
      close) xdotool windowclose "$win" ;;
    esac
    while kill -0 "$pid" 2>/dev/null && [ "$(awk '{print $3}' /proc/$pid/stat 2>/dev/null)" != Z ]; do sleep 0.002; done
    row="$row | $(($(now_ms) - t0)) ms"
    wait "$pid" 2>/dev/null || true
  done
  echo "$row |"
done

echo
echo "| deck | decoders while 4 was held 10 s | decoders after the release | processor clock last moved after the release |"
echo "|---|---|---|---|"
for deck in spin crash; do
  start "$work/$deck"
  declare -A seen=()
  xdotool keydown 4
  end=$(($(now_ms) + 10000))
  while [ "$(now_ms)" -lt "$end" ]; do
    for p in $(pgrep -P "$pid"); do seen[$p]=1; done
    sleep 0.01
  done
  xdotool keyup 4
  t0=$(now_ms)
  held=${#seen[@]}
  last=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  moved=0
  for _ in $(seq 100); do
    for p in $(pgrep -P "$pid"); do seen[$p]=1; done
    ticks=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    [ "$ticks" = "$last" ] || { last=$ticks; moved=$(($(now_ms) - t0)); }
    sleep 0.03
  done
  echo "| $deck | $held | $((${#seen[@]} - held)) | $moved ms (clock ticks of 10 ms) |"
  unset seen
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
