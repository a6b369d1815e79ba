#!/usr/bin/env bash
# The installed MIME type, compiled into a database of its own by shared-mime-info and read
# back through GLib as a file manager would: a BINX file is application/x-binx by its name,
# whatever the case of the suffix, and only with this type installed.
# Usage: mime_type_check.sh DATA_DIR EXAMPLE_FILE   (DATA_DIR as installed: DIR/mime/packages)
set -euo pipefail

data=$1 example=$2
fail() { echo "MIME type check failed: $*" >&2; exit 1; }

packages=("$data"/mime/packages/*.xml)
[ -f "${packages[0]}" ] || fail "no MIME package under $data/mime/packages"
xmllint --noout "${packages[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# update-mime-database reports a bad rule on standard error and still exits 0.
XDG_DATA_DIRS=$data update-mime-database "$data/mime" 2>"$work/errors" >/dev/null ||
  fail "update-mime-database ended with status $?"
[ ! -s "$work/errors" ] || fail "update-mime-database: $(cat "$work/errors")"

cp "$example" "$work/run1.binx"
cp "$example" "$work/RUN2.BINX"
# The system's types stay in view, so that one of them claiming *.binx would show here.
type_of() {
  env -u XDG_DATA_HOME HOME="$work" XDG_DATA_DIRS="$1" \
    gio info -a standard::content-type "$2" | sed -n 's/^ *standard::content-type: //p'
}
for file in run1.binx RUN2.BINX; do
  found=$(type_of "$data:/usr/share" "$work/$file")
  [ "$found" = application/x-binx ] || fail "$file is '$found' with the installed type"
done
found=$(type_of /usr/share "$work/run1.binx")
[ "$found" != application/x-binx ] || fail "run1.binx is application/x-binx without the installed type"
echo "application/x-binx: ${packages[*]}"
