#!/usr/bin/env bash
# End to end: closing the window while a file run is under way, and the session's end, with the
# real program in a real X window under a window manager (openbox), driven as a person would by
# window_close_e2e.py: through the accessibility bus, the keyboard and the window manager's
# close (Alt+F4).
#   window_close_e2e.sh PATH/TO/vextrel
# Each case encrypts a small file and a large one (sparse, so it costs no disk space to make).
# 1. "close": the run goes on after a second Enter; a close asks, "Keep running" keeps it going;
#    a second close and "Stop and close" end the program with status 0, the large file's
#    unfinished output removed and the small file's output kept.
# 2. "sigterm": SIGTERM in the middle of the large file ends the program the same way.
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
wm_pid=
cleanup() {
    for p in $pid $wm_pid; do
        kill "$p" 2>/dev/null || true
    done
    rm -rf "$XDG_RUNTIME_DIR" "$work"
}
trap cleanup EXIT

# Openbox's own settings, whose Alt+F4 asks the focused window to close.
openbox --config-file /etc/xdg/openbox/rc.xml >/dev/null 2>&1 &
wm_pid=$!
wm_running() { xdotool get_num_desktops >/dev/null 2>&1; }
wait_until "the window manager did not start" wm_running

mkdir -p "$work/in"
printf 'A small file, written first.\n' >"$work/in/first.txt"
# Large enough to be under way for many seconds on any machine.
truncate -s 20G "$work/in/big.bin"

for case in close sigterm; do
    echo "case: $case"
    mkdir -p "$work/out-$case"
    start_app "$app"
    running=$pid
    VEXTREL_E2E_PID=$running VEXTREL_E2E_WINDOW=$win /usr/bin/python3 \
        "$here/window_close_e2e.py" "$case" "$work" || fail "the $case walk failed"
    # The program is meant to have ended; the wait watches it under another name.
    pid=
    program_ended() { ! kill -0 "$running" 2>/dev/null; }
    wait_until "the program did not end ($case)" program_ended
    status=0
    wait "$running" || status=$?
    [ "$status" = 0 ] || fail "exit status $status after $case, not 0"
    left=$(cd "$work/out-$case" && find . -mindepth 1 | sort | tr '\n' ' ')
    [ "$left" = "./first.txt.vextrel " ] || fail "after $case the folder holds: $left"
    echo "$case: the program ended with status 0; the unfinished output is gone, first.txt's stays"
done
echo "e2e: passed"
