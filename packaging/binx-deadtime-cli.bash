# bash completion for binx-deadtime-cli                    -*- shell-script -*-
#
# Uses bash-completion's helpers where they are loaded (quoting, "~", --opt=value); sourced
# into a bare bash, it splits the words itself and completes plainer file names.

# Without _init_completion: sets cur, prev, words, cword and split from COMP_WORDS, joining
# "--format", "=", "json" back into one word as bash splits it at "=".
_binx_deadtime_cli_words()
{
    words=()
    cword=0
    split=false
    local i
    for ((i = 0; i < ${#COMP_WORDS[@]}; i++)); do
        if ((i > 1)) && [[ ${COMP_WORDS[i]} == = || ${COMP_WORDS[i - 1]} == = ]] &&
            [[ ${words[${#words[@]} - 1]} == --* ]]; then
            words[${#words[@]} - 1]+=${COMP_WORDS[i]}
        else
            words+=("${COMP_WORDS[i]}")
        fi
        ((i == COMP_CWORD)) && cword=$((${#words[@]} - 1))
    done
    cur=${words[cword]-}
    prev=${words[cword - 1]-}
    if [[ $cur == --*=* ]]; then
        prev=${cur%%=*}
        cur=${cur#*=}
        split=true
    fi
}

# BINX files in any case of the extension, and folders to look further into.
_binx_deadtime_cli_files()
{
    if declare -F _filedir >/dev/null; then
        _filedir '[bB][iI][nN][xX]'
    else
        local IFS=$'\n'
        COMPREPLY=($(compgen -o plusdirs -f -X '!*.[bB][iI][nN][xX]' -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
}

_binx_deadtime_cli_folders()
{
    if declare -F _filedir >/dev/null; then
        _filedir -d
    else
        local IFS=$'\n'
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
}

# A list of FILEs is any file, or "-" for standard input.
_binx_deadtime_cli_lists()
{
    if declare -F _filedir >/dev/null; then
        _filedir
    else
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
        compopt -o filenames 2>/dev/null
    fi
    [[ -z $cur || $cur == - ]] && COMPREPLY+=(-)
}

_binx_deadtime_cli()
{
    local cur prev words cword split
    COMPREPLY=()
    if declare -F _init_completion >/dev/null; then
        _init_completion -s || return
    else
        _binx_deadtime_cli_words
    fi

    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W 'survey records impact rewrite' -- "$cur"))
        fi
        return
    fi

    local formats options
    case ${words[1]} in
        survey)
            formats='text json'
            options='--format --jobs --files-from --files0-from --help'
            ;;
        records)
            formats='tsv json'
            options='--format --jobs --files-from --files0-from --help'
            ;;
        impact)
            formats='tsv json'
            options='--dead-time --no-correction --threshold --format --jobs --files-from --files0-from --help'
            ;;
        rewrite)
            formats='text json'
            options='--dead-time --no-correction --report --format --output-dir --suffix --in-place --jobs --files-from --files0-from --help'
            ;;
        *)
            return
            ;;
    esac

    # After "--" every word is a file, whatever it starts with.
    local i
    for ((i = 2; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _binx_deadtime_cli_files
            return
        fi
    done

    case $prev in
        --format)
            [[ $formats ]] && COMPREPLY=($(compgen -W "$formats" -- "$cur"))
            return
            ;;
        --output-dir)
            [[ ${words[1]} == rewrite ]] && _binx_deadtime_cli_folders
            return
            ;;
        --suffix)
            [[ ${words[1]} == rewrite ]] && COMPREPLY=($(compgen -W '_DTmod' -- "$cur"))
            return
            ;;
        --report)
            [[ ${words[1]} == rewrite ]] && _binx_deadtime_cli_lists
            return
            ;;
        --files-from | --files0-from)
            _binx_deadtime_cli_lists
            return
            ;;
        --jobs | --dead-time | --threshold)
            # A number only the user knows.
            return
            ;;
    esac
    [[ $split == true ]] && return

    # The program reads a dash followed by a digit or a full stop as a value: -1.binx is a file.
    if [[ $cur == -* && $cur != -[0-9.]* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    _binx_deadtime_cli_files
} &&
    complete -F _binx_deadtime_cli binx-deadtime-cli

# ex: filetype=sh
