#!/usr/bin/env bash
# Every tracked C++ file as .clang-format writes it (Debian 12's
# clang-format 14; another version may wrap differently). Lists the files
# that differ and fails; `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
command -v clang-format >/dev/null || { echo "check_style: clang-format is not installed" >&2; exit 1; }
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "check_style: every C++ file is formatted"
