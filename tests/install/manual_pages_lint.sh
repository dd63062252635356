#!/usr/bin/env bash
# The manual pages as mandoc's checker reads them: no remark at any level
# (a date it cannot parse, a line too long, a macro out of place).
#
#   manual_pages_lint.sh SOURCE_DIR
set -euo pipefail
fail() { echo "manual_pages_lint: $*" >&2; exit 1; }
command -v mandoc >/dev/null || fail "mandoc is not installed (tools/setup.sh installs it)"
for page in "$1/packaging/vmq35000.1" "$1/packaging/vmq35000.ini.5" "$1/packaging/vmq35000-definitions.5"; do
  remarks="$(mandoc -Tlint "$page" 2>&1)" || true
  [[ -z $remarks ]] || fail "$(basename "$page"): $remarks"
done
echo "manual_pages_lint: ok"
