# bash completion for tparts. Kept beside the program's options: the test
# tests/completions/check_completions.sh fails when tparts --help shows one this lacks.
_tparts() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    local commands="split join info verify list repair"
    local command="" word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in split | join | info | verify | list | repair) command=$word && break ;; esac
    done

    local common="-h --help --help-all -q --quiet --progress" options
    case $command in
    "")
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "-h --help --version --help-all" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
        fi
        return
        ;;
    split)
        case $prev in
        -o | --output-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        -s | --size)
            mapfile -t COMPREPLY < <(compgen -W "auto 0 1 2 3 4 5 6 7" -- "$cur")
            return
            ;;
        -n | --max-parts | --parts | -c | --code | --name | --recovery) return ;;
        esac
        options="$common --name -o --output-dir -v --verbose -s --size -n --max-parts --parts -c --code -f --force
            --checksum --no-checksum --dry-run --recovery -z --compress --compress=always"
        ;;
    join)
        case $prev in
        -o | --output-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        --output)
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
        esac
        options="$common -o --output-dir --output --stdout -f --force -v --verbose --raw"
        ;;
    info) options="$common --json" ;;
    verify) options="$common --json --status" ;;
    list) options="$common --json" ;;
    repair)
        case $prev in
        -o | --output-dir)
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        esac
        options="$common -o --output-dir -f --force"
        ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    else
        # Files to split, parts or directories to join, verify, show and list.
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
    fi
}
complete -F _tparts tparts
