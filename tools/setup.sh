#!/usr/bin/env bash
# Set-up of a fresh Debian 12 machine: installs what is missing, builds,
# then runs the main job ("demo") or the whole test suite ("test").
set -euo pipefail

mode="${1:-demo}"
case "$mode" in demo|test) ;; *) echo "usage: $0 demo|test" >&2; exit 2 ;; esac

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

packages=(
  build-essential cmake ninja-build pkg-config git
  dpkg-dev file
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-dev sqlite3
  libpq-dev firebird-dev unixodbc-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-ibase libqt6sql6-odbc
  libgl-dev libxkbcommon-dev
  libxlsxwriter-dev zlib1g-dev
  libharfbuzz-dev libzint-dev zbar-tools
  fonts-dejavu-core
  poppler-utils unzip xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake --preset default
cmake --build --preset default -j "$(nproc)"

if [[ $mode == test ]]; then
  ctest --preset default -j "$(nproc)"
else
  # The default report of the bundled sample database: the current month,
  # all services and diets, for the session's branch.
  first="$(date +01/%m/%Y)"
  last="$(date -d "$(date +%Y-%m-01) +1 month -1 day" +%d/%m/%Y)"
  mkdir -p out
  ./build/bin/vmq35000 report --from "$first" --to "$last" --out out/VMQ350.pdf
fi
