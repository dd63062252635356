#!/usr/bin/env bash
# The settings keys as the administration guide's table, the section 5 manual page and the
# example file name them: the same keys in all three, and the example, as
# it stands, is a settings file the program takes.
#
#   settings_keys.sh SOURCE_DIR VMQ35000
set -euo pipefail
source_dir="$1"
program="$2"
fail() { echo "settings_keys: $*" >&2; exit 1; }

# "| `[section] key`, `key`, ... | option | default |" rows.
guide_keys="$(sed -n 's/^| `\[\([a-z_]*\)\] \([^|]*\)|.*/\1 \2/p' "$source_dir/docs/administration.md" |
  while read -r section rest; do
    grep -o '[a-z_][a-z_]*`' <<<"$rest" | tr -d '`' | sed "s/^/$section./"
  done | sort)"
# ".SS [section]" headings, then ".TP" / ".B key" entries.
page_keys="$(awk '
  /^\.SS \[/ { section = $2; gsub(/[][]/, "", section); next }
  /^\.S[HS]/ { section = ""; next }
  section != "" && previous == ".TP" && /^\.B [a-z_]+$/ { print section "." $2 }
  { previous = $0 }
' "$source_dir/packaging/vmq35000.ini.5" | sort)"
# "[section]" lines, then "key = value" lines, commented out or not.
example_keys="$(awk '
  /^\[[a-z]+\]$/ { section = $0; gsub(/[][]/, "", section); next }
  section != "" && /^[;#]?[a-z_]+ = / { key = $1; sub(/^[;#]/, "", key); print section "." key }
' "$source_dir/packaging/vmq35000.ini" | sort)"

[[ -n $guide_keys ]] || fail "no settings table in docs/administration.md"
[[ $page_keys == "$guide_keys" ]] ||
  fail "vmq35000.ini(5) and docs/administration.md differ: $(diff <(echo "$guide_keys") <(echo "$page_keys") | grep '^[<>]' | tr '\n' ' ')"
[[ $example_keys == "$guide_keys" ]] ||
  fail "the example and docs/administration.md differ: $(diff <(echo "$guide_keys") <(echo "$example_keys") | grep '^[<>]' | tr '\n' ' ')"

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-settings-keys.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
cd "$work"
"$program" report --config "$source_dir/packaging/vmq35000.ini" --from 01/12/2026 --to 31/12/2026 --out example.csv \
  >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the example settings are refused"; }
echo "settings_keys: ok"
