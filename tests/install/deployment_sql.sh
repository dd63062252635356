#!/usr/bin/env bash
# Every SQL block of the Deployment section of docs/administration.md, exactly as printed and
# in its order, run by whom its first line names, on the throwaway servers
# (tools/test_servers.sh) in a database and with roles of its own: then the
# login may read the tables and run the report, and may not write, call the
# schema's functions (those made before and after the statements ran, and
# dblink's), the catalogue's lock, signal and large-object functions, a
# procedure or a generator. The Firebird block is the shipped grant list
# and grants every table of the schema. The database is one from before the
# optional columns, which the guide's ALTER TABLE blocks add.
#
#   deployment_sql.sh SOURCE_DIR VMQ35000
set -euo pipefail
source_dir="$(realpath "$1")"
program="$(realpath "$2")"
fail() { echo "deployment_sql: $*" >&2; exit 1; }
for variable in VMQ_TEST_PG_ADMIN_DSN VMQ_TEST_PG_DSN VMQ_TEST_FB_ADMIN_DSN; do
  [[ -n ${!variable:-} ]] || { echo "deployment_sql: $variable is not set: no test server (tools/test_servers.sh)"; exit 77; }
done
work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-deployment-sql.XXXXXX")"
chmod 755 "$work"

# --- The blocks ----------------------------------------------------------------
awk -v out="$work/block" '
  /^## / { inside = ($0 == "## Deployment"); next }
  inside && /^```sql$/ { n++; file = out "." n ".sql"; printf "" > file; next }
  inside && file != "" && /^```$/ { close(file); file = ""; next }
  file != "" { print > file }
' "$source_dir/docs/administration.md"
blocks=("$work"/block.*.sql)
[[ -f ${blocks[0]} ]] || fail "no SQL block in the Deployment section of docs/administration.md"
mapfile -t blocks < <(printf '%s\n' "${blocks[@]}" | sort -t. -k2 -n)

readonly pg_superuser="-- PostgreSQL, as a superuser, in the report's database"
readonly pg_owner="-- PostgreSQL, as the database owner, in the report's database"
readonly fb_sysdba="-- Firebird, with isql-fb as SYSDBA, in the report's database"
readonly fb_owner="-- Firebird, with isql-fb as the tables' owner, in the report's database"
for block in "${blocks[@]}"; do
  case "$(head -n 1 "$block")" in
    "$pg_superuser" | "$pg_owner" | "$fb_sysdba" | "$fb_owner") ;;
    *) fail "$(basename "$block"): its first line does not say who runs it: $(head -n 1 "$block")" ;;
  esac
done

fb_block="$(grep -lxF -- "$fb_sysdba" "${blocks[@]}")"
cmp -s "$fb_block" "$source_dir/packaging/firebird-read-only-login.sql" ||
  fail "packaging/firebird-read-only-login.sql is not the administration guide's Firebird block"
tables="$(sed -n 's/^CREATE TABLE \([A-Z_][A-Z0-9_]*\).*/\1/p' "$source_dir/data/schema.sql" | sort)"
granted="$(sed -n 's/^GRANT SELECT ON \([A-Z_][A-Z0-9_]*\) TO USER NUTRICAO;$/\1/p' "$fb_block" | sort)"
[[ $granted == "$tables" ]] ||
  fail "the Firebird grants and the schema's tables differ: $(diff <(echo "$tables") <(echo "$granted") | grep '^[<>]' | tr '\n' ' ')"

# --- PostgreSQL ------------------------------------------------------------------
pg_admin() { psql -X -q -v ON_ERROR_STOP=1 "$VMQ_TEST_PG_ADMIN_DSN dbname=$1" "${@:2}"; }
pg_as_owner() { pg_admin vmq_deploy -c "SET SESSION AUTHORIZATION vmq_deploy_owner" "$@"; }
pg_as_login() { psql -X -q -v ON_ERROR_STOP=1 "$VMQ_TEST_PG_ADMIN_DSN dbname=vmq_deploy user=nutricao" "$@"; }
pg_cleanup() {
  pg_admin postgres -c "DROP DATABASE IF EXISTS vmq_deploy WITH (FORCE)" \
    -c "DROP ROLE IF EXISTS nutricao" -c "DROP ROLE IF EXISTS vmq_deploy_owner" >/dev/null 2>&1
}

