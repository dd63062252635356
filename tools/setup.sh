#!/usr/bin/env bash
# Set-up of a fresh Debian 12 machine: installs what is missing, builds,
# then runs the main job ("demo") or the whole test suite ("test"). The
# test suite needs the database servers too: "test" installs them and
# runs every case against throwaway ones (tools/run_tests.sh), as CI does.
set -euo pipefail

mode="${1:-demo}"
case "$mode" in demo|test) ;; *) echo "usage: $0 demo|test" >&2; exit 2 ;; esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

packages=(
  build-essential cmake ninja-build pkg-config git
  dpkg-dev file librsvg2-bin bash-completion mandoc
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev sqlite3
  libpq-dev libpg-query-dev firebird-dev unixodbc-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-ibase libqt6sql6-odbc
  libgl-dev libxkbcommon-dev
  libxlsxwriter-dev zlib1g-dev libharfbuzz-dev libdeflate-dev
  libzint-dev zbar-tools
  systemd
  fonts-dejavu-core fonts-noto-core fonts-droid-fallback fonts-noto-cjk
  poppler-utils unzip xvfb xauth mupdf-tools qpdf
  openbox x11-utils
  at-spi2-core python3-pyatspi dbus-daemon dbus-bin orca
  libcups2-dev cups printer-driver-cups-pdf
  libmicrohttpd-dev libgnutls28-dev
)
# The servers of the engine cases: tools/test_servers.sh starts throwaway
# ones, the ODBC cases use unixODBC's SQLite driver.
server_packages=(
  postgresql firebird3.0-server firebird3.0-utils unixodbc libsqliteodbc odbc-postgresql
)
# The suite runs once more with the clock moved (VMQ_FAKETIME in CI).
# Printing the HTML output as a browser does (tests/apps/html_print_test.cpp),
# and the web host's tests in that browser, driven from Node
# (tests/web_browser/).
test_packages=(faketime chromium nodejs)
# The peers bench/run_peer_bench.sh measures the report against; only when
# asked for (VMQ_BENCH_PEERS=1): the bench skips a peer that is missing.
bench_packages=(python3-reportlab weasyprint time)

install_missing() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  local sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
}

install_missing "${packages[@]}"
if [[ ${VMQ_BENCH_PEERS:-0} == 1 ]]; then install_missing "${bench_packages[@]}"; fi
if [[ $mode == test ]]; then
  # Without them the server cases skip, which fails the run unless
  # VMQ_ALLOW_SKIP=1.
  install_missing "${test_packages[@]}"
  install_missing "${server_packages[@]}" ||
    [[ ${VMQ_ALLOW_SKIP:-0} == 1 ]] || { echo "setup: the server packages could not be installed" >&2; exit 1; }
fi

cmake --preset default
cmake --build --preset default -j "${VMQ_JOBS:-$(bash tools/usable_cpus.sh)}"

if [[ $mode == test ]]; then
  bash tools/run_tests.sh default
else
  bash tools/demo.sh
fi
