# bash completion for vidro. The options come from the program's own --help.
_vidro() {
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --color | --colour)
            COMPREPLY=($(compgen -W 'always never auto' -- "$cur"))
            return
            ;;
        --status)
            COMPREPLY=($(compgen -W 'auto always never' -- "$cur"))
            return
            ;;
        --export)
            _filedir '@(gif|webp|png|html|htm|glyphs)'
            return
            ;;
        --tick-ms | --speed | --baud | --after | --cell | --from | --to | --at | --loop)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        local help
        help=$(
            "$1" --help 2>/dev/null
            "$1" --export --help 2>/dev/null
        )
        COMPREPLY=($(compgen -W "$(_parse_help - <<<"$help" | sort -u)" -- "$cur"))
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    # Animation files, and the archives and folders that hold them.
    _filedir '@(esc|lzh|lha|zip|7z|tar|tgz|tar.gz)'
}
complete -F _vidro vidro