# --- Firebird --------------------------------------------------------------------
fb_field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$VMQ_TEST_FB_ADMIN_DSN"; }
fb_host="$(fb_field host)"
fb_port="$(fb_field port)"
fb_password="$(fb_field password)"
fb_database="$(dirname "$(fb_field dbname)")/vmq_deploy.fdb"
fb_target="$fb_host/$fb_port:$fb_database"
fb_sql() { isql-fb -q -b -ch UTF8 "$@"; }
fb_admin() { fb_sql -user SYSDBA -password "$fb_password" "$fb_target" "$@"; }
fb_cleanup() {
  echo "DROP DATABASE;" | fb_admin >/dev/null 2>&1 || true
  printf '%s\n' "CONNECT '$fb_host/$fb_port:$(fb_field dbname)' USER 'SYSDBA' PASSWORD '$fb_password';" \
    "DROP USER NUTRICAO USING PLUGIN Srp;" "COMMIT;" | fb_sql >/dev/null 2>&1 || true
}

cleanup() {
  pg_cleanup || true
  fb_cleanup
  [[ -n ${VMQ_KEEP:-} ]] || rm -rf -- "$work"
}
trap cleanup EXIT
pg_cleanup || true
fb_cleanup

# A site's database: owned by a role of its own, which made the tables and
# a function; dblink installed by the superuser.
pg_admin postgres -c "CREATE ROLE vmq_deploy_owner NOLOGIN" \
  -c "CREATE DATABASE vmq_deploy OWNER vmq_deploy_owner TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'" \
  >"$work/pg-setup.log" 2>&1 || { cat "$work/pg-setup.log" >&2; fail "could not make the PostgreSQL database"; }
pg_admin vmq_deploy -c "CREATE EXTENSION dblink" >>"$work/pg-setup.log" 2>&1 ||
  { cat "$work/pg-setup.log" >&2; fail "could not install dblink"; }
{ cat "$source_dir/data/schema.sql" "$source_dir/data/seed_lookup.sql" "$source_dir/data/seed.sql"
  echo "INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('NUTRICAO', 'ADMIN');"
  echo "CREATE FUNCTION vmq_made_before() RETURNS integer LANGUAGE sql AS 'SELECT 1';"; } |
  pg_as_owner -c "SET client_encoding = 'UTF8'" -f - >>"$work/pg-setup.log" 2>&1 ||
  { cat "$work/pg-setup.log" >&2; fail "could not load the schema as the owner"; }
# A database from before the columns the guide adds, as a site has it.
readonly older_schema="ALTER TABLE PRESCDIETA DROP IDVIAINFUSAO; ALTER TABLE DIETPADR DROP QTOSMOLARIDADE;"
pg_as_owner -c "$older_schema" >>"$work/pg-setup.log" 2>&1 ||
  { cat "$work/pg-setup.log" >&2; fail "could not make the database one from before the optional columns"; }

for block in "${blocks[@]}"; do
  case "$(head -n 1 "$block")" in
    "$pg_superuser") pg_admin vmq_deploy -f "$block" >"$work/run.log" 2>&1 ;;
    "$pg_owner") pg_as_owner -f "$block" >"$work/run.log" 2>&1 ;;
    "$fb_sysdba" | "$fb_owner") continue ;;
  esac || { cat "$work/run.log" >&2; fail "the administration guide's block $(basename "$block") fails as printed"; }
  ! grep -i "warning" "$work/run.log" || fail "$(basename "$block") warns: $(cat "$work/run.log")"
done
pg_as_owner -c "CREATE FUNCTION vmq_made_after() RETURNS integer LANGUAGE sql AS 'SELECT 1'" >/dev/null ||
  fail "the owner could not make a function"

[[ $(pg_as_login -tA -c "SELECT count(*) FROM INTERNACAO") -gt 0 ]] || fail "the PostgreSQL login cannot read INTERNACAO"
pg_as_login -c "SELECT P.IDVIAINFUSAO, D.QTOSMOLARIDADE FROM PRESCDIETA P JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD" \
  >/dev/null || fail "the PostgreSQL login cannot read the columns the guide adds"
refused_on_postgresql=(
  "SELECT vmq_made_before()"
  "SELECT vmq_made_after()"
  "SELECT dblink_connect('dbname=vmq_deploy')"
  "SELECT pg_advisory_lock(35000)"
  "SELECT pg_try_advisory_xact_lock(35000)"
  "SELECT lo_creat(-1)"
  "SELECT lo_export(0, '/tmp/vmq-deploy')"
  "SELECT pg_terminate_backend(0)"
  "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('9999', 'x')"
  "UPDATE OPERADOR_LOGIN SET CDOPERADOR = 'X'"
  "CREATE TABLE vmq_deploy_probe (n integer)"
)
for statement in "${refused_on_postgresql[@]}"; do
  if pg_as_login -c "$statement" >"$work/probe.log" 2>&1; then fail "the PostgreSQL login may run: $statement"; fi
  grep -q "permission denied" "$work/probe.log" || fail "$statement failed for another reason: $(cat "$work/probe.log")"
