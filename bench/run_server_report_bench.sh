#!/usr/bin/env bash
# The report VMQ350 on PostgreSQL against psql's own CSV export of the same
# rows. Generates a month of one branch (ROWS administrations, default
# 1,000,000) with generate_prescriptions, starts a throwaway server with
# tools/test_servers.sh, loads the month into a database of its own, then
# runs, alternately and each as a process of its own:
#
#   vmq35000 report --engine postgresql ... --out FILE.csv   (and FILE.pdf)
#   psql -c "\copy (the report's SELECT, the run's bound values) to FILE csv"
#
# The SELECT and its values are the ones the report sent: the server logs
# the first report run's statement and parameters, and the export inlines
# them. Prints each pair's wall-time ratio (report ÷ \copy), their median,
# the CPU times and each command's peak RSS (/usr/bin/time).
#
#   bench/run_server_report_bench.sh [ROWS] [--runs N] [--build BUILD_DIR]   (defaults: 1000000, 5, build)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
rows=1000000
runs=5
arguments=("$@")
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build_dir=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) rows=$1; shift ;;
  esac
done
work_dir=${VMQ_BENCH_DIR:-$build_dir/bench-out}/server
# Nothing is installed: without PostgreSQL's client and server (Debian
# packages postgresql and postgresql-client) the comparison is skipped.
if ! command -v psql >/dev/null 2>&1 || ! ls /usr/lib/postgresql/*/bin/postgres >/dev/null 2>&1; then
  echo "run_server_report_bench: skipped: no psql or PostgreSQL server (postgresql, postgresql-client)"
  exit 0
fi
mkdir -p "$work_dir"

if [[ ! -f $build_dir/build.ninja && ! -f $build_dir/Makefile ]]; then
  cmake -G Ninja -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target generate_prescriptions vmq35000 Pkg_VMQ35000 vmq_test_system_log >/dev/null
# A report is refused where no system log takes its record: on a machine
# without journald or syslog the runs get a syslog of their own.
if [[ ! -S /dev/log && ! -S /run/systemd/journal/socket && -z ${VMQ35000_TEST_ROOT:-} ]]; then
  log_root="$(mktemp -d "${TMPDIR:-/tmp}/vmq-bench-log.XXXXXX")"
  trap 'rm -rf -- "$log_root"' EXIT
  status=0
  "$build_dir/bin/vmq_test_system_log" "$log_root" bash "${BASH_SOURCE[0]}" "${arguments[@]}" || status=$?
  exit "$status"
fi

# One month, December 2026, all of it for branch 0001.
db=$work_dir/month-$rows.db
if [[ ! -f $db ]]; then
  "$build_dir/bin/generate_prescriptions" --rows "$rows" --branches 1 --from 2026-12-01 --to 2026-12-31 --out "$db"
fi

servers=$(bash "$source_dir/tools/test_servers.sh" start)
eval "$servers"
trap 'bash "$source_dir/tools/test_servers.sh" stop "$VMQ_TEST_SERVERS_DIR" >/dev/null 2>&1 || true' EXIT
if [[ -z ${VMQ_TEST_PG_DSN:-} ]]; then
  echo "run_server_report_bench: the PostgreSQL server did not start" >&2
  exit 1
fi
dsn_field() { sed -E "s/.*(^| )$1=([^ ]*).*/\2/" <<<"$VMQ_TEST_PG_DSN"; }
port=$(dsn_field port)
user=$(dsn_field user)
export VMQ_BENCH_PG_PASSWORD=$(dsn_field password)
pg_dir=$VMQ_TEST_SERVERS_DIR/pg
as_postgres() { if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi; }
admin=(as_postgres psql -X -q -v ON_ERROR_STOP=1 -h "$pg_dir/sock" -p "$port" -U postgres)

