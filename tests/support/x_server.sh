# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the launchers: a virtual X server of the test's own.
# start_x_server FOLDER: starts Xvfb on a free display that it picks itself
# (-displayfd, so two tests started at once never take the same one), with an
# authorisation cookie kept in FOLDER, and waits until it accepts clients.
# Sets x_server (its process) and exports DISPLAY and XAUTHORITY.
# -noreset: by default Xvfb resets each time its last client leaves, and a
# client that connects during that reset is dropped. The tests poll with
# short-lived clients (xdotool, xprop) while the program or the window manager
# connects, so a reset could refuse them their display now and then.
start_x_server() {
  local folder=$1 cookie
  cookie=$(mcookie)
  # The server takes every cookie of its file, whatever display it names.
  : >"$folder/server-auth"
  xauth -q -f "$folder/server-auth" add :0 . "$cookie"
  Xvfb -displayfd 3 -noreset -auth "$folder/server-auth" -nolisten tcp -screen 0 1280x1024x24 \
    3>"$folder/display" 2>"$folder/xvfb.log" &
  x_server=$!
  # Xvfb writes the display's number once it accepts connections.
  x_server_ready() {
    kill -0 "$x_server" 2>/dev/null || {
      echo "Xvfb ended before it took a display: $(cat "$folder/xvfb.log")" >&2
      exit 1
    }
    grep -sq '^[0-9][0-9]*$' "$folder/display"
  }
  wait_for "Xvfb to take a display" x_server_ready
  export DISPLAY=:$(cat "$folder/display")
  export XAUTHORITY=$folder/auth
  : >"$XAUTHORITY"
  xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
}
