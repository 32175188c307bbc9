#!/bin/sh
# Starts openbox on $DISPLAY, waits until it has finished starting (it then runs its startup
# command), and runs the given command, which a window manager half way up could leave waiting.
ready=$(mktemp -u)
openbox --startup "touch $ready" &
tries=0
while [ ! -e "$ready" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 300 ]; then
    echo "openbox did not start" >&2
    exit 1
  fi
  sleep 0.1
done
rm -f "$ready"
exec "$@"
