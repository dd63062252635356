#!/usr/bin/env bash
# Throwaway database servers for the server cases of the test suite.
#
#   eval "$(tools/test_servers.sh start)"   # prints export lines, nothing else on stdout
#   tools/test_servers.sh stop [DIR]         # DIR defaults to $VMQ_TEST_SERVERS_DIR
#
# Starts PostgreSQL (and Firebird when its server is installed) on 127.0.0.1
# at a free port, with data, sockets and locks in one temporary folder,
# loads the sample schema and data, and creates a login role that may only
# read, with a password made up for this run. PostgreSQL also gets a hot
# standby that follows it by streaming replication, on a port of its own
# (VMQ_TEST_PG_STANDBY_DSN, same login). A server that can not start is
# reported on stderr and left out of the exports, so its tests skip rather
# than fail; start itself always exits 0.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
schema="$root/data/schema.sql"
seeds=("$root/data/seed_lookup.sql" "$root/data/seed.sql")

warn() { echo "test_servers: $*" >&2; }

# One table the test login may write, so the read-only cases show that the
# program, not the grants, keeps a report from writing.
write_probe="CREATE TABLE VMQ_WRITE_PROBE (N INTEGER); INSERT INTO VMQ_WRITE_PROBE VALUES (1);"
# The servers' test logins work as the sample's operator with every branch.
test_login_operator="INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('VMQ_TEST', 'ADMIN');
INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('VMQ_READER', 'ADMIN');"