done

# The program itself with the login, over the network with its password.
pg_field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$VMQ_TEST_PG_DSN"; }
run_report() {
  local engine="$1" host="$2" port="$3" database="$4" user="$5" out="$work/$1.csv"
  mkdir -p "$work/home-$engine"
  printf '%s\n' "[database]" "engine = $engine" "host = $host" "port = $port" "database = $database" \
    "user = $user" "password_env = VMQ_DEPLOY_PASSWORD" >"$work/$engine.ini"
  (cd "$work/home-$engine" &&
     env HOME="$work/home-$engine" XDG_CONFIG_HOME="$work/home-$engine/config" XDG_CONFIG_DIRS="$work/none" \
       XDG_DATA_HOME="$work/home-$engine/data" XDG_DATA_DIRS="$work/none" VMQ_DEPLOY_PASSWORD='...' \
       "$program" report --config "$work/$engine.ini" --from 01/12/2026 --to 31/12/2026 --out "$out") \
    >"$work/$engine-report.log" 2>&1 || { cat "$work/$engine-report.log" >&2; fail "the report fails with the $engine login"; }
  (($(wc -l <"$out") > 1)) || fail "the $engine login's report holds no rows"
}
run_report postgresql "$(pg_field host)" "$(pg_field port)" vmq_deploy nutricao

# --- Firebird, the same ----------------------------------------------------------
{ echo "SET NAMES UTF8;"
  echo "CREATE DATABASE '$fb_target' USER 'SYSDBA' PASSWORD '$fb_password' DEFAULT CHARACTER SET UTF8;"
  cat "$source_dir/data/schema.sql"
  echo "COMMIT;"
  cat "$source_dir/data/seed_lookup.sql" "$source_dir/data/seed.sql"
  echo "INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('NUTRICAO', 'ADMIN');"
  echo "CREATE SEQUENCE VMQ_DEPLOY_GENERATOR;"
  echo "SET TERM ^ ;"
  echo "CREATE PROCEDURE VMQ_DEPLOY_PROCEDURE RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END^"
  echo "SET TERM ; ^"
  echo "COMMIT;"
  echo "$older_schema"
  echo "COMMIT;"; } | fb_sql >"$work/fb-setup.log" 2>&1 ||
  { cat "$work/fb-setup.log" >&2; fail "could not make the Firebird database"; }
fb_admin -i "$fb_block" >"$work/run.log" 2>&1 ||
  { cat "$work/run.log" >&2; fail "the administration guide's Firebird block fails as printed"; }
# SYSDBA made the tables here, so it is their owner.
for block in "${blocks[@]}"; do
  [[ $(head -n 1 "$block") == "$fb_owner" ]] || continue
  fb_admin -i "$block" >"$work/run.log" 2>&1 ||
    { cat "$work/run.log" >&2; fail "the administration guide's block $(basename "$block") fails as printed"; }
done

fb_login() { fb_sql -user NUTRICAO -password '...' "$fb_target"; }
[[ $(echo "SELECT COUNT(*) FROM INTERNACAO;" | fb_login | grep -Eo '[0-9]+' | head -n 1) -gt 0 ]] ||
  fail "the Firebird login cannot read INTERNACAO"
echo "SELECT COUNT(P.IDVIAINFUSAO), COUNT(D.QTOSMOLARIDADE) FROM PRESCDIETA P JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD;" |
  fb_login 2>&1 | grep -q "COUNT" || fail "the Firebird login cannot read the columns the guide adds"
refused_on_firebird=(
  "INSERT INTO FILIAL (CDFILIAL, NMFILIAL) VALUES ('9999', 'x');"
  "UPDATE OPERADOR_LOGIN SET CDOPERADOR = 'X';"
  "SELECT N FROM VMQ_DEPLOY_PROCEDURE;"
  "SELECT NEXT VALUE FOR VMQ_DEPLOY_GENERATOR FROM RDB\$DATABASE;"
)
for statement in "${refused_on_firebird[@]}"; do
  if echo "$statement" | fb_login >"$work/probe.log" 2>&1; then fail "the Firebird login may run: $statement"; fi
  grep -q "no permission" "$work/probe.log" || fail "$statement failed for another reason: $(cat "$work/probe.log")"
done
run_report firebird "$fb_host" "$fb_port" "$fb_database" NUTRICAO
echo "deployment_sql: ok (${#blocks[@]} blocks)"
