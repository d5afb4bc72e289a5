#!/usr/bin/env bash
# The lock table of docs/architecture.md against the lock annotations in acq/: for each lock, the
# state its row names in the "annotated" column is exactly the state annotated KS_GUARDED_BY it.
# usage: lock_table.sh ARCHITECTURE_MD ACQ_DIR
set -uo pipefail
doc="$1" acq="$2"
failed=0

# "lock field" pairs from the annotations: `type name[size] KS_GUARDED_BY(lock)`.
annotated="$(grep -rhoE '[A-Za-z_][A-Za-z0-9_]*(\[[^]]*\])? KS_GUARDED_BY\([A-Za-z_]+\)' "$acq" |
  grep -v '^define ' |
  sed -E 's/^([A-Za-z0-9_]+)(\[[^]]*\])? KS_GUARDED_BY\(([A-Za-z_]+)\)$/\3 \1/' | sort -u)"
if [ -z "$annotated" ]; then
  echo "no KS_GUARDED_BY annotation found under $acq" >&2
  exit 1
fi

for lock in $(cut -d' ' -f1 <<<"$annotated" | sort -u); do
  row="$(grep -E "^\| [^|]*\`$lock\`" "$doc")"
  if [ -z "$row" ]; then
    echo "$doc: no row of the lock table names \`$lock\`; add one" >&2
    failed=1
    continue
  fi
  # The annotated column is the row's last; its backticked names are the state.
  listed="$(awk -F'|' '{print $(NF-1)}' <<<"$row" | grep -oE '`[A-Za-z_][A-Za-z0-9_]*`' |
    tr -d '`' | sort -u)"
  expected="$(awk -v lock="$lock" '$1 == lock {print $2}' <<<"$annotated" | sort -u)"
  missing="$(comm -23 <(echo "$expected") <(echo "$listed"))"
  extra="$(comm -13 <(echo "$expected") <(echo "$listed"))"
  if [ -n "$missing" ]; then
    echo "$doc: the row of \`$lock\` does not name what acq/ annotates with it:" $missing >&2
    failed=1
  fi
  if [ -n "$extra" ]; then
    echo "$doc: the row of \`$lock\` names what acq/ does not annotate with it:" $extra >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "lock table matches the annotations"
exit "$failed"
