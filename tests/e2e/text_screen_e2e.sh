#!/usr/bin/env bash
# End to end: the text screen of the real program in a real X window (Xvfb, the xcb platform),
# driven from the keyboard as a person would, with the full-length streams.
#   text_screen_e2e.sh PATH/TO/vextrel
# Accept the launch notice; type a two-line text and the password twice; encrypt; copy the
# ciphertext; paste it into the input; decrypt with the check field left as it is; copy the
# result and compare it with what was typed. Also: the passwords never appear on the
# clipboard, and the ciphertext does not contain the text.
set -euo pipefail
app=$(realpath "$1")

# shellcheck source=tests/e2e/e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
e2e_under_xvfb "$0" "$@"

command -v xclip >/dev/null || {
    echo "FAIL: xclip is missing (scripts/install-deps installs it)" >&2
    exit 1
}

e2e_session
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
    fi
    rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

clipboard() {
    xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null || true
}

# The middle of the check field, right of its bullets, where no text of this test reaches: white
# unless a dialog dims the window.
probe_brightness() { mean_brightness 300 478 100 20; }
undimmed() { [ "$(probe_brightness)" -gt 240 ]; }
dimmed() { [ "$(probe_brightness)" -lt 200 ]; }
wait_until_undimmed() { wait_until "the window stayed dimmed: $1" undimmed; }
wait_until_dimmed() { wait_until "no dialog dimmed the window: $1" dimmed; }

# A run with the full streams takes a moment; the wait screen may come and go quickly, so
# the run counts as done once the window is undimmed half a second after the press.
run_and_wait() {
    xdotool key space
    sleep 0.5
    wait_until_undimmed "$1"
}

start_app "$app"

echo "the launch notice: OK, agreed"
wait_until_dimmed "launch notice"
xdotool key Return
wait_until_undimmed "launch notice"
sleep 0.3

echo "type the text and the password twice; the input field has the keyboard"
password='e2e passphrase 42'
xdotool type --delay 15 'Hello, e2e world! 1+1=2'
xdotool key Return
xdotool type --delay 15 'second line'
# Input, output, password; then its eye button and the check field.
xdotool key Tab Tab
xdotool type --delay 15 "  $password"
xdotool key Tab Tab
xdotool type --delay 15 "$password"
expected=$'Hello, e2e world! 1+1=2\nsecond line'

echo "encrypt: from the check field, past its eye, About, Files and the toggle, round to Encrypt"
xdotool key Tab Tab Tab Tab Tab Tab
run_and_wait "encryption"

echo "copy the ciphertext (focus is back on Encrypt; Copy is four further)"
xdotool key Tab Tab Tab Tab space
sleep 0.3
cipher=$(clipboard)
[ -n "$cipher" ] || fail "nothing was copied after the encryption"
[[ "$cipher" =~ ^[A-Za-z0-9+/=]+$ ]] || fail "the output is not one line of base64: $cipher"
[ ${#cipher} -gt 132 ] || fail "the ciphertext is too short: ${#cipher} characters"
[[ "$cipher" != *Hello* ]] || fail "the ciphertext shows the text"

echo "paste it into the input and decrypt"
xdotool key shift+Tab shift+Tab space
sleep 0.3
xdotool key shift+Tab shift+Tab shift+Tab
run_and_wait "decryption"
# A caution (a failed check) would dim the window again.
sleep 0.5
wait_until_undimmed "decryption caution"

echo "copy the decrypted text and compare"
xdotool key Tab Tab Tab Tab Tab space
sleep 0.3
plain=$(clipboard)
if [ "$plain" != "$expected" ]; then
    printf 'expected: %q\nactual:   %q\n' "$expected" "$plain" >&2
    fail "the decrypted text differs from the typed text"
fi
[[ "$plain" != *"$password"* ]] || fail "the password reached the clipboard"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
echo "e2e: text screen round trip passed"