random_secret() { head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n'; }

# A loopback port nothing listens on yet (a start still retries, since
# another process may take it in between).
free_port() {
  local port tries
  for ((tries = 0; tries < 50; tries++)); do
    port=$((20000 + RANDOM % 30000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# Runs a command as the given service user when we are root (the servers
# refuse to, or should not, run as root), as ourselves otherwise.
as_user() {
  local user="$1"
  shift
  if [[ $(id -u) -eq 0 ]]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

# --- PostgreSQL --------------------------------------------------------------

pg_bin() {
  local dir
  for dir in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
    [[ -x $dir/initdb && -x $dir/pg_ctl ]] && { echo "$dir"; return 0; }
  done
  return 1
}

# Starts the server of DIR/data on a free loopback port with its socket in
# DIR/sock and the further postgresql.conf lines given (later lines win over
# what the file holds); prints the port. Retries, since another process may
# take the port in between.
pg_start_at_free_port() {
  local dir="$1" bin="$2" port attempt
  shift 2
  for attempt in 1 2 3; do
    port="$(free_port)" || return 1
    printf '%s\n' "port = $port" "unix_socket_directories = '$dir/sock'" "$@" >>"$dir/data/postgresql.conf"
    if as_user postgres "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 start >"$dir/pg_ctl.log" 2>&1; then
      echo "$bin" >"$dir/bin"
      echo "$port"
      return 0
    fi
  done
  return 1
}

# The grants of the read-only login as the administration guide's Deployment gives them,
# for the login named: SELECT on the tables, nothing else; what PUBLIC may
# call (functions of the schema, dblink's among them, and the session lock,
# signal and large object functions of the catalogue) taken back. All run
# as the superuser here, who owns everything; the guide's own blocks, by
# whom they name, are run by tests/install/deployment_sql.sh.
pg_reader_sql() {
  local login="$1"
  cat <<EOF
REVOKE ALL ON SCHEMA public FROM PUBLIC;
GRANT USAGE ON SCHEMA public TO $login;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO $login;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC;
DO \$\$ DECLARE f regprocedure; BEGIN
  FOR f IN SELECT oid::regprocedure FROM pg_proc
           WHERE pronamespace = 'pg_catalog'::regnamespace
             AND (proname LIKE 'pg\_advisory%' OR proname LIKE 'pg\_try\_advisory%' OR proname LIKE 'lo\_%'
                  OR proname IN ('pg_terminate_backend', 'pg_cancel_backend'))
  LOOP EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f); END LOOP;
END \$\$;
EOF
}

start_postgresql() {
  local work="$1" bin dir port password reader_password
  bin="$(pg_bin)" || { warn "PostgreSQL is not installed (no initdb): its tests will skip"; return 1; }
  command -v psql >/dev/null || { warn "psql not found: PostgreSQL tests will skip"; return 1; }
  if [[ $(id -u) -eq 0 ]] && ! id postgres >/dev/null 2>&1; then
    warn "no user 'postgres' to run the server as: PostgreSQL tests will skip"
    return 1
  fi
  dir="$work/pg"
  mkdir -p "$dir/data" "$dir/sock"
  [[ $(id -u) -eq 0 ]] && chown -R postgres: "$dir"
  chmod 700 "$dir/data" "$dir/sock"

  # The superuser is reached through the private socket only; TCP asks for
  # a password.
  if ! as_user postgres "$bin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 \
         --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1; then
    warn "initdb failed (see $dir/initdb.log): PostgreSQL tests will skip"
    return 1
  fi
  port="$(pg_start_at_free_port "$dir" "$bin" "listen_addresses = '127.0.0.1'" "fsync = off" \
            "synchronous_commit = off" "full_page_writes = off")"
  if [[ -z ${port:-} ]]; then
    warn "the PostgreSQL server did not start (see $dir/server.log): its tests will skip"
    return 1
  fi

  local psql=(as_user postgres psql -X -q -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U postgres)
  password="$(random_secret)"
  # C collation: names sort by code point, as on SQLite, so a report lists
  # its rows in the same order on both.
  if ! "${psql[@]}" -d postgres >"$dir/load.log" 2>&1 <<EOF
CREATE DATABASE vmq_test TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C';
CREATE ROLE vmq_test LOGIN PASSWORD '$password';
EOF
  then
    warn "could not create the test database (see $dir/load.log): PostgreSQL tests will skip"
    return 1
  fi
  # The sample scripts are plain SQL that PostgreSQL reads as they are
  # (portable types, ISO date literals); they are loaded in one transaction.
  if ! { cat "$schema" "${seeds[@]}"; echo "$test_login_operator"; } |
       "${psql[@]}" -d vmq_test -1 -c "SET client_encoding = 'UTF8'" -f - >>"$dir/load.log" 2>&1 ||
     ! "${psql[@]}" -d vmq_test -c "GRANT SELECT ON ALL TABLES IN SCHEMA public TO vmq_test" \
         >>"$dir/load.log" 2>&1 ||
     ! "${psql[@]}" -d vmq_test -c "$write_probe" -c "GRANT ALL ON vmq_write_probe TO vmq_test" \
         >>"$dir/load.log" 2>&1; then
    warn "could not load the sample data (see $dir/load.log): PostgreSQL tests will skip"
    return 1
  fi
  # What the read-only cases probe beyond the statement check: dblink, and a
  # function that takes a session lock where the check can not see it. The
  # test login may call them; the documented read-only login (administration guide,
  # Deployment) is made as the guide says, and may not.
  reader_password="$(random_secret)"
  # A table only the bounds cases lock, so no other case waits on it.
  if ! "${psql[@]}" -d vmq_test >>"$dir/load.log" 2>&1 <<EOF
CREATE TABLE vmq_lock_probe (n integer);
INSERT INTO vmq_lock_probe VALUES (1);
GRANT ALL ON vmq_lock_probe TO vmq_test;
CREATE EXTENSION dblink;
CREATE FUNCTION vmq_hold_lock() RETURNS integer LANGUAGE sql SECURITY DEFINER AS 'SELECT 1 FROM (SELECT pg_advisory_lock(35000)) l';
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA public TO vmq_test;
GRANT USAGE ON SCHEMA public TO vmq_test;
CREATE ROLE vmq_reader LOGIN PASSWORD '$reader_password';
$(pg_reader_sql vmq_reader)
CREATE ROLE vmq_nogrant LOGIN PASSWORD '$reader_password';
GRANT USAGE ON SCHEMA public TO vmq_nogrant;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO vmq_nogrant;
REVOKE SELECT ON OPERADOR_LOGIN FROM vmq_nogrant;
EOF
  then
    warn "could not make the read-only probes (see $dir/load.log): PostgreSQL tests will skip"
    return 1
  fi
  echo "export VMQ_TEST_PG_DSN='host=127.0.0.1 port=$port dbname=vmq_test user=vmq_test password=$password'"
  # The superuser, through the private socket, for the cases that run an
  # administrator's statements (the administration guide's Deployment) on databases and
  # roles of their own.
  echo "export VMQ_TEST_PG_ADMIN_DSN='host=$dir/sock port=$port dbname=postgres user=postgres'"
  echo "export VMQ_TEST_PG_READER_DSN='host=127.0.0.1 port=$port dbname=vmq_test user=vmq_reader password=$reader_password'"
  # A login that may read every table but OPERADOR_LOGIN: its operator is
  # unknown, and the program must refuse to start rather than guess.
  echo "export VMQ_TEST_PG_NOGRANT_DSN='host=127.0.0.1 port=$port dbname=vmq_test user=vmq_nogrant password=$reader_password'"
  # A copy under the packaged row-level security, read by a login whose
  # operator may use branch 0001 only.
  # The tables then belong to a login of their own (not a superuser), held
  # to branch 0001 as well: the policies are forced on the owner too.
  if { echo "CREATE DATABASE vmq_rls TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C';"
       echo "CREATE ROLE vmq_branch LOGIN PASSWORD '$password';"
       echo "CREATE ROLE vmq_owner LOGIN PASSWORD '$password';"; } |
       "${psql[@]}" -d postgres >>"$dir/load.log" 2>&1 &&
     { cat "$schema" "${seeds[@]}" "$root/packaging/postgresql-row-security.sql"
       echo "INSERT INTO OPERADOR_FILIAL (CDOPERADOR, CDFILIAL) VALUES ('VMQ_BRANCH', '0001');"
       echo "INSERT INTO OPERADOR_FILIAL (CDOPERADOR, CDFILIAL) VALUES ('VMQ_OWNER', '0001');"
       echo "GRANT SELECT ON ALL TABLES IN SCHEMA public TO vmq_branch;"
       echo "GRANT USAGE ON SCHEMA public TO vmq_owner;"
       echo "GRANT SELECT ON ALL TABLES IN SCHEMA public TO vmq_owner;"
       for table in INTERNACAO PACIENTE PRESCDIETA PRESCDIETAHOR; do
         echo "ALTER TABLE $table OWNER TO vmq_owner;"
       done; } |
       "${psql[@]}" -d vmq_rls -c "SET client_encoding = 'UTF8'" -f - >>"$dir/load.log" 2>&1; then
    echo "export VMQ_TEST_PG_RLS_DSN='host=127.0.0.1 port=$port dbname=vmq_rls user=vmq_branch password=$password'"
    echo "export VMQ_TEST_PG_RLS_OWNER_DSN='host=127.0.0.1 port=$port dbname=vmq_rls user=vmq_owner password=$password'"
  else
    warn "could not build the row-level security database (see $dir/load.log): its tests will skip"
  fi
  if start_pg_standby "$work" "$bin" "$port"; then
    echo "export VMQ_TEST_PG_STANDBY_DSN='host=127.0.0.1 port=$(cat "$work/pg-standby/port") dbname=vmq_test user=vmq_test password=$password'"
  else
    stop_pg_server "$work/pg-standby"
  fi
}

# A hot standby of the primary: a base backup taken through the primary's
# private socket (initdb lets local replication in), started in recovery,
# following the primary over streaming replication. The login role and its
# password come along with the data.
start_pg_standby() {
  local work="$1" bin="$2" primary_port="$3" dir port state
  dir="$work/pg-standby"
  mkdir -p "$dir/sock"
  [[ $(id -u) -eq 0 ]] && chown -R postgres: "$dir"
  chmod 700 "$dir" "$dir/sock"
  if ! as_user postgres "$bin/pg_basebackup" -h "$work/pg/sock" -p "$primary_port" -U postgres -D "$dir/data" \
         --write-recovery-conf --wal-method=stream --checkpoint=fast >"$dir/basebackup.log" 2>&1; then
    warn "pg_basebackup failed (see $dir/basebackup.log): the standby tests will skip"
    return 1
  fi
  port="$(pg_start_at_free_port "$dir" "$bin" "hot_standby = on")" && echo "$port" >"$dir/port"
  if [[ -z ${port:-} ]]; then
    warn "the PostgreSQL standby did not start (see $dir/server.log): its tests will skip"
    return 1
  fi
  state="$(as_user postgres psql -X -q -tA -h "$dir/sock" -p "$port" -U postgres -d vmq_test \
             -c "SELECT pg_is_in_recovery()" 2>>"$dir/pg_ctl.log")"
  if [[ $state != t ]]; then
    warn "the PostgreSQL standby is not in recovery (see $dir/server.log): its tests will skip"
    return 1
  fi
}

stop_pg_server() {
  local dir="$1"
  [[ -f $dir/bin && -f $dir/data/postmaster.pid ]] || return 0
  as_user postgres "$(cat "$dir/bin")/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
    warn "PostgreSQL in $dir did not stop"
}

stop_postgresql() {
  # The standby first: it would only try to reconnect to a stopped primary.
  stop_pg_server "$1/pg-standby"
  stop_pg_server "$1/pg"
}

# --- Firebird ----------------------------------------------------------------

# The Debian server keeps its plugins, character sets and messages here; a
# root folder of our own links to them and holds its own configuration,
# security database, locks and data, so nothing of an installed server is
# read or changed.
fb_home=/usr/lib/x86_64-linux-gnu/firebird/3.0
fb_security=/var/lib/firebird/3.0/system/security3.fdb

fb_env() {
  local dir="$1"
  shift
  env FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" "$@"
}

start_firebird() {
  local work="$1" dir port password database waited item reader_password admin_password
  if [[ ! -x /usr/sbin/firebird || ! -d $fb_home/plugins ]] || ! command -v isql-fb >/dev/null; then
    warn "Firebird is not installed (firebird3.0-server, firebird3.0-utils): its tests will skip"
    return 1
  fi
  if [[ ! -r $fb_security ]]; then
    warn "cannot read $fb_security (not root?): Firebird tests will skip"
    return 1
  fi
  dir="$work/fb"
  mkdir -p "$dir/lock" "$dir/tmp" "$dir/data"
  chmod 700 "$dir"
  for item in plugins intl lib firebird.msg; do ln -s "$fb_home/$item" "$dir/$item"; done
  cp /etc/firebird/3.0/plugins.conf "$dir/plugins.conf" 2>/dev/null || : >"$dir/plugins.conf"
  : >"$dir/databases.conf"
  # The package's security database, which holds no user but SYSDBA: users
  # made here stay in this copy.
  cp "$fb_security" "$dir/security3.fdb"
  port="$(free_port)" || { warn "no free port for Firebird: its tests will skip"; return 1; }
  cat >"$dir/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
ServerMode = Super
SecurityDatabase = $dir/security3.fdb
DatabaseAccess = Restrict $dir/data
UdfAccess = None
ExternalFileAccess = None
AuthServer = Srp
UserManager = Srp
CONF
  database="$dir/data/vmq_test.fdb"
  password="$(random_secret)"
  reader_password="$(random_secret)"
  admin_password="$(random_secret)"
  # Built through the embedded engine before the server runs. The schema and
  # sample scripts are plain SQL that isql reads as they are, once told which
  # database to create and closed with a COMMIT.
  if ! {
    echo "SET NAMES UTF8;"
    echo "CREATE DATABASE '$database' USER 'SYSDBA' DEFAULT CHARACTER SET UTF8;"
    echo "CREATE USER VMQ_TEST PASSWORD '$password' USING PLUGIN Srp;"
    # SYSDBA of this copy of the security database, for the cases that run
    # an administrator's statements over the network.
    echo "CREATE OR ALTER USER SYSDBA PASSWORD '$admin_password' USING PLUGIN Srp;"
    echo "COMMIT;"
    cat "$schema"
    echo "COMMIT;"
    cat "${seeds[@]}"
    echo "$test_login_operator"
    echo "COMMIT;"
    # Read rights only, on every table the schema creates.
    sed -n 's/^CREATE TABLE \([A-Z_][A-Z0-9_]*\).*/GRANT SELECT ON \1 TO USER VMQ_TEST;/p' "$schema"
    echo "COMMIT;"
    echo "${write_probe/;/; COMMIT;}"
    echo "GRANT ALL ON VMQ_WRITE_PROBE TO USER VMQ_TEST;"
    echo "COMMIT;"
    # What the read-only cases probe beyond the statement check: a
    # generator, and selectable procedures that set a session context and
    # write in a transaction of their own, one of them in a package. The
    # test login may use them; the documented read-only login may only read
    # the tables.
    cat <<'FB'
CREATE SEQUENCE VMQ_PROBE_GENERATOR;
CREATE SEQUENCE VMQ_RUN_GENERATOR;
SET TERM ^ ;
CREATE PROCEDURE VMQ_SET_CONTEXT RETURNS (N INTEGER) AS
BEGIN
  N = RDB$SET_CONTEXT('USER_SESSION', 'VMQ_PROBE', 'set');
  SUSPEND;
END^
CREATE PROCEDURE VMQ_AUTONOMOUS_WRITE RETURNS (N INTEGER) AS
BEGIN
  IN AUTONOMOUS TRANSACTION DO INSERT INTO VMQ_WRITE_PROBE VALUES (7);
  N = 1;
  SUSPEND;
END^
CREATE PACKAGE VMQ_PROBE_PKG AS
BEGIN
  PROCEDURE W(N INTEGER) RETURNS (M INTEGER);
END^
CREATE PACKAGE BODY VMQ_PROBE_PKG AS
BEGIN
  PROCEDURE W(N INTEGER) RETURNS (M INTEGER) AS
  BEGIN
    IN AUTONOMOUS TRANSACTION DO INSERT INTO VMQ_WRITE_PROBE VALUES (8);
    M = N;
    SUSPEND;
  END
END^
SET TERM ; ^
COMMIT;
GRANT INSERT ON VMQ_WRITE_PROBE TO PROCEDURE VMQ_AUTONOMOUS_WRITE;
GRANT INSERT ON VMQ_WRITE_PROBE TO PACKAGE VMQ_PROBE_PKG;
GRANT EXECUTE ON PACKAGE VMQ_PROBE_PKG TO USER VMQ_TEST;
GRANT EXECUTE ON PROCEDURE VMQ_SET_CONTEXT TO USER VMQ_TEST;
GRANT EXECUTE ON PROCEDURE VMQ_AUTONOMOUS_WRITE TO USER VMQ_TEST;
GRANT USAGE ON SEQUENCE VMQ_PROBE_GENERATOR TO USER VMQ_TEST;
GRANT USAGE ON SEQUENCE VMQ_RUN_GENERATOR TO USER VMQ_TEST;
COMMIT;
FB
    echo "CREATE USER VMQ_READER PASSWORD '$reader_password' USING PLUGIN Srp;"
    echo "COMMIT;"
    sed -n 's/^CREATE TABLE \([A-Z_][A-Z0-9_]*\).*/GRANT SELECT ON \1 TO USER VMQ_READER;/p' "$schema"
    echo "GRANT SELECT ON VMQ_WRITE_PROBE TO USER VMQ_READER;"
    echo "COMMIT;"
    # A user that may read every table but OPERADOR_LOGIN: its operator is
    # unknown, and the program must refuse to start rather than guess.
    echo "CREATE USER VMQ_NOGRANT PASSWORD '$reader_password' USING PLUGIN Srp;"
    echo "COMMIT;"
    sed -n 's/^CREATE TABLE \([A-Z_][A-Z0-9_]*\).*/GRANT SELECT ON \1 TO USER VMQ_NOGRANT;/p' "$schema" |
      grep -v ' ON OPERADOR_LOGIN '
    echo "COMMIT;"
  } | fb_env "$dir" isql-fb -q -b -ch UTF8 >"$dir/load.log" 2>&1; then
    warn "could not build the Firebird test database (see $dir/load.log): its tests will skip"
    return 1
  fi
  # exec: the pid recorded is the server's own, which stop signals.
  (exec env FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" /usr/sbin/firebird \
     >"$dir/server.log" 2>&1 </dev/null) &
  echo $! >"$dir/pid"
  for ((waited = 0; waited < 100; waited++)); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
    sleep 0.1
  done
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    warn "the Firebird server did not start (see $dir/server.log): its tests will skip"
    return 1
  fi
  echo "export VMQ_TEST_FB_DSN='host=127.0.0.1 port=$port dbname=$database user=VMQ_TEST password=$password'"
  echo "export VMQ_TEST_FB_READER_DSN='host=127.0.0.1 port=$port dbname=$database user=VMQ_READER password=$reader_password'"
  echo "export VMQ_TEST_FB_ADMIN_DSN='host=127.0.0.1 port=$port dbname=$database user=SYSDBA password=$admin_password'"
  echo "export VMQ_TEST_FB_NOGRANT_DSN='host=127.0.0.1 port=$port dbname=$database user=VMQ_NOGRANT password=$reader_password'"
}

stop_firebird() {
  local dir="$1/fb" pid waited
  [[ -f $dir/pid ]] || return 0
  pid="$(cat "$dir/pid")"
  kill "$pid" 2>/dev/null || return 0
  for ((waited = 0; waited < 100; waited++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    # Stopped, waiting for its parent to reap it.
    [[ $(ps -o stat= -p "$pid" 2>/dev/null) == Z* ]] && return 0
    sleep 0.1
  done
  warn "Firebird (pid $pid) did not stop; killing it"
  kill -9 "$pid" 2>/dev/null
}

# --- command line ------------------------------------------------------------

start() {
  local work
  work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-test-servers.XXXXXX")" || { warn "no temporary folder"; return 0; }
  # The service users must reach their own subfolders.
  chmod 711 "$work"
  echo "export VMQ_TEST_SERVERS_DIR='$work'"
  start_postgresql "$work" || stop_postgresql "$work"
  start_firebird "$work" || stop_firebird "$work"
  return 0
}

stop() {
  local work="${1:-${VMQ_TEST_SERVERS_DIR:-}}"
  [[ -n $work && -d $work ]] || return 0
  case "$(basename "$work")" in vmq-test-servers.*) ;; *) warn "not a test servers folder: $work"; return 1 ;; esac
  stop_postgresql "$work"
  stop_firebird "$work"
  rm -rf -- "$work"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop [DIR]" >&2; exit 2 ;;
esac
