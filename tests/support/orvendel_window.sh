# Sourced by the scripts that drive the program in an X server.
# orvendel_window [seconds]: waits until Orvendel's window is shown, lets it
# paint for the given seconds (1 by default), and prints its X window id.
orvendel_window() {
  local window
  window=$(xdotool search --sync --onlyvisible --name "^Orvendel$" | head -1)
  sleep "${1:-1}"
  echo "$window"
}
