# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that drive the program in an X server.
# orvendel_window: waits until the window named Orvendel is shown and painted
# (its picture is not of one colour) and prints its X window id; fails when
# the deadline passes first.
. "$(dirname "${BASH_SOURCE[0]}")/wait.sh"
orvendel_window() {
  local window=""
  painted() {
    window=$(xdotool search --onlyvisible --name '^Orvendel$' 2>/dev/null | head -n 1)
    [ -n "$window" ] || return 1
    [ "$(import -window "$window" png:- 2>/dev/null | convert - -format '%[fx:standard_deviation > 0]' info: 2>/dev/null)" = 1 ]
  }
  wait_for "Orvendel's window, shown and painted" painted || return 1
  echo "$window"
}
