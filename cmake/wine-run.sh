#!/usr/bin/env bash
# Starts a Windows program under Wine, as the cross build's emulator and in the cross-check.
# Now and then Wine's client loses its server while it starts ("wine client error:0: recvmsg:
# Connection reset by peer") and the program never runs. Such a start, and only such a one, is
# made again, up to twice; each is written to $WINEPREFIX/restarts.log, not to the program's
# output. Both outputs are held until the program ends, so that a lost start leaves no trace in
# them.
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
  cat "$held/stdout"
  cat "$held/stderr" >&2
  exit "$status"
done
