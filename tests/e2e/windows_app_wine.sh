#!/usr/bin/env bash
# End to end: the Windows build of the window (vextrel.exe from the portable folder) under wine,
# in an Xvfb display, driven with the keyboard and mouse as a person would.
#   windows_app_wine.sh FOLDER LINUX_VEXTREL_CLI [SHOT_FOLDER]
# FOLDER is the portable folder of scripts/package-windows-app; LINUX_VEXTREL_CLI the Linux
# build of vextrel-cli, which opens what the window wrote. With SHOT_FOLDER, pictures of the
# window are left there as windows-*.png.
# 1. Agree to the launch notice; type a two-line text and the password twice; encrypt; copy the
#    ciphertext (through wine's clipboard to X's); the Linux vextrel-cli decrypts it to the text.
# 2. To the files screen; pick a file in the Windows file dialog by typing its path (Z:\...),
#    choose the folder to write to the same way, type the passwords, encrypt; the Linux
#    vextrel-cli decrypts the .vextrel file to the original bytes. Then a file encrypted by the
#    Linux vextrel-cli is decrypted through the window to the original bytes.
# Runs in a wine prefix of its own (WINEPREFIX, default build/wine-app), made on first use.
set -euo pipefail
folder=$(realpath "$1")
linux_cli=$(realpath "$2")
shots=${3:+$(realpath "$3")}
root=$(cd "$(dirname "$0")/../.." && pwd)

# shellcheck source=tests/e2e/e2e_session.sh
source "$(dirname "$0")/e2e_session.sh"
e2e_under_xvfb "$0" "$@"

export WINEPREFIX=${WINEPREFIX:-$root/build/wine-app}
work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
    fi
    WINEPREFIX=$WINEPREFIX wineserver --kill >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# A Linux path as a Windows program names it: wine shows the Linux root as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# A picture of the window $1 (by default the program's) as SHOT_FOLDER/$2.
shot() {
    [ -n "$shots" ] || return 0
    local geometry
    geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF}
        /Absolute upper-left Y/ {y = $NF} /Width:/ {w = $NF} /Height:/ {h = $NF}
        END {print w "x" h "+" x "+" y}')
    xwd -root -silent | convert xwd:- -crop "$geometry" +repage "$shots/$2"
    echo "picture: $shots/$2"
}

# The first start makes the wine prefix, which takes a while on its own.
"$root/scripts/wine-run" cmd /c exit >/dev/null 2>&1

# Where Qt's file dialog would keep its settings: nothing there before the run, and the program
# must leave nothing (it keeps no settings, nor a record of the folders it was shown).
dialog_settings='HKCU\Software\QtProject'
"$root/scripts/wine-run" reg delete "$dialog_settings" /f >/dev/null 2>&1 || true

# Starts the program; its window is found by its caption, since wine's own processes own it.
"$root/scripts/wine-run" "$folder/vextrel.exe" >"$work/app.log" 2>&1 &
pid=$!
caption='^Vextrel Encryption App ZKL$'
win=$(timeout "$E2E_WAIT" xdotool search --sync --onlyvisible --name "$caption" 2>/dev/null |
    head -n 1) || fail "no window appeared"
[ -n "$win" ] || fail "no window appeared"
eval "$(xdotool getwindowgeometry --shell "$win")"
timeout "$E2E_WAIT" xdotool windowfocus --sync "$win" ||
    fail "the window did not take the keyboard"
echo "window ${WIDTH}x${HEIGHT} at $X,$Y"
if [ "$WIDTH" != 600 ] || [ "$HEIGHT" != 600 ]; then
    fail "window is ${WIDTH}x${HEIGHT}, not 600x600"
fi

# The middle of the check field, right of its bullets: white unless a dialog dims the window.
probe_brightness() { mean_brightness 300 478 100 20; }
undimmed() { [ "$(probe_brightness)" -gt 240 ]; }
dimmed() { [ "$(probe_brightness)" -lt 200 ]; }

echo "the launch notice: OK, agreed"
wait_until "the launch notice never opened" notice_shown
shot "$win" windows-launch-notice.png
xdotool key Return
wait_until "the launch notice did not close after OK, agreed" notice_closed
sleep 0.5

echo "the text screen: a text, encrypted from the keyboard"
password='wine passphrase 42'
printf '%s\n' "$password" >"$work/password.txt"
xdotool type --delay 15 'Hello from Windows! 1+1=2'
xdotool key Return
xdotool type --delay 15 'second line'
expected=$'Hello from Windows! 1+1=2\nsecond line'
xdotool key Tab Tab
xdotool type --delay 15 "$password"
xdotool key Tab Tab
xdotool type --delay 15 "$password"
# From the check field, past its eye, About, Files and the toggle, round to Encrypt.
xdotool key Tab Tab Tab Tab Tab Tab space
sleep 0.5
wait_until "the window stayed dimmed after the encryption" undimmed
sleep 0.5
shot "$win" windows-text.png

echo "copy the ciphertext (Copy is four further from Encrypt) and open it on Linux"
xdotool key Tab Tab Tab Tab space
cipher=
copied() {
    cipher=$(xclip -o -selection clipboard 2>/dev/null || true)
    [ -n "$cipher" ]
}
wait_until "nothing reached the clipboard after Copy" copied
[[ "$cipher" =~ ^[A-Za-z0-9+/=]+$ ]] || fail "the copied output is not one line of base64: $cipher"
plain=$(printf '%s' "$cipher" | "$linux_cli" decrypt-text --password-file "$work/password.txt") ||
    fail "the Linux vextrel-cli did not decrypt the window's ciphertext"
