#!/usr/bin/env bash
# The bash completion keeps up with the program: at the first word it offers exactly the
# commands of `vextrel-cli --help` and --help and --version, and after each command exactly the
# options that command's usage line lists (and "--" where files follow), none twice.
# Usage: completion_test.sh CLI COMPLETION BASH_COMPLETION
set -euo pipefail
cli=$1
completion=$2
bash_completion=$3

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

help=$("$cli" --help) || fail "$cli --help ended with status $?"
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=packaging/completion/vextrel-cli
source "$completion"

# What the completion offers for a command line whose last word is being typed.
offered() {
  local line=$1
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _vextrel_cli vextrel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The usage lines, each command's continuation joined to it.
usage=$(printf '%s\n' "$help" | sed -n '/^Usage:/,/^$/p' |
  awk '/^  vextrel-cli / { if (line) print line; line = $0; next }
       /^   / { line = line $0 }
       END { print line }')
commands=$(printf '%s\n' "$usage" | sed -n 's/^  vextrel-cli \([a-z][a-z]*-[a-z][a-z]*\) .*/\1/p')
[ -n "$commands" ] || fail "found no commands in $cli --help"

expected=$(printf '%s\n' "$commands" --help --version | sort)
got=$(offered "vextrel-cli ")
[ "$got" = "$expected" ] ||
  fail "at the first word: offered $(xargs <<<"$got"), expected $(xargs <<<"$expected")"

for command in $commands; do
  line=$(grep -E "^  vextrel-cli $command " <<<"$usage")
  expected=$(grep -oE -- '--[a-z][a-z-]*[a-z]' <<<"$line" | sort -u)
  # Files follow the options of the file commands, and "--" ends the options before them.
  grep -q 'FILE' <<<"$line" && expected=$(printf '%s\n' "$expected" -- | sort)
  got=$(offered "vextrel-cli $command -")
  [ "$got" = "$expected" ] ||
    fail "after $command: offered $(xargs <<<"$got"), the usage lists $(xargs <<<"$expected")"
  # An option given once is not offered again.
  first=$(head -n 1 <<<"$expected")
  [ "$first" = "--" ] && continue
  again=$(offered "vextrel-cli $command $first x -")
  ! grep -qxF -- "$first" <<<"$again" || fail "after $command $first, $first is offered again"
done
echo "completion: $(wc -w <<<"$commands") commands and their options"
