#!/usr/bin/env bash
# The test environment keeps the machine's and the user's own settings out
# of every test: a report run gives the same file, with the same status,
# whether or not such settings exist (made in a private mount namespace by
# with_machine_settings.sh, so only root can run this; status 77 otherwise).
#
#   machine_settings.sh SOURCE_DIR VMQ35000
set -euo pipefail
source_dir="$1"
program="$2"
here="$(dirname "${BASH_SOURCE[0]}")"
fail() { echo "machine_settings: $*" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-machine-settings-test.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
run=("$program" report --from 01/12/2026 --to 31/12/2026)

"${run[@]}" --out "$work/plain.csv" >"$work/plain.log" 2>&1 || { cat "$work/plain.log" >&2; fail "the run without machine settings failed"; }
status=0
bash "$here/with_machine_settings.sh" "$source_dir" "${run[@]}" --out "$work/machine.csv" >"$work/machine.log" 2>&1 ||
  status=$?
((status != 77)) || { cat "$work/machine.log"; exit 77; }
((status == 0)) || { cat "$work/machine.log" >&2; fail "with machine settings the run ended with status $status"; }
cmp -s "$work/plain.csv" "$work/machine.csv" || fail "machine settings changed the report: $(diff "$work/plain.csv" "$work/machine.csv" | head -5)"
echo "machine_settings: ok"
