# bash completion for ksacq. Everything it offers is asked of ksacq itself when completing, so
# that it is what the installed ksacq and the camera behind it take: the steps and options from
# `ksacq [STEP] --help`, the parameter names from `ksacq --json params` and a parameter's listed
# values from `ksacq --json get NAME_values`. Load it with
#   source "$HALCONROOT/share/bash-completion/completions/ksacq"
# (bash-completion loads it by itself from a folder it searches).

# The entries of one section of a help text (two spaces, then the entry): _ksacq_entries
# SECTION HELP.
_ksacq_entries() {
  awk -v section="$1:" '
    $0 == section { inside = 1; next }
    /^[^ ]/ { inside = 0 }
    inside && /^  [^ ]/ { print $1 }' <<<"$2"
}

# The options of a help text, each form of each entry (-n,--count N becomes -n and --count).
_ksacq_options() {
  grep -o '^  -[^ ]*' <<<"$1" | tr ',' '\n' | sed 's/^ *//; s/=.*//' | grep '^-'
}

_ksacq() {
  local word="${COMP_WORDS[COMP_CWORD]}" previous="${COMP_WORDS[COMP_CWORD - 1]}"
  local program="${COMP_WORDS[0]}"
  if [ -z "${_ksacq_help:-}" ]; then
    _ksacq_help="$("$program" --help 2>/dev/null)" || return 0
  fi
  local steps
  steps="$(_ksacq_entries Steps "$_ksacq_help")"

  # The step the word belongs to: the last step word before it.
  local step="" i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if grep -qx -- "${COMP_WORDS[i]}" <<<"$steps"; then step="${COMP_WORDS[i]}"; fi
  done

  # A parameter name after set and get; after `set NAME`, its listed values.
  if [ "$previous" = set ] || [ "$previous" = get ]; then
    if [ -z "${_ksacq_parameters:-}" ]; then
      _ksacq_parameters="$("$program" --json params 2>/dev/null |
        grep -o '"name":"[^"]*"' | sed 's/^"name":"//; s/"$//')"
    fi
    local names="$_ksacq_parameters"
    [ "$previous" = get ] &&
      names+=$'\n'"$(sed 's/$/_range/; p; s/_range$/_values/; p; s/_values$/_description/' \
        <<<"$_ksacq_parameters")"
    mapfile -t COMPREPLY < <(compgen -W "$names" -- "$word")
    return 0
  fi
  if [ "$COMP_CWORD" -ge 3 ] && [ "${COMP_WORDS[COMP_CWORD - 2]}" = set ]; then
    local values
    values="$("$program" --json get "${previous}_values" 2>/dev/null |
      sed -n 's/.*"values":\[\(.*\)\].*/\1/p' | tr ',' '\n' | sed 's/^"//; s/"$//')"
    mapfile -t COMPREPLY < <(compgen -W "$values" -- "$word")
    return 0
  fi

  if [[ "$word" == -* ]]; then
    local help="$_ksacq_help"
    [ -n "$step" ] && help="$("$program" "$step" --help 2>/dev/null)"
    mapfile -t COMPREPLY < <(compgen -W "$(_ksacq_options "$help")" -- "$word")
    return 0
  fi
  mapfile -t COMPREPLY < <(compgen -W "$steps" -- "$word")
}
complete -o default -F _ksacq ksacq
