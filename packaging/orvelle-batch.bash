# bash completion of orvelle-batch: its commands, and the options of each as
# the program's own help lists them, so that the completion never lags
# behind the program; file names everywhere else (also for an option's value).

# The commands that `orvelle-batch --help` lists under "Commands:".
_orvelle_batch_commands()
{
    "$1" --help 2>/dev/null | awk '/^Commands:/ { inside = 1; next }
                                   inside && /^$/ { exit }
                                   inside && /^  [a-z]/ { print $1 }'
}

# The options of a command (or of the program, without one) as its --help
# lists them: the option column of each line that starts with one.
_orvelle_batch_options()
{
    "$@" --help 2>/dev/null | awk '/^ +-/ {
        line = $0
        sub(/^ +/, "", line)
        sub(/   .*/, "", line)
        n = split(line, parts, /, /)
        for (i = 1; i <= n; i++) {
            split(parts[i], word, /[ =]/)
            if (word[1] ~ /^-/)
                print word[1]
        }
    }'
    # Every command takes --threads.
    echo --threads
}

_orvelle_batch()
{
    local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --threads)
            # bash parts "--threads=4" into "--threads", "=" and "4".
            ((i++))
            [[ ${COMP_WORDS[i]} == = ]] && ((i++))
            ;;
        -*) ;;
        *)
            command=${COMP_WORDS[i]}
            break
            ;;
        esac
    done
    if [[ $cur == -* ]]; then
        local options
        if [[ -n $command ]]; then
            options=$(_orvelle_batch_options "$program" "$command")
        else
            options=$(_orvelle_batch_options "$program")
        fi
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $command ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_orvelle_batch_commands "$program")" -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}

complete -o filenames -o bashdefault -F _orvelle_batch orvelle-batch
