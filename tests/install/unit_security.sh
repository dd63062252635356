#!/usr/bin/env bash
# A unit of the package as systemd would judge it: its sandbox rated by
# systemd-analyze (offline, from the file alone) below 3.0 on its scale of
# 0 to 10 ("OK"), and every setting one that systemd knows. A template
# (NAME@.service) is judged as an instance, as its timer starts it.
#
#   unit_security.sh UNIT_FILE
set -euo pipefail
unit="$(realpath "$1")"
fail() { echo "unit_security: $*" >&2; exit 1; }
command -v systemd-analyze >/dev/null || fail "systemd-analyze is missing (package systemd, tools/setup.sh)"

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-unit.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
name="$(basename "$unit")"
[[ $name == *@.service ]] && name="${name%@.service}@etiquetas.service"
cp "$unit" "$work/$name"
# The threshold is in tenths of the printed level.
systemd-analyze security --offline=yes --threshold=29 --no-pager "$work/$name" \
  >"$work/security.log" 2>&1 || { cat "$work/security.log" >&2; fail "the unit's exposure is 3.0 or more"; }
grep -E '^→ Overall exposure level' "$work/security.log"
# An unknown or misspelt setting is only a warning to systemd, which then
# runs the unit without it.
if grep -E 'Unknown (key|section)|Failed to parse|ignoring' "$work/security.log"; then
  fail "systemd does not take every setting of the unit"
fi
