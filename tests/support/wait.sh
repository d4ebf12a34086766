# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that start servers and drive the program: every wait
# is a poll with a deadline, never a sleep that guesses the machine's speed.

# How long one wait may last, in seconds: generous, for a loaded machine and
# the sanitizer build; a wait that is met returns at once.
deadline=${ORVENDEL_TEST_DEADLINE:-60}

# wait_for WHAT COMMAND [ARGUMENT...]: runs COMMAND until it succeeds, ten
# times a second. When the deadline passes first, prints what it waited for
# and returns 1.
wait_for() {
  local what=$1 end=$((SECONDS + deadline))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "timed out after $deadline s waiting for $what" >&2
      return 1
    fi
    sleep 0.1
  done
}
