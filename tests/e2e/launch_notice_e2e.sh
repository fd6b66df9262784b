#!/usr/bin/env bash
# End to end: starts the real program in a real X window (Xvfb, the xcb platform) and answers
# the launch notice from the keyboard as a person would.
#   launch_notice_e2e.sh PATH/TO/vextrel
# 1. Started with command-line arguments (which it must ignore), the window opens at 600 by
#    600 with its caption; the notice covers it with the keyboard on "OK, agreed": Enter closes
#    the notice and the program goes on running.
# 2. Shift+Tab, Space ("No way, exit app", left of it) ends the program with exit status 0.
set -euo pipefail
app=$(realpath "$1")

# shellcheck source=tests/e2e/e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
e2e_under_xvfb "$0" "$@"

e2e_session
pid=
cleanup() {
    for p in $pid ${running:-}; do
        kill "$p" 2>/dev/null || true
    done
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

start() {
    start_app "$app" "$@"
    if [ "$WIDTH" != 600 ] || [ "$HEIGHT" != 600 ]; then
        fail "window is ${WIDTH}x${HEIGHT}, not 600x600"
    fi
    local caption
    caption=$(xdotool getwindowname "$win")
    [ "$caption" = "Vextrel Encryption App ZKL" ] || fail "caption is '$caption'"
    # Centred on the 1024 by 768 screen (no window manager, so no frame).
    if [ "$X" != 212 ] || [ "$Y" != 84 ]; then
        fail "window at $X,$Y, not centred"
    fi
}

echo "scenario 1: arguments are ignored; OK, agreed keeps the program running"
start -platform offscreen -style windows -reverse some-file.txt
wait_until "the launch notice never opened" notice_shown
xdotool key Return
wait_until "the launch notice did not close after OK, agreed" notice_closed
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended after OK, agreed"
kill "$pid"
wait "$pid" 2>/dev/null || true
pid=

echo "scenario 2: No way, exit app ends the program with status 0"
start
wait_until "the launch notice never opened" notice_shown
xdotool key shift+Tab space
# The program is meant to end here, so the wait watches it under another name.
running=$pid
pid=
program_ended() { ! kill -0 "$running" 2>/dev/null; }
wait_until "the program did not end after No way, exit app" program_ended
status=0
wait "$running" || status=$?
[ "$status" = 0 ] || fail "exit status $status, not 0"
echo "e2e: both scenarios passed"
