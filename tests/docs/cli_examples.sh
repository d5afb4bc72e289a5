#!/usr/bin/env bash
# Runs every example of docs/cli.md as written, in the shell that the demo's env.sh makes (ksacq
# on PATH, the demo's registry and cameras), and compares the output lines the document shows.
#
#   tests/docs/cli_examples.sh DOC KSACQ_DIR CAMERA_LIBRARY_DIR REGISTRY_WRITER WORK_DIR
#
# An example is a line "$ COMMAND" in a ```console block; the lines after it, up to the next "$ "
# or the block's end, are its output (standard output and standard error as a terminal shows
# them). A line "..." ends what is compared. Figures that depend on the machine (times, rates,
# frames dropped, triggers fired) are compared as "#", the module's folder as "...". An example whose output shows a
# "ksacq: ... failed:" line must exit 1, any other 0.
set -uo pipefail
doc="$1" ksacq_dir="$(cd "$2" && pwd)" library_dir="$(cd "$3" && pwd)" write_registry="$4" work="$5"
source "$(dirname "$0")/../../scripts/common.sh"

rm -rf "$work" && mkdir -p "$work/run" || exit 1
cp "$KS_ROOT/scripts/demo-cameras.json" "$work/cameras.json" || exit 1
"$write_registry" --sdk-path "$library_dir" --message-language English -o "$work/registry.reg" ||
  exit 1
ks_write_env "$work/env.sh" "$ksacq_dir" "$work/registry.reg" "$work/cameras.json"
# shellcheck source=/dev/null
source "$work/env.sh"
unset KESTROLANE_INTERFACE_PATH KESTROLANE_SIM_VERBOSE

mask() {
  sed -E 's/[0-9]+(\.[0-9]+)?(\/[0-9]+(\.[0-9]+)?)* (s|ms|fps|MiB\/s)([,:; )]|$)/# \4\5/g;
          s/[0-9]+ (frames? )?dropped/# \1dropped/g; s/[0-9]+ (hardware|software) triggers fired/# \1 triggers fired/g
          s#^interface: .*/([^/]+)$#interface: .../\1#' |
    tr -d '\r'
}

examples=0
failed=0
command=""
expected=()
check_example() {
  [ -n "$command" ] || return 0
  examples=$((examples + 1))
  local want_status=0 line shown=()
  for line in "${expected[@]}"; do
    [ "$line" = "..." ] && break
    shown+=("$line")
    [[ "$line" == "ksacq: "*" failed: "* ]] && want_status=1
  done
  local output status
  output="$(cd "$work/run" && eval "$command" 2>&1)"
  status=$?
  local want got
  want="$(printf '%s\n' "${shown[@]}" | mask)"
  got="$(printf '%s\n' "$output" | mask | head -n "${#shown[@]}")"
  [ ${#shown[@]} -eq 0 ] && want="" && got=""
  if [ "$want" != "$got" ] || [ "$status" -ne "$want_status" ]; then
    failed=$((failed + 1))
    echo "FAIL: \$ $command (exit $status, expected $want_status)"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | sed 's/^/  /'
  else
    echo "ok:   \$ $command"
  fi
}

in_block=0
while IFS= read -r line || [ -n "$line" ]; do
  if [ "$in_block" -eq 0 ]; then
    [ "$line" = '```console' ] && in_block=1
    continue
  fi
  if [ "$line" = '```' ]; then
    check_example
    command="" expected=() in_block=0
  elif [[ "$line" == '$ '* ]]; then
    check_example
    command="${line#\$ }" expected=()
  elif [ -n "$command" ]; then
    expected+=("$line")
  fi
done <"$doc"

echo "$examples examples, $failed failed"
[ "$examples" -gt 0 ] || { echo "no examples found in $doc"; exit 1; }
[ "$failed" -eq 0 ]
