#!/usr/bin/env bash
# Sources the completion for binx-deadtime-cli and checks what it offers for a table of
# command lines, in a scratch folder of BINX and other files.
# Usage: test_completion.sh COMPLETION [BASH_COMPLETION]
#   With BASH_COMPLETION (bash-completion's main script) the helpers are loaded first; given
#   but missing, the test is skipped (77). Without it the completion runs on its own.
completion=$1
helpers=${2-}

if [[ $# -ge 2 ]]; then
    [[ -r $helpers ]] || { echo "no bash-completion at '$helpers': skipped"; exit 77; }
    # shellcheck source=/dev/null
    source "$helpers"
    declare -F _init_completion >/dev/null || { echo "$helpers has no _init_completion"; exit 1; }
fi
# shellcheck source=/dev/null
source "$completion" || { echo "cannot source $completion"; exit 1; }
complete -p binx-deadtime-cli >/dev/null || { echo "$completion registers no completion"; exit 1; }

scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir sub
touch a.binx B.BINX c.Binx notes.txt binx.txt -- -1.binx --odd.binx sub/y.binx sub/x.txt

# Splits LINE into COMP_WORDS as readline does with the default word breaks (blanks, and "="
# as a word of its own), with the cursor at its end.
complete_line() {
    local line=$1 word words
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMP_WORDBREAKS=$' \t\n"\'><=;|&(:'
    COMP_WORDS=()
    read -ra words <<<"$line"
    for word in "${words[@]}"; do
        if [[ $word == ?*=* ]]; then
            COMP_WORDS+=("${word%%=*}" "=" "${word#*=}")
            [[ -z ${word#*=} ]] && unset 'COMP_WORDS[${#COMP_WORDS[@]}-1]'
        else
            COMP_WORDS+=("$word")
        fi
    done
    [[ $line == *' ' || $line == *= ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _binx_deadtime_cli binx-deadtime-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

# line | what it must offer, sorted
cases=(
    'binx-deadtime-cli |impact records rewrite survey'
    'binx-deadtime-cli re|records rewrite'
    'binx-deadtime-cli impact --|--dead-time --files-from --files0-from --format --help --jobs --no-correction --threshold'
    'binx-deadtime-cli impact --format |json tsv'
    'binx-deadtime-cli impact --threshold |'
    'binx-deadtime-cli -|--help --version'
    'binx-deadtime-cli rewrite --|--dead-time --files-from --files0-from --format --help --in-place --jobs --no-correction --output-dir --report --suffix'
    'binx-deadtime-cli rewrite a.binx --no|--no-correction'
    'binx-deadtime-cli survey --|--files-from --files0-from --format --help --jobs'
    'binx-deadtime-cli records -|--files-from --files0-from --format --help --jobs'
    'binx-deadtime-cli records --fi|--files-from --files0-from'
    'binx-deadtime-cli survey --files-from |- --odd.binx -1.binx B.BINX a.binx binx.txt c.Binx notes.txt sub'
    'binx-deadtime-cli rewrite --in-place --files-from n|notes.txt'
    'binx-deadtime-cli records --files-from=sub/|sub/x.txt sub/y.binx'
    'binx-deadtime-cli rewrite --in-place --files0-from n|notes.txt'
    'binx-deadtime-cli survey --files0-from=sub/|sub/x.txt sub/y.binx'
    'binx-deadtime-cli records --files0-from |- --odd.binx -1.binx B.BINX a.binx binx.txt c.Binx notes.txt sub'
    'binx-deadtime-cli survey --files-from -|- --odd.binx -1.binx'
    'binx-deadtime-cli survey --format |json text'
    'binx-deadtime-cli records --format |json tsv'
    'binx-deadtime-cli records --format=|json tsv'
    'binx-deadtime-cli records --format=j|json'
    'binx-deadtime-cli rewrite --in-place=|'
    'binx-deadtime-cli survey --jobs |'
    'binx-deadtime-cli rewrite a.binx out.binx --dead-time |'
    'binx-deadtime-cli rewrite a.binx out.binx --dead-time=|'
    'binx-deadtime-cli rewrite --no-correction --output-dir |sub'
    'binx-deadtime-cli rewrite --no-correction --suffix |_DTmod'
    'binx-deadtime-cli survey |--odd.binx -1.binx B.BINX a.binx c.Binx sub'
    'binx-deadtime-cli records --jobs 2 a.binx |--odd.binx -1.binx B.BINX a.binx c.Binx sub'
    'binx-deadtime-cli rewrite a.binx |--odd.binx -1.binx B.BINX a.binx c.Binx sub'
    'binx-deadtime-cli survey b|'
    'binx-deadtime-cli survey n|'
    'binx-deadtime-cli survey sub/|sub/y.binx'
    'binx-deadtime-cli survey -1|-1.binx'
    'binx-deadtime-cli survey -- --|--odd.binx'
    'binx-deadtime-cli frobnicate |'
)

failed=0
for case in "${cases[@]}"; do
    line=${case%%|*}
    want=${case#*|}
    got=$(complete_line "$line")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' offers '$got', expected '$want'"
        failed=$((failed + 1))
    fi
done
echo "$((${#cases[@]} - failed)) passed, $failed failed"
[[ $failed -eq 0 ]]
