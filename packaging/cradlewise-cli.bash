# bash completion for cradlewise-cli: its commands, each command's options,
# the values of --format, and file names where a command reads or writes a
# file. Installed as /usr/share/bash-completion/completions/cradlewise-cli.

_cradlewise_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "analyse code draw trace lookalikes autotrace -h --help --version" -- "$cur")
        return 0
    fi

    local command=${COMP_WORDS[1]} options files=0
    case $command in
        analyse) options="-h --help --version --jobs --csv --timeout"; files=1 ;;
        code) options="-h --help --version" ;;
        draw) options="-h --help --version --format --size -o --output" ;;
        trace) options="-h --help --version"; files=1 ;;
        lookalikes) options="-h --help --version --jobs --jsonl --count-only --shard --merge"; files=1 ;;
        autotrace) options="-h --help --version --region -o --output"; files=1 ;;
        *) return 0 ;;
    esac

    case $prev in
        --format)
            mapfile -t COMPREPLY < <(compgen -W "svg png pdf" -- "$cur")
            return 0 ;;
        --jobs | --timeout | --size | --shard | --region)
            return 0 ;;
        -o | --output)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            compopt -o filenames 2>/dev/null
            return 0 ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif ((files)); then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
    fi
    return 0
}

complete -F _cradlewise_cli cradlewise-cli
