#!/usr/bin/env bash
# End to end through the assistive-technology bus: the real program in a real X window (Xvfb,
# the xcb platform) with a session bus, its accessibility bridge on, read and pressed only
# through AT-SPI by accessibility_e2e.py, as a screen reader would.
#   accessibility_e2e.sh PATH/TO/vextrel
set -euo pipefail
app=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

# shellcheck source=tests/e2e/e2e_session.sh
source "$here/e2e_session.sh"
e2e_under_xvfb "$0" "$@"
e2e_on_accessibility_bus "$0" "$@"
e2e_session
work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -rf "$XDG_RUNTIME_DIR" "$work"
}
trap cleanup EXIT

mkdir -p "$work/in" "$work/out"
head -c 200000 /dev/urandom >"$work/in/b.bin"
for name in a c d e f g h; do
    printf 'File %s.\n' "$name" >"$work/in/$name.txt"
done
printf 'Not meant to go.\n' >"$work/in/extra.txt"

start_app "$app"
# Debian's own interpreter, the one python3-pyatspi is installed for.
VEXTREL_E2E_WINDOW=$win /usr/bin/python3 "$here/accessibility_e2e.py" "$work" ||
    fail "the accessibility walk failed"
kill -0 "$pid" 2>/dev/null || fail "the program ended during the walk"
echo "e2e: passed"