if [ "$plain" != "$expected" ]; then
    printf 'expected: %q\nactual:   %q\n' "$expected" "$plain" >&2
    fail "the text decrypted on Linux differs from the text typed into the window"
fi
echo "text: the Linux vextrel-cli opened the window's ciphertext"

click_at() {
    xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1
}

# Share of the window's pixels that have the blue of an "OK" button: the result report is open.
ok_button_shown() { [ "$(colour_share 0 0 "$WIDTH" "$HEIGHT" '#1976D2' 4)" -gt 1 ]; }
report_closed() { ! ok_button_shown; }
# The drop zone's light grey fill, beside its text: the files screen is up.
files_screen_shown() { [ "$(colour_share 30 175 190 55 '#EEEEEE' 3)" -gt 900 ]; }

# Answers the Windows file dialog whose title matches the pattern $1 by typing $2 into its
# name field; $3 names a picture of the dialog to take first. Wine titles the folder picker
# "Select Folder" whatever title the program asks for, so its callers accept both.
answer_dialog() {
    local dialog title=$1
    dialog=$(timeout "$E2E_WAIT" xdotool search --sync --onlyvisible --name "^($1)\$" 2>/dev/null |
        head -n 1) || fail "no dialog titled '$1' opened"
    [ -n "$dialog" ] || fail "no dialog titled '$1' opened"
    timeout "$E2E_WAIT" xdotool windowfocus --sync "$dialog" ||
        fail "the dialog '$1' did not take the keyboard"
    sleep 1
    if [ -n "${3:-}" ]; then
        shot "$dialog" "$3"
    fi
    # The name field has the keyboard; whatever it holds is replaced.
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 20 "$2"
    sleep 0.5
    xdotool key Return
    dialog_closed() { ! xdotool search --onlyvisible --name "^($title)\$" >/dev/null 2>&1; }
    # A folder's path typed into a folder picker may open that folder instead of choosing it;
    # Return with the name field empty then chooses the open folder.
    sleep 2
    if ! dialog_closed; then
        xdotool key Return
    fi
    wait_until "the dialog '$1' did not close after the typed answer" dialog_closed
    sleep 1
}

echo "the files screen"
click_at 300 565
wait_until "the files screen did not come up" files_screen_shown
# Once drawn, the screen gets a moment before the first click: in one run of seven on a loaded
# machine, a click made at once opened no picker.
sleep 1
shot "$win" windows-files-empty.png

mkdir -p "$work/in" "$work/sealed" "$work/opened" "$work/from linux" "$work/linux opened"
head -c 250000 /dev/urandom >"$work/in/photo.bin"

echo "pick the file, choose the folder, type the passwords, encrypt"
click_at 457 565
answer_dialog "Select Files" "$(windows_path "$work/in/photo.bin")" windows-file-dialog.png
click_at 300 110
answer_dialog "Select Write Destination Folder|Select Folder" "$(windows_path "$work/sealed")" \
    windows-folder-dialog.png
click_at 300 432
xdotool type --delay 15 "$password"
click_at 300 489
xdotool type --delay 15 "$password"
sleep 0.3
shot "$win" windows-files.png
click_at 428 29
wait_until "no result report appeared after the encryption" ok_button_shown
shot "$win" windows-files-report.png
xdotool key Return
wait_until "the report did not close" report_closed
[ -s "$work/sealed/photo.bin.vextrel" ] || fail "photo.bin.vextrel was not written"
"$linux_cli" decrypt-files --password-file "$work/password.txt" --to "$work/linux opened" \
    "$work/sealed/photo.bin.vextrel" >/dev/null ||
    fail "the Linux vextrel-cli did not decrypt the window's photo.bin.vextrel"
cmp "$work/in/photo.bin" "$work/linux opened/photo.bin" ||
    fail "photo.bin differs after encryption in the window and decryption on Linux"
echo "files: the Linux vextrel-cli opened the window's .vextrel file"

echo "the other way: a file encrypted on Linux, decrypted in the window"
head -c 120000 /dev/urandom >"$work/in/notes.dat"
"$linux_cli" encrypt-files --password-file "$work/password.txt" --to "$work/from linux" \
    "$work/in/notes.dat" >/dev/null || fail "the Linux vextrel-cli did not encrypt notes.dat"
# The list is cleared with its button, then the Linux file picked and decrypted.
click_at 540 181
click_at 457 565
answer_dialog "Select Files" "$(windows_path "$work/from linux/notes.dat.vextrel")"
click_at 300 110
answer_dialog "Select Write Destination Folder|Select Folder" "$(windows_path "$work/opened")"
click_at 171 29
wait_until "no result report appeared after the decryption" ok_button_shown
xdotool key Return
wait_until "the report did not close" report_closed
cmp "$work/in/notes.dat" "$work/opened/notes.dat" ||
    fail "notes.dat differs after encryption on Linux and decryption in the window"

kill -0 "$pid" 2>/dev/null || fail "the program ended"
if "$root/scripts/wine-run" reg query "$dialog_settings" >/dev/null 2>&1; then
    fail "the pickers left settings in the registry ($dialog_settings)"
fi
echo "e2e: the Windows build under wine passed, text and files"
