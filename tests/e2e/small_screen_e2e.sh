#!/usr/bin/env bash
# End to end: small screens at high scaling, where 600 by 600 logical pixels do not fit. On a
# 1280 by 1024 screen at 200 % and a 1366 by 768 screen at 150 %, each with and without a
# window manager (openbox), the window must lie wholly on the screen, frame and title bar
# included, and its last row of buttons must be drawn inside it.
#   small_screen_e2e.sh PATH/TO/vextrel [SHOT-FOLDER]
# With a shot folder, a picture of each case is left there as small_screen_WxH_SCALE_WM.png.
set -euo pipefail
app=$(realpath "$1")
shots=${2:-}

# shellcheck source=tests/e2e/e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"

# One case per virtual display: the script runs itself again under an Xvfb of the case's size.
if [ -z "${VEXTREL_E2E_CASE:-}" ]; then
    for case in "1280x1024 2 none" "1280x1024 2 openbox" "1366x768 1.5 none" \
        "1366x768 1.5 openbox"; do
        read -r size _ _ <<<"$case"
        echo "case: $case"
        xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" \
            env VEXTREL_E2E_DISPLAY=1 VEXTREL_E2E_CASE="$case" bash "$0" "$@"
    done
    echo "e2e: every small screen shows the whole window"
    exit 0
fi

read -r size scale wm <<<"$VEXTREL_E2E_CASE"
screen_w=${size%x*}
screen_h=${size#*x}
e2e_session
pid=
wm_pid=
cleanup() {
    for p in $pid $wm_pid; do
        kill "$p" 2>/dev/null || true
    done
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

if [ "$wm" = openbox ]; then
    # Openbox's own settings with its title font named outright (DejaVu Sans, which the tests
    # install) rather than "sans", which picks whatever font the machine prefers: the frame is
    # then the same on every machine, a 20-pixel title bar and a 5-pixel foot, sides that are
    # no whole number of logical pixels at 150 %.
    sed 's|<name>sans</name>|<name>DejaVu Sans</name>|' /etc/xdg/openbox/rc.xml \
        >"$XDG_RUNTIME_DIR/openbox-rc.xml"
    openbox --config-file "$XDG_RUNTIME_DIR/openbox-rc.xml" >/dev/null 2>&1 &
    wm_pid=$!
    wm_running() { xdotool get_num_desktops >/dev/null 2>&1; }
    wait_until "the window manager did not start" wm_running
fi

QT_SCALE_FACTOR=$scale start_app "$app"
# The frame the window manager put round the window: left, right, top, bottom.
frame_extents() {
    local extents
    extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ' ')
    echo "${extents:-0,0,0,0}"
}
# The window's place on the screen (xdotool counts a reparented window's offset twice).
window_geometry() {
    local info
    info=$(xwininfo -id "$win")
    X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}
placed() {
    window_geometry
    IFS=, read -r left right top bottom <<<"$(frame_extents)"
    if [ "$wm" = openbox ] && [ "$top" = 0 ]; then
        return 1
    fi
    [ $((X - left)) -ge 0 ] && [ $((Y - top)) -ge 0 ] &&
        [ $((X + WIDTH + right)) -le "$screen_w" ] && [ $((Y + HEIGHT + bottom)) -le "$screen_h" ]
}
wait_until "the window is not wholly on the screen" placed
echo "window ${WIDTH}x${HEIGHT} at $X,$Y, frame $left,$right,$top,$bottom"

# Past the launch notice, then the foot of the window: its last row of buttons ("About",
# "Files", the hieroglyph toggle) is drawn above the window's bottom edge, on the light window
# colour around them.
notice_gone() { [ "$(dark_share $((WIDTH / 4)) $((HEIGHT / 3)) $((WIDTH / 2)) $((HEIGHT / 4)))" -lt 100 ]; }
xdotool key Return
wait_until "the launch notice did not close" notice_gone
foot_drawn() {
    # Some button colour (not the window's near-white) in the lowest eighth of the window.
    local light
    light=$(colour_share 0 $((HEIGHT * 7 / 8)) "$WIDTH" $((HEIGHT / 8 - 2)) '#F6F3FA' 3)
    [ "$light" -lt 900 ] && [ "$light" -gt 300 ]
}
wait_until "the foot of the window is not drawn" foot_drawn

if [ -n "$shots" ]; then
    xwd -root -silent | convert xwd:- "$shots/small_screen_${size}_${scale}_${wm}.png"
fi
