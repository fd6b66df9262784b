#!/usr/bin/env bash
# Runs the vextrel-cli examples of a README and compares what they print with what it shows.
#
#   readme_examples.sh README.md path/to/vextrel-cli
#
# An example is a fenced block whose info string is "console" (it may be indented, as inside a
# list item). Each block runs in a fresh empty folder, with HOME an empty folder of its own and
# the given vextrel-cli first on PATH, in the C locale. An HTML comment opened by
# "<!-- example setup:" right before the block holds shell lines run first in that folder,
# unseen by the reader; it ends at a line "-->". In the block:
#   - a line "$ COMMAND" is run by bash, one after the other in one shell, so "$ echo $?"
#     shows the status of the command before it;
#   - the lines after it, up to the next "$ " line, are everything COMMAND prints, standard
#     output and standard error as they come, each line ending with a line break (an output
#     that ends without one never matches);
#   - in those lines "<words in angle brackets>" (lower-case letters, digits, spaces and
#     hyphens) stands for any text of at least one character within the line;
#   - a command that exits with a status other than 0 must be followed by "$ echo $?".
# Every difference is reported; the exit status is 1 if there was any.

set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 README.md VEXTREL_CLI" >&2
    exit 2
fi
readme=$1
cli=$2
if [ ! -r "$readme" ] || [ ! -x "$cli" ]; then
    echo "$0: cannot read $readme or run $cli" >&2
    exit 2
fi
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
ln -s "$cli" "$scratch/bin/vextrel-cli"

failures=0
blocks=0
fail() {
    echo "README line $1: $2"
    failures=$((failures + 1))
}

# One expected line as an anchored extended regular expression: everything literal but the
# placeholders.
pattern_of() {
    local escaped
    escaped=$(printf '%s' "$1" | sed -e 's/[][\\.*^$?+(){}|]/\\&/g' \
        -e 's/<[a-z0-9][a-z0-9 -]*>/.+/g')
    printf '^%s$' "$escaped"
}

# The block just read: setup lines, commands (with their README line numbers) and, per
# command, its expected lines, each ending with a newline.
setup=()
commands=()
command_lines=()
expected=()

# The script is written for the block's own shell: its "$" are meant for that shell.
# shellcheck disable=SC2016
run_block() {
    local block_line=$1
    local dir="$scratch/block$blocks"
    mkdir -p "$dir/work" "$dir/home" "$dir/out"
    {
        echo 'cd "$1" || exit 99'
        echo 'out=$2'
        echo '{'
        printf '%s\n' "${setup[@]+"${setup[@]}"}"
        echo ': ; } > "$out/setup" 2>&1 < /dev/null || exit 98'
        local i
        for i in "${!commands[@]}"; do
            printf '{\n%s\n} > "$out/%d" 2>&1 < /dev/null\n' "${commands[$i]}" "$i"
            printf '__status=$?; echo "$__status" > "$out/%d.status"; (exit "$__status")\n' "$i"
        done
    } > "$dir/run.sh"
    env HOME="$dir/home" PATH="$scratch/bin:$PATH" LC_ALL=C \
        bash --norc --noprofile "$dir/run.sh" "$dir/work" "$dir/out"
    local status=$?
    if [ "$status" -eq 98 ]; then
        fail "$block_line" "the example setup failed: $(cat "$dir/out/setup")"
        return
    fi
    local i
    for i in "${!commands[@]}"; do
        local where=${command_lines[$i]} got="$dir/out/$i"
        if [ ! -f "$dir/out/$i.status" ]; then
            fail "$where" "\$ ${commands[$i]}: did not run"
            continue
        fi
        local code
        code=$(cat "$dir/out/$i.status")
        local next=$((i + 1))
        if [ "$code" != 0 ] && { [ "$next" -ge "${#commands[@]}" ] ||
            [ "${commands[$next]}" != 'echo $?' ]; }; then
            fail "$where" "\$ ${commands[$i]}: exits with $code, and the README does not show it"
        fi
        local -a want=() have=()
        mapfile -t want < <(printf '%s' "${expected[$i]}")
        mapfile -t have < "$got"
        local mismatch=""
        if [ -s "$got" ] && [ "$(tail -c 1 "$got" | od -An -c | tr -d ' ')" != '\n' ]; then
            mismatch="its output does not end with a line break"
        elif [ "${#want[@]}" -ne "${#have[@]}" ]; then
            mismatch="${#have[@]} lines printed, ${#want[@]} shown"
        else
            local k
            for k in "${!want[@]}"; do
                if ! [[ ${have[$k]} =~ $(pattern_of "${want[$k]}") ]]; then
                    mismatch="line $((k + 1)) differs"
                    break
                fi
            done
        fi
        if [ -n "$mismatch" ]; then
            fail "$where" "\$ ${commands[$i]}: $mismatch"
            echo "  shown:"
            [ "${#want[@]}" -eq 0 ] || printf '    %s\n' "${want[@]}"
            echo "  printed:"
            sed 's/^/    /' "$got"
            [ ! -s "$got" ] || [ "$(tail -c 1 "$got" | od -An -c | tr -d ' ')" = '\n' ] || echo
        fi
    done
}

number=0
state=text          # text, setup (inside an example setup comment) or block
pending_setup=()    # a setup comment not yet followed by its block
indent=""
block_start=0
while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    case $state in
    text)
        if [[ $line =~ ^([[:space:]]*)\`\`\`console[[:space:]]*$ ]]; then
            state=block
            indent=${BASH_REMATCH[1]}
            block_start=$number
            blocks=$((blocks + 1))
            setup=("${pending_setup[@]+"${pending_setup[@]}"}")
            pending_setup=()
            commands=()
            command_lines=()
            expected=()
        elif [[ $line =~ ^[[:space:]]*'<!-- example setup:'[[:space:]]*$ ]]; then
            state=setup
            pending_setup=()
        elif [[ $line =~ [^[:space:]] ]] && [ "${#pending_setup[@]}" -gt 0 ]; then
            fail "$number" "an example setup that no console block follows"
            pending_setup=()
        fi
        ;;
    setup)
        if [[ $line =~ ^[[:space:]]*'-->'[[:space:]]*$ ]]; then
            state=text
            [ "${#pending_setup[@]}" -gt 0 ] || pending_setup=(':')
        else
            pending_setup+=("$line")
        fi
        ;;
    block)
        line=${line#"$indent"}
        if [[ $line =~ ^\`\`\`[[:space:]]*$ ]]; then
            state=text
            if [ "${#commands[@]}" -eq 0 ]; then
                fail "$block_start" "a console block without a \"\$ \" command"
            else
                run_block "$block_start"
            fi
        elif [[ $line == '$ '* ]]; then
            commands+=("${line#'$ '}")
            command_lines+=("$number")
            expected+=("")
        elif [ "${#commands[@]}" -eq 0 ]; then
            fail "$number" "output before the block's first \"\$ \" command"
        else
            expected[${#expected[@]} - 1]+="$line"$'\n'
        fi
        ;;
    esac
done < "$readme"

if [ "$state" != text ]; then
    fail "$number" "the README ends inside a console block or an example setup"
fi
if [ "$blocks" -eq 0 ]; then
    fail "$number" "no console block found"
fi
echo "$blocks console blocks checked, $failures differences"
[ "$failures" -eq 0 ]
