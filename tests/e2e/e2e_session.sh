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
