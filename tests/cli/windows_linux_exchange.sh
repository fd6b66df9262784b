#!/usr/bin/env bash
# What the Linux vextrel-cli encrypts, the Windows one decrypts to identical bytes, and the
# other way round: files of several sizes (one past a 10,000,000-byte chunk) with names
# outside any code page, and texts.
# Usage: windows_linux_exchange.sh LINUX_CLI WINDOWS_CLI_EXE WINE_RUN
set -euo pipefail
linux=$1
windows_exe=$2
wine_run=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
windows() { "$wine_run" "$windows_exe" "$@"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The Windows form of a path under the work folder. Asked again after a second if wine gives
# nothing: winepath started while the wine server is still busy starting may fail.
win_path() {
  local path attempt
  for attempt in 1 2 3; do
    if path=$("$wine_run" winepath -w "$1" 2>/dev/null | tr -d '\r') && [ -n "$path" ]; then
      printf '%s\n' "$path"
      return 0
    fi
    [ "$attempt" -lt 3 ] && sleep 1
  done
  fail "winepath gave no Windows path for $1"
}

printf '  correct horse battery  \n' >"$work/pw.txt"
mkdir "$work/plain" "$work/from-linux" "$work/from-windows" "$work/back-on-windows" \
  "$work/back-on-linux"
names=("Grüße 世界.bin" "Привет.txt" "one byte" "past one chunk 😀.bin")
sizes=(65536 1000 1 10000001)
for i in "${!names[@]}"; do
  head -c "${sizes[i]}" /dev/urandom >"$work/plain/${names[i]}"
done

# Linux encrypts, Windows decrypts.
plain_args=()
sealed_args=()
for name in "${names[@]}"; do
  plain_args+=("$work/plain/$name")
  sealed_args+=("$(win_path "$work/from-linux/$name.vextrel")")
done
"$linux" encrypt-files --to "$work/from-linux" --password-file "$work/pw.txt" \
  "${plain_args[@]}" >/dev/null || fail "the Linux build could not encrypt"
windows decrypt-files --to "$(win_path "$work/back-on-windows")" \
  --password-file "$(win_path "$work/pw.txt")" "${sealed_args[@]}" >"$work/lines" ||
  fail "the Windows build could not decrypt: $(cat "$work/lines")"
for name in "${names[@]}"; do
  cmp "$work/plain/$name" "$work/back-on-windows/$name" ||
    fail "$name: Linux -> Windows gave other bytes"
done

# Windows encrypts, Linux decrypts.
plain_args=()
sealed_args=()
for name in "${names[@]}"; do
  plain_args+=("$(win_path "$work/plain/$name")")
  sealed_args+=("$work/from-windows/$name.vextrel")
done
windows encrypt-files --to "$(win_path "$work/from-windows")" \
  --password-file "$(win_path "$work/pw.txt")" "${plain_args[@]}" >"$work/lines" ||
  fail "the Windows build could not encrypt: $(cat "$work/lines")"
"$linux" decrypt-files --to "$work/back-on-linux" --password-file "$work/pw.txt" \
  "${sealed_args[@]}" >/dev/null || fail "the Linux build could not decrypt"
for name in "${names[@]}"; do
  cmp "$work/plain/$name" "$work/back-on-linux/$name" ||
    fail "$name: Windows -> Linux gave other bytes"
done

# Texts, both ways.
text='Grüße, 世界! Two lines
and a tab	here.'
printf '%s' "$text" | "$linux" encrypt-text --password-file "$work/pw.txt" >"$work/linux.txt"
got=$(windows decrypt-text --password-file "$(win_path "$work/pw.txt")" <"$work/linux.txt")
[ "$got" = "$text" ] || fail "a text from Linux read on Windows as: $got"
printf '%s' "$text" | windows encrypt-text --password-file "$(win_path "$work/pw.txt")" \
  >"$work/windows.txt"
got=$("$linux" decrypt-text --password-file "$work/pw.txt" <"$work/windows.txt")
[ "$got" = "$text" ] || fail "a text from Windows read on Linux as: $got"

echo "exchanged ${#names[@]} files and a text in both directions"
