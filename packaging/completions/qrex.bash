# bash completion for qrex
_qrex() {
    local cur prev verb
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local verbs="create list add sync add-image extract preview cat remove rename swap sort verify info help"
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$verbs --help --version" -- "$cur"))
        return
    fi
    verb=${COMP_WORDS[1]}
    case $prev in
        --password-file|-C|--directory) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --keys) COMPREPLY=($(compgen -W "name relative" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "COLOR_A8R8G8B8 COLOR_A4R4G4B4 COLOR_A1R5G5B5 COLOR_A2R2G2B2 COLOR_R5G6B5 COLOR_R3G3B2 COLOR_A8" -- "$cur")); return ;;
        --key|--key-base64|--include|--exclude|--jobs|-j|--pattern|--texture|--pad|--mask|--tolerance|--page|--size) return ;;
    esac
    local common="--quiet --verbose --help"
    local password="--password-file --ask-password --base64"
    local options
    case $verb in
        help) COMPREPLY=($(compgen -W "$verbs" -- "$cur")); return ;;
        create) options="--force" ;;
        list) options="--json" ;;
        add) options="--recursive --keys --key --include --exclude --jobs $password" ;;
        sync) options="--delete --include --exclude --jobs $password" ;;
        add-image) options="--key --pattern --texture --pad --format --mask --tolerance $password" ;;
        extract) options="--directory --mkdir --key-base64 $password" ;;
        preview) options="--page --grid --size $password" ;;
        cat) options="--key-base64 $password" ;;
        remove) options="--key-base64" ;;
        verify|info) options="$password" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options $common" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _qrex qrex
