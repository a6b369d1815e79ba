#!/usr/bin/env bash
# Starts a Windows program under Wine, as the cross build's emulator and in the cross-check.
# Now and then Wine's client loses its server while it starts ("wine client error:0: recvmsg:
# Connection reset by peer") and the program never runs; once a start failed with no word at
# all, status 1 and both outputs empty, where the same command run twenty times more wrote its
# message each time. Such a start, and only such a one, is made again, up to twice; each is
# written to $WINEPREFIX/restarts.log, not to the program's output. Every program started here
# says something when it fails, so a fault of its own fails again and is reported as it is. Both
# outputs are held until the program ends, so that a lost start leaves no trace in them.
set -uo pipefail
held=$(mktemp -d)
trap 'rm -rf "$held"' EXIT
attempt=0
while :; do
  wine "$@" >"$held/stdout" 2>"$held/stderr"
  status=$?
  attempt=$((attempt + 1))
  if [ "$attempt" -le 2 ] && [ ! -s "$held/stdout" ] && grep -q '^wine client error' "$held/stderr" &&
    ! grep -qv '^wine client error' "$held/stderr"; then
    echo "$(date -u +%FT%TZ) restarted after: $(head -1 "$held/stderr") ($*)" >>"${WINEPREFIX:-$HOME/.wine}/restarts.log"
    continue
  fi
  if [ "$attempt" -le 2 ] && [ "$status" -ne 0 ] && [ ! -s "$held/stdout" ] && [ ! -s "$held/stderr" ]; then
    echo "$(date -u +%FT%TZ) restarted after: status $status and no output ($*)" >>"${WINEPREFIX:-$HOME/.wine}/restarts.log"
    continue
  fi
  cat "$held/stdout"
  cat "$held/stderr" >&2
  exit "$status"
done