# The month's database: the sample schema, each table's rows through
# sqlite3's CSV (an SQL null unquoted and empty, an empty text "") and
# \copy, which reads both the same way.
"${admin[@]}" -d postgres -c "CREATE DATABASE vmq_bench TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"
"${admin[@]}" -d vmq_bench -f "$source_dir/data/schema.sql" >/dev/null
for table in $(sqlite3 "$db" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid"); do
  columns=$(sqlite3 "$db" "SELECT group_concat(name, ',') FROM pragma_table_info('$table')")
  sqlite3 -csv "$db" "SELECT $columns FROM $table" |
    "${admin[@]}" -d vmq_bench -c "\\copy $table ($columns) from stdin csv"
done
# The operator is the login the server authenticated: the bench's login
# stands for the generated data's operator.
"${admin[@]}" -d vmq_bench -c "INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('${user^^}', 'ADMIN')"
"${admin[@]}" -d vmq_bench -c "ANALYZE" -c "GRANT SELECT ON ALL TABLES IN SCHEMA public TO $user"

export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8 HOME=$work_dir XDG_CONFIG_HOME=$work_dir/config
report=("$build_dir/bin/vmq35000" report --engine postgresql --host 127.0.0.1 --port "$port" --db vmq_bench
        --user "$user" --password-env VMQ_BENCH_PG_PASSWORD --branch 0001 --from 01/12/2026 --to 31/12/2026)

# The statement exactly as the report sends it, and the values it binds.
"${admin[@]}" -d postgres -c "ALTER ROLE $user IN DATABASE vmq_bench SET log_min_duration_statement = 0"
log_from=$(wc -c <"$pg_dir/server.log")
"${report[@]}" --out "$work_dir/probe.csv" >/dev/null
"${admin[@]}" -d postgres -c "ALTER ROLE $user IN DATABASE vmq_bench RESET log_min_duration_statement"
select_sql=$(tail -c +"$((log_from + 1))" "$pg_dir/server.log" | perl -ne '
  if (/execute (vmq_\d+): (SELECT .*PRESCDIETAHOR.*)$/) { $sql = $2; $want = 1; next }
  if ($want && /DETAIL:\s+parameters: (.*)$/i) {
    my %value; my $list = $1;
    while ($list =~ /\$(\d+) = ((?:NULL)|\x27(?:[^\x27]|\x27\x27)*\x27)/g) { $value{$1} = $2 }
    $sql =~ s/\$(\d+)/$value{$1}/g; print $sql; exit }')
if [[ -z $select_sql ]]; then
  echo "run_server_report_bench: the report's statement was not in the server log" >&2
  exit 1
fi
export PGPASSWORD=$VMQ_BENCH_PG_PASSWORD
copy=(psql -X -q -h 127.0.0.1 -p "$port" -U "$user" -d vmq_bench)
"${copy[@]}" -c "\\copy ($select_sql) to '$work_dir/probe-copy.csv' csv"
echo "VMQ350 on PostgreSQL, $(wc -l <"$work_dir/probe-copy.csv") rows of one branch's month"
echo

# Alternates the two commands RUNS times after one run of each not counted;
# prints wall, user and system seconds and peak RSS of each, and the ratio
# of each pair's wall times.
measure() {
  local label=$1 out=$2 i a b times=$work_dir/times.txt
  local -a ratios=() a_rows=() b_rows=()
  for ((i = 0; i <= runs; i++)); do
    if ! /usr/bin/time -o "$times" -f '%e %U %S %M' "${report[@]}" --out "$work_dir/$out" >/dev/null 2>&1; then
      echo "$label report: failed ($(head -1 "$times"))"
      echo
      return 0
    fi
    a=$(tail -1 "$times")
    /usr/bin/time -o "$times" -f '%e %U %S %M' "${copy[@]}" -c "\\copy ($select_sql) to '$work_dir/copy.csv' csv" \
      >/dev/null 2>&1
    b=$(tail -1 "$times")
    ((i == 0)) && continue
    a_rows+=("$a")
    b_rows+=("$b")
    ratios+=("$(awk -v a="${a%% *}" -v b="${b%% *}" 'BEGIN { printf "%.3f", a / b }')")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
  column() { local n=$1; shift; median $(printf '%s\n' "$@" | awk -v n="$n" '{ print $n }'); }
  printf '%-4s report: wall %s s, user %s s, sys %s s, peak RSS %.1f MiB (medians of %d)\n' "$label" \
    "$(column 1 "${a_rows[@]}")" "$(column 2 "${a_rows[@]}")" "$(column 3 "${a_rows[@]}")" \
    "$(awk -v k="$(column 4 "${a_rows[@]}")" 'BEGIN { print k / 1024 }')" "$runs"
  printf '     \\copy:  wall %s s, user %s s, sys %s s, peak RSS %.1f MiB\n' \
    "$(column 1 "${b_rows[@]}")" "$(column 2 "${b_rows[@]}")" "$(column 3 "${b_rows[@]}")" \
    "$(awk -v k="$(column 4 "${b_rows[@]}")" 'BEGIN { print k / 1024 }')"
  printf '     report ÷ \\copy, pair by pair: %s; median %s\n\n' "${ratios[*]}" "$(median "${ratios[@]}")"
}
measure CSV report.csv
measure PDF report.pdf
