#!/usr/bin/env bash
# The Debian package on this machine, as an administrator installs it and a
# user runs it: apt-get installs it; an unprivileged user runs the installed
# report from an empty folder with no options (the installed sample
# database, the output in the user's own folder) and makes a designer
# variant, which lands in the user's data folder; the package is removed
# again and lintian reports no error on it. Needs root.
#
#   installed_package.sh BUILD_DIR     (after: cmake --build BUILD_DIR --target package)
set -euo pipefail
build="${1:-build}"
fail() { echo "installed_package: $*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || fail "must run as root (it installs the package)"
debs=("$build"/vmq35000_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one package in $build, found: ${debs[*]}"
deb="$(realpath "${debs[0]}")"
if dpkg-query -W -f='${Status}' vmq35000 2>/dev/null | grep -q "install ok installed"; then
  fail "vmq35000 is installed already; remove it first (apt-get remove vmq35000)"
fi

user="vmq-package-test"
work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-package-test.XXXXXX")"
installed=0
made_user=0
empty=""
cleanup() {
  ((installed)) && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vmq35000 >/dev/null
  [[ -n $empty ]] && rm -rf -- "$empty"
  ((made_user)) && userdel -r "$user" 2>/dev/null
  rm -rf -- "$work"
}
trap cleanup EXIT

if ! id "$user" >/dev/null 2>&1; then
  useradd --create-home --shell /bin/bash "$user"
  made_user=1
fi
home="$(getent passwd "$user" | cut -d: -f6)"
# Left over from an interrupted run, they would pass for this run's results.
rm -rf -- "$home/VMQ350.pdf" "$home/VMQ350.xlsx" "$home/.local/share/vmq35000"
# The user's own session: its home, nothing of root's environment.
as_user() {
  runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC "$@"
}

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
installed=1
[[ -x /usr/bin/vmq35000 ]] || fail "no /usr/bin/vmq35000 after the install"

[[ $(as_user /usr/bin/vmq35000 --version) == "vmq35000 "* ]] || fail "--version does not answer"
man -w vmq35000 >/dev/null || fail "no manual page"

empty="$(as_user mktemp -d)"
as_user bash -c "cd '$empty' && /usr/bin/vmq35000 report --from 01/12/2026 --to 31/12/2026 --out \"\$HOME/VMQ350.pdf\"" \
  >"$work/report.log" 2>&1 || { cat "$work/report.log" >&2; fail "the installed report failed"; }
[[ -s $home/VMQ350.pdf ]] || fail "no report in the user's folder"
[[ $(pdftotext "$home/VMQ350.pdf" -) == *"Hospital Central"* ]] || fail "the report does not hold the sample's branch"
[[ -z $(ls -A "$empty") ]] || fail "the report left files in the folder it ran in: $(ls -A "$empty")"
# The workbook writer is opened only when a workbook is written: the
# package must bring it.
as_user bash -c "cd '$empty' && /usr/bin/vmq35000 report --from 01/12/2026 --to 31/12/2026 --out \"\$HOME/VMQ350.xlsx\"" \
  >"$work/xlsx.log" 2>&1 || { cat "$work/xlsx.log" >&2; fail "the installed XLSX report failed"; }
[[ $(unzip -p "$home/VMQ350.xlsx" xl/worksheets/sheet1.xml 2>/dev/null) == *"<row"* ]] ||
  fail "the XLSX report holds no worksheet rows"

printf '%s\n' 'open' 'type depIni 01/12/2026' 'type depFin 31/12/2026' 'input "Mapa do usuário"' \
  'click sbtReportEdit' 'state' >"$work/script"
chmod 644 "$work/script"
chmod 711 "$work"
as_user bash -c "cd '$empty' && /usr/bin/vmq35000 drive <'$work/script'" >"$work/drive.out" 2>"$work/drive.err" ||
  { cat "$work/drive.err" >&2; fail "the installed driver failed"; }
variants=("$home"/.local/share/vmq35000/reports/VMQ350.*.json)
[[ -f ${variants[0]} ]] || fail "no variant in $home/.local/share/vmq35000/reports"
grep -q '"title": "Mapa do usuário"' "${variants[0]}" || fail "the variant does not hold its title"
[[ $(stat -c %U "${variants[0]}") == "$user" ]] || fail "the variant does not belong to the user"
for file in /usr/share/vmq35000/reports/*.json; do
  [[ $(basename "$file") != "$(basename "${variants[0]}")" ]] || fail "the variant took a bundled number"
done

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vmq35000 >/dev/null
installed=0
[[ ! -e /usr/bin/vmq35000 ]] || fail "/usr/bin/vmq35000 is still there after the removal"

# lintian refuses to be run as root without a word; the user runs it.
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
as_user lintian --fail-on error "$work/$(basename "$deb")" || fail "lintian reports errors"
echo "installed_package: ok"
