#!/usr/bin/env bash
# The batch report through the ODBC engine (unixODBC's SQLite driver over
# the sample database) must write the same CSV as the native SQLite engine.
# Skipped (77) where no SQLite ODBC driver is registered.
set -euo pipefail
exe="$1" db="$2" reports="$3" module="$4"
odbcinst -q -d 2>/dev/null | grep -qx '\[SQLite3\]' || { echo "no SQLite3 ODBC driver"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
common=(--branch 0001 --from 01/12/2026 --to 31/12/2026 --services UTI01,CLM01 --time-from 22:00 --time-to 06:00
        --reports "$reports" --module "$module")
"$exe" report --db "$db" "${common[@]}" --out "$work/native.csv"
"$exe" report --engine odbc --db "DRIVER=SQLite3;Database=$db" "${common[@]}" --out "$work/odbc.csv"
[[ $(wc -l < "$work/native.csv") -gt 1 ]] || { echo "the native run selected no rows"; exit 1; }
cmp "$work/native.csv" "$work/odbc.csv"
