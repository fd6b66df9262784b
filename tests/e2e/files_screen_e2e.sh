#!/usr/bin/env bash
# End to end: the files screen of the real program in a real X window (Xvfb, the xcb platform),
# driven with the mouse and keyboard as a person would, through the real file and folder
# pickers (without a desktop portal Qt shows its own dialog, which takes a typed path) and
# real drags from another program.
#   files_screen_e2e.sh PATH/TO/vextrel PATH/TO/vextrel_drag_source
# 1. Agree to the launch notice, go to the files screen, pick two files, choose a folder, type
#    the passwords and encrypt; then clear the list, pick the two .vextrel files, choose another
#    folder and decrypt. The decrypted files must equal the originals byte for byte.
# 2. Drag twelve files from outside onto the drop zone (it turns light blue while they are over
#    it) and encrypt them; while the wait screen is up, drag twelve more in. The run writes the
#    first twelve only. The next run writes the others; one more file is dragged over its wait
#    screen and held there until the run has ended and the report is up, then dropped. The run
#    after that finds it in the list and writes it too. Each run that takes a drag lasts well
#    beyond the drag (half a second's pause between files), also on a slow machine.
set -euo pipefail
app=$(realpath "$1")
drag_source=$(realpath "$2")

# shellcheck source=tests/e2e/e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
e2e_under_xvfb "$0" "$@"

e2e_session
work=$(mktemp -d)
pid=
source_pids=()
cleanup() {
    for p in $pid "${source_pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    rm -rf "$XDG_RUNTIME_DIR" "$work"
}
trap cleanup EXIT

# The inputs: a binary file and a text file with a space in its name.
mkdir -p "$work/in" "$work/sealed" "$work/opened"
head -c 300000 /dev/urandom >"$work/in/photo.bin"
printf 'Dear diary,\nthe files screen works.\n' >"$work/in/my notes.txt"

# The drop zone's fill over a band of it that holds no text or icon: light grey (#EEEEEE) at
# rest, light blue (#B3E5FC) while files are dragged over it.
zone_share() { colour_share 30 175 190 55 "$1" 3; }
zone_is_grey() { [ "$(zone_share '#EEEEEE')" -gt 900 ]; }
zone_is_blue() { [ "$(zone_share '#B3E5FC')" -gt 900 ]; }
wait_for_grey_zone() { wait_until "the drop zone is not light grey" zone_is_grey; }

# Share of the window's pixels that have the blue of an "OK" button: the result report is open.
ok_button_shown() {
    local share=
    # A screen that could not be read is read again, never taken for a closed report.
    for _ in 1 2 3 4 5; do
        share=$(xwd -root -silent | convert xwd:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage \
            -fuzz 4% -fill black +opaque '#1976D2' -fill white -opaque '#1976D2' \
            -format '%[fx:int(100000*mean)]' info: 2>/dev/null) || share=
        [[ "$share" =~ ^[0-9]+$ ]] && break
        sleep 0.2
    done
    [[ "$share" =~ ^[0-9]+$ ]] || fail "the screen could not be read"
    # The button covers about 0.4% of the window; nothing else on screen has its colour.
    [ "$share" -gt 150 ]
}

wait_for_report() {
    wait_until "no result report appeared" ok_button_shown
}

# "OK" has the keyboard focus in the report.
report_closed() { ! ok_button_shown; }

close_report() {
    xdotool key Return
    wait_until "the report did not close" report_closed
}

click_at() {
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}

