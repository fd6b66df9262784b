#!/usr/bin/env bash
# End to end: starts the real program in a real X window (Xvfb, the xcb platform) and answers
# the launch notice from the keyboard as a person would.
#   launch_notice_e2e.sh PATH/TO/vextrel
# 1. Started with command-line arguments (which it must ignore), the window opens at 600 by
#    600 with its caption; the notice covers it; Tab, Tab, Space ("OK, agreed") closes the
#    notice and the program goes on running.
# 2. Tab, Space ("No way, exit app") ends the program with exit status 0.
set -euo pipefail
app=$(realpath "$1")

# shellcheck source=tests/e2e/e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
e2e_under_xvfb "$0" "$@"

e2e_session
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

# Waits up to 15 s until the pixel at the window's centre is dark (the notice's black panel)
# or light (the window itself).
wait_for_centre() {
    local want=$1 value
    for _ in $(seq 1 75); do
        value=$(brightness "$cx" "$cy")
        if { [ "$want" = dark ] && [ "$value" -lt 40 ]; } ||
            { [ "$want" = light ] && [ "$value" -gt 200 ]; }; then
            return 0
        fi
        sleep 0.2
    done
    fail "the centre of the window never turned $want (last brightness $value)"
}

start() {
    start_app "$app" "$@"
    # A little left of the centre: inside the input field of the text screen (white) rather
    # than on the divider between its two fields, and still under the notice's panel.
    cx=$((X + WIDTH / 2 - 40))
    cy=$((Y + HEIGHT / 2))
    if [ "$WIDTH" != 600 ] || [ "$HEIGHT" != 600 ]; then fail "window is ${WIDTH}x${HEIGHT}, not 600x600"; fi
    local caption
    caption=$(xdotool getwindowname "$win")
    [ "$caption" = "Vextrel Encryption App ZKL" ] || fail "caption is '$caption'"
    # Centred on the 1024 by 768 screen (no window manager, so no frame).
    if [ "$X" != 212 ] || [ "$Y" != 84 ]; then fail "window at $X,$Y, not centred"; fi
}

echo "scenario 1: arguments are ignored; OK, agreed keeps the program running"
start -platform offscreen -style windows -reverse some-file.txt
wait_for_centre dark
xdotool key Tab Tab space
wait_for_centre light
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after OK, agreed"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

echo "scenario 2: No way, exit app ends the program with status 0"
start
wait_for_centre dark
xdotool key Tab space
status=
for _ in $(seq 1 50); do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        break
    fi
    sleep 0.2
done
pid=
[ -n "$status" ] || fail "the program did not end after No way, exit app"
[ "$status" = 0 ] || fail "exit status $status, not 0"
echo "e2e: both scenarios passed"
