#!/usr/bin/env bash
# Runs a command on the current X display and, once a window whose title
# holds TITLE is up, asks the window manager to close it. Exits with the
# command's status, or 1 when the window never showed.
# Usage: close-when-shown.sh TITLE COMMAND [ARGUMENTS...]
# QEN_SHOW_TIMEOUT: seconds to wait for the window (default 3600; the
# command may build the client first).
set -uo pipefail
title=$1
shift
timeout=${QEN_SHOW_TIMEOUT:-3600}

# The close request goes through a window manager, as a user's click would.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
"$@" &
command=$!

closed=0
deadline=$((SECONDS + timeout))
while kill -0 "$command" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
  if wmctrl -l 2>/dev/null | grep -qiF -- "$title"; then
    wmctrl -c "$title" && closed=1 && break
  fi
  sleep 0.5
done
if [ "$closed" -eq 0 ] && kill -0 "$command" 2>/dev/null; then
  echo "close-when-shown: no window '$title' within ${timeout}s" >&2
  kill "$command"
fi
wait "$command"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
if [ "$closed" -eq 0 ] && [ "$status" -eq 0 ]; then
  echo "close-when-shown: the command ended before a window '$title' showed" >&2
  exit 1
fi
exit "$status"
