#!/usr/bin/env bash
# What Explorer's Details tab and the list of programs read from a program: each KEY of its
# version record holds exactly VALUE. The record's keys and values are UTF-16 strings, key
# first, which strings -el lists one a line.
# Usage: version_record.sh EXE KEY=VALUE...
set -euo pipefail
exe=$1
shift
listing=$(strings -el "$exe")
failed=0
for pair in "$@"; do
  key=${pair%%=*} wanted=${pair#*=}
  actual=$(awk -v key="$key" 'found { print; exit } $0 == key { found = 1 }' <<<"$listing")
  if [ "$actual" != "$wanted" ]; then
    echo "FAILED: $(basename "$exe")'s $key is \"$actual\", not \"$wanted\"" >&2
    failed=1
  fi
done
exit "$failed"
