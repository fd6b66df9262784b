# shellcheck shell=bash
# Sourced by the end-to-end scripts: the virtual display and the session they run in.

# Runs the calling script again under its own Xvfb display, unless it already has one:
#   e2e_under_xvfb "$0" "$@"
e2e_under_xvfb() {
    if [ -z "${VEXTREL_E2E_DISPLAY:-}" ]; then
        exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
            env VEXTREL_E2E_DISPLAY=1 bash "$@"
    fi
}

# The real window system (xcb) and a private runtime folder, which the caller's cleanup removes.
e2e_session() {
    export QT_QPA_PLATFORM=xcb
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
    chmod 700 "$XDG_RUNTIME_DIR"
}

# Ends the script: the reason on standard error, and a picture of the whole screen at that
# moment in $VEXTREL_E2E_FAILSHOT (by default /tmp/SCRIPT_fail.png).
fail() {
    echo "FAIL: $*" >&2
    local shot=${VEXTREL_E2E_FAILSHOT:-/tmp/$(basename "$0" .sh)_fail.png}
    xwd -root -silent | convert xwd:- "$shot" 2>/dev/null && echo "screen at failure: $shot" >&2
    exit 1
}

# Red, green and blue (0..255) of one screen pixel, as "r g b".
pixel() {
    xwd -root -silent | convert xwd:- -crop "1x1+$1+$2" +repage \
        -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:
}

# Brightness (0..255, the mean of red, green and blue) of one screen pixel.
brightness() {
    xwd -root -silent | convert xwd:- -crop "1x1+$1+$2" +repage \
        -format '%[fx:int(255*(r+g+b)/3)]' info:
}

# Starts the program $1 with the arguments that follow, waits for its window and gives it the
# keyboard. Sets pid and win, and X, Y, WIDTH and HEIGHT: the window's place and size.
start_app() {
    "$@" &
    pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) ||
        fail "no window appeared"
    [ -n "$win" ] || fail "no window appeared"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool windowfocus --sync "$win"
}