# Answers an open picker (a Qt file dialog titled $1) by typing $2 into its name field.
answer_picker() {
    local dialog
    dialog=$(timeout "$E2E_WAIT" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null |
        head -n 1) || fail "the picker '$1' did not open"
    [ -n "$dialog" ] || fail "the picker '$1' did not open"
    xdotool windowfocus --sync "$dialog"
    sleep 0.5
    # The name field has the focus; replace whatever it holds.
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 15 "$2"
    sleep 0.5
    xdotool key Return
    picker_closed() { ! xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
    wait_until "the picker '$1' did not close after the typed answer" picker_closed "$1"
    # The window underneath takes clicks again once the picker's own loop has ended.
    sleep 1
}

start_app "$app"

echo "the launch notice: OK, agreed"
wait_until "the launch notice never opened" notice_shown
# "OK, agreed" has the keyboard.
xdotool key Return
wait_until "the launch notice did not close after OK, agreed" notice_closed

echo "to the files screen"
# "Files" is the middle one of the three buttons at the foot of the text screen.
click_at 300 565
wait_for_grey_zone

echo "pick the two files"
click_at 457 565
answer_picker "Select Files" "\"$work/in/photo.bin\" \"$work/in/my notes.txt\""

echo "choose the folder to write to"
click_at 300 110
answer_picker "Select Write Destination Folder" "$work/sealed"

echo "passwords, then encrypt"
click_at 300 432
xdotool type --delay 15 "correct horse battery"
click_at 300 489
xdotool type --delay 15 "correct horse battery"
click_at 428 29
wait_for_report
[ -s "$work/sealed/photo.bin.vextrel" ] || fail "photo.bin.vextrel was not written"
[ -s "$work/sealed/my notes.txt.vextrel" ] || fail "my notes.txt.vextrel was not written"
cmp -s "$work/in/photo.bin" "$work/sealed/photo.bin.vextrel" && fail "the output is the input"
close_report

echo "clear the list, pick the encrypted files, choose another folder, decrypt"
click_at 540 181
click_at 457 565
answer_picker "Select Files" \
    "\"$work/sealed/photo.bin.vextrel\" \"$work/sealed/my notes.txt.vextrel\""
click_at 300 110
answer_picker "Select Write Destination Folder" "$work/opened"
click_at 171 29
wait_for_report
close_report

cmp "$work/in/photo.bin" "$work/opened/photo.bin" || fail "photo.bin differs after the round trip"
cmp "$work/in/my notes.txt" "$work/opened/my notes.txt" ||
    fail "my notes.txt differs after the round trip"
written=$(find "$work/opened" -mindepth 1 | wc -l)
[ "$written" = 2 ] || fail "$written files in the folder, not 2"
echo "part 1: files encrypted and decrypted back byte for byte"

# Drags the files named from a window of another program to window position ($1,$2) of the
# program and drops them there; runs $3 (a check) while they are over it, before the drop.
# The source keeps running after the drop: the program asks it for the files' names then.
drag_in() {
    local x=$1 y=$2 check=$3
    shift 3
    "$drag_source" "$@" >"$work/drag.log" &
    source_pids+=($!)
    local source
    source=$(timeout "$E2E_WAIT" xdotool search --sync --onlyvisible --name '^vextrel drag source$' \
        2>/dev/null | head -n 1) || fail "the drag source did not open"
    # Beside the program's window, outside it.
    xdotool windowmove --sync "$source" 850 600
    sleep 0.5
    xdotool mousemove --sync 930 680 mousedown 1
    sleep 0.3
    # In steps, as a hand moves, so that every window on the way sees the drag.
    local step
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --sync $((930 + (X + x - 930) * step / 6)) $((680 + (Y + y - 680) * step / 6))
        sleep 0.2
    done
    $check
    xdotool mouseup 1
    wait_until "the drag source heard nothing of the drop" grep -q . "$work/drag.log"
    grep -q '^drop taken$' "$work/drag.log" || fail "the drop was not taken: $(cat "$work/drag.log")"
}

zone_is_light_blue() {
    wait_until "the drop zone did not turn light blue under the drag" zone_is_blue
}

# The left margin of the wait screen's black panel, beside its text and progress bar.
wait_panel_shown() { [ "$(dark_share 84 150 20 250)" -gt 900 ]; }

wait_screen_is_up() {
    wait_until "the wait screen did not come up" wait_panel_shown
    ok_button_shown && fail "the run ended before the drop"
    return 0
}

# Holds the drag still over the wait screen until the run has ended and its report is up.
held_until_the_report() {
    wait_screen_is_up
    wait_for_report
}

sealed_count() {
    find "$work/sealed again" -name '*.vextrel' | wc -l
}

echo "part 2: drops from outside, during a run and as it ends"
click_at 540 181
mkdir -p "$work/batch" "$work/late" "$work/sealed again"
for n in $(seq 1 12); do
    head -c $((1000 * n)) /dev/urandom >"$work/batch/file$n.dat"
done
for n in $(seq 1 12); do
    head -c $((700 * n)) /dev/urandom >"$work/late/late$n.dat"
done
echo "held back" >"$work/late/held.dat"
drag_in 120 300 zone_is_light_blue "$work"/batch/file{1..12}.dat
wait_for_grey_zone
click_at 300 110
answer_picker "Select Write Destination Folder" "$work/sealed again"
click_at 428 29
drag_in 120 300 wait_screen_is_up "$work"/late/late{1..12}.dat
wait_for_report
close_report
[ "$(sealed_count)" = 12 ] || fail "$(sealed_count) files written by the first run, not 12"
[ -e "$work/sealed again/late1.dat.vextrel" ] && fail "a file dropped during the run was in it"

click_at 428 29
drag_in 120 300 held_until_the_report "$work/late/held.dat"
close_report
for n in $(seq 1 12); do
    [ -s "$work/sealed again/late$n.dat.vextrel" ] || fail "late$n.dat, dropped during a run, was lost"
done
[ "$(sealed_count)" = 24 ] || fail "$(sealed_count) files after the second run, not 24"

click_at 428 29
wait_for_report
close_report
[ -s "$work/sealed again/held.dat.vextrel" ] ||
    fail "the file held over the wait screen until the report was up was lost"
[ "$(sealed_count)" = 25 ] || fail "$(sealed_count) files after the third run, not 25"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "e2e: both parts passed"
