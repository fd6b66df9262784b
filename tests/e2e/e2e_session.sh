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

# Runs the calling script again in a session bus of its own, which starts the accessibility bus
# and its registry on demand, and turns the program's accessibility bridge on:
#   e2e_on_accessibility_bus "$0" "$@"
e2e_on_accessibility_bus() {
    if [ -z "${VEXTREL_E2E_BUS:-}" ]; then
        exec dbus-run-session -- env VEXTREL_E2E_BUS=1 bash "$@"
    fi
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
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

# How long any wait for a window state may take, in seconds: a loaded two-core machine can be
# slow to start a program or finish a run, while a wrong state still fails at once.
E2E_WAIT=${VEXTREL_E2E_WAIT:-60}

# Reads the window region at window position ($1,$2), $3 by $4 pixels, through the ImageMagick
# operators that follow, and prints the result of the last -format. A screen that could not be
# read (it was changing) is read again, never taken for an answer.
read_region() {
    local x=$((X + $1)) y=$((Y + $2)) w=$3 h=$4 value=
    shift 4
    for _ in 1 2 3 4 5; do
        value=$(xwd -root -silent | convert xwd:- -crop "${w}x${h}+${x}+${y}" +repage "$@" info: \
            2>/dev/null) || value=
        [[ "$value" =~ ^[0-9]+( [0-9]+)*$ ]] && break
        value=
        sleep 0.2
    done
    [ -n "$value" ] || fail "the screen could not be read"
    echo "$value"
}

# Share, in thousandths, of the region's pixels ($1..$4 as for read_region) within $6 % of the
# colour $5 (any ImageMagick colour: '#EEEEEE', 'rgb(179,229,252)').
colour_share() {
    read_region "$1" "$2" "$3" "$4" -fuzz "${6:-4}%" -fill black +opaque "$5" -fill white \
        -opaque "$5" -format '%[fx:int(1000*mean)]'
}

# Share, in thousandths, of the region's dark pixels (brightness under a quarter): high over a
# black panel whatever text it holds, low over the light window.
dark_share() {
    read_region "$1" "$2" "$3" "$4" -colorspace Gray -threshold 25% -negate \
        -format '%[fx:int(1000*mean)]'
}

# Mean brightness (0..255) of the region.
mean_brightness() {
    read_region "$1" "$2" "$3" "$4" -colorspace Gray -format '%[fx:int(255*mean)]'
}

# Waits up to E2E_WAIT seconds until the command that follows succeeds; fails with $1 otherwise,
# and at once when the program has ended meanwhile.
wait_until() {
    local what=$1 deadline=$((SECONDS + E2E_WAIT))
    shift
    while ! "$@"; do
        if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
            fail "the program ended while waiting: $what"
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "$what (waited ${E2E_WAIT} s)"
        sleep 0.2
    done
}

# The launch notice (a black panel over the middle of the window) is open, or closed. Measured
# over most of the panel, so the lines of text on it, in whatever font, cannot hide it.
notice_shown() { [ "$(dark_share 110 175 380 250)" -gt 600 ]; }
notice_closed() { [ "$(dark_share 110 175 380 250)" -lt 100 ]; }

# Starts the program $1 with the arguments that follow, waits for its window and gives it the
# keyboard. Sets pid and win, and X, Y, WIDTH and HEIGHT: the window's place and size.
start_app() {
    "$@" &
    pid=$!
    win=$(timeout "$E2E_WAIT" xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null |
        head -n 1) ||
        fail "no window appeared"
    [ -n "$win" ] || fail "no window appeared"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    xdotool windowfocus --sync "$win"
}
