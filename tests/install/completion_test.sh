#!/usr/bin/env bash
# ksacq's bash completion against the ksacq of this build and the simulated cameras: what it
# offers comes from ksacq itself, so each case names a word ksacq's help or catalogue has.
#   completion_test.sh COMPLETION KSACQ_DIR CAMLIB_DIR SCRATCH
set -uo pipefail
completion="$1" ksacq_dir="$2" camlib_dir="$3" scratch="$4"
mkdir -p "$scratch" || exit 1
printf '%s\n' 'Windows Registry Editor Version 5.00' '' \
  '[HKEY_LOCAL_MACHINE\Software\Vazavezu Rivido]' '"Company"="Kestrolane"' '' \
  '[HKEY_LOCAL_MACHINE\Software\Kestrolane\Settings_X64]' "\"SdkPath\"=\"$camlib_dir\"" \
  >"$scratch/registry.reg"
export KESTROLANE_REGISTRY="$scratch/registry.reg" PATH="$ksacq_dir:$PATH"
unset KESTROLANE_SIM_CAMERAS
# shellcheck source=/dev/null
source "$completion"

failed=0
# offers WORDS... -- EXPECTED UNEXPECTED: completing the last of WORDS offers EXPECTED and, when
# given, not UNEXPECTED.
offers() {
  local words=() expected unexpected
  while [ "$1" != -- ]; do words+=("$1"); shift; done
  expected="$2" unexpected="${3:-}"
  COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1)) COMPREPLY=()
  _ksacq
  local offered=" ${COMPREPLY[*]} "
  if [[ "$offered" != *" $expected "* ]] || { [ -n "$unexpected" ] && [[ "$offered" == *" $unexpected "* ]]; }; then
    printf 'FAILED: completing [%s] offered [%s]; expected %s%s\n' "${words[*]}" \
      "${COMPREPLY[*]}" "$expected" "${unexpected:+, not $unexpected}"
    failed=1
  fi
}
offers ksacq "" -- grab
offers ksacq gr -- grab list
offers ksacq --co -- --color-space
offers ksacq grab --c -- --check-sequence --color-space
offers ksacq set sh -- shutter
offers ksacq set rotate "" -- 90
offers ksacq --device KS-C1280 set noise_reduction_3d "" -- 8
offers ksacq get shutter_r -- shutter_range
exit "$failed"
