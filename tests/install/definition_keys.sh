#!/usr/bin/env bash
# The report definition keys as vmq35000-definitions(5) and the
# administration guide's tables (Keys, Label layouts) name them: the same
# keys in both, so the page is complete without the guide.
#
#   definition_keys.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
fail() { echo "definition_keys: $*" >&2; exit 1; }

# "| `key`, `key` | ... |" rows of the two tables.
guide_keys="$(awk '
  /^### Keys$/ || /^#### Label layouts$/ { inside = 1; next }
  /^#/ { inside = 0 }
  inside && /^\| `/ { split($0, cells, " \\| "); print cells[1] }
' "$source_dir/docs/administration.md" | grep -o '`[^`]*`' | tr -d '`' | sort)"
# The line after each ".TP": ".B key" or the keys in bold.
page_keys="$(awk 'previous == ".TP" { print } { previous = $0 }' "$source_dir/packaging/vmq35000-definitions.5" |
  sed 's/^\.B //' | grep -o '^[^\\ ]*$\|\\fB[^\\]*\\fR' | sed 's/\\fB//; s/\\fR//; s/\\-/-/g' | sort)"

[[ -n $guide_keys ]] || fail "no definition key table in docs/administration.md"
[[ $page_keys == "$guide_keys" ]] ||
  fail "vmq35000-definitions(5) and docs/administration.md differ: $(diff <(echo "$guide_keys") <(echo "$page_keys") | grep '^[<>]' | tr '\n' ' ')"
