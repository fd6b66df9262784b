#!/usr/bin/env bash
# The manual page keeps up with the program: every command, option and exit status that
# `vextrel-cli --help` lists has its own entry in the page (a tag line after .TP that begins
# with it), and the page describes no option the program does not have.
# Usage: man_page_test.sh CLI PAGE
set -euo pipefail
cli=$1
page=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

help=$("$cli" --help) || fail "$cli --help ended with status $?"
[ -r "$page" ] || fail "cannot read $page"

# The first word of every tag line, with roff's escaped hyphens and font changes undone.
tags=$(sed -n '/^\.TP/{n;p;}' "$page" |
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/^\.[A-Z]*[[:space:]]*//' -e 's/"//g' |
  awk '{ print $1 }' | sort -u)

# What the help lists, each kind from where the help names it: the commands from its usage
# lines, the options from anywhere in it, the exit statuses from their section.
commands=$(printf '%s\n' "$help" | sed -n 's/^  vextrel-cli \([a-z][a-z]*-[a-z][a-z]*\) .*/\1/p' |
  sort -u)
options=$(printf '%s\n' "$help" | { grep -oE -- '--[a-z][a-z-]*[a-z]' || true; } | sort -u)
statuses=$(printf '%s\n' "$help" | sed -n '/^Exit status:/,$s/^  \([0-9]\)  .*/\1/p' | sort -u)

missing=()
for kind in commands options statuses; do
  listed=${!kind}
  # An empty list means the help's layout changed under this test, not that all is well.
  [ -n "$listed" ] || fail "found no $kind in $cli --help"
  for item in $listed; do
    grep -qxF -- "$item" <<<"$tags" || missing+=("$kind: $item")
  done
done
[ ${#missing[@]} -eq 0 ] || fail "$page has no entry for ${missing[*]}"

while read -r tag; do
  grep -qxF -- "$tag" <<<"$options" || fail "$page describes $tag, which $cli --help does not list"
done < <(grep -E '^--' <<<"$tags")
echo "man page: $(wc -w <<<"$commands") commands, $(wc -w <<<"$options") options," \
  "$(wc -w <<<"$statuses") exit statuses"
