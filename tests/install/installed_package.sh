#!/usr/bin/env bash
# The Debian package on this machine, as an administrator installs it and a
# user runs it: apt-get installs it; an unprivileged user runs the installed
# report from an empty folder with no options (the installed sample
# database, the output in the user's own folder) and makes a designer
# variant, which lands in the user's data folder; the installed files are
# checked as a distribution checks them (hardening-check on every binary,
# appstreamcli on the metainfo, desktop-file-validate on the desktop entry,
# the manual pages through man, the completion through bash-completion);
# the package is removed again and lintian reports no error or warning on
# it. Needs root.
#
#   installed_package.sh BUILD_DIR     (after: cmake --build BUILD_DIR --target package)
set -euo pipefail
build="${1:-build}"
fail() { echo "installed_package: $*" >&2; exit 1; }

[[ $(id -u) -eq 0 ]] || fail "must run as root (it installs the package)"
# Every output is refused where no system log takes its record: a machine
# (a container) without journald or syslog gets one of the build's for the
# time of this script, at the real /dev/log.
if [[ -z ${VMQ_PACKAGE_TEST_LOG:-} && ! -S /dev/log && ! -S /run/systemd/journal/socket ]]; then
  VMQ_PACKAGE_TEST_LOG=1 exec "$build/bin/vmq_test_system_log" / bash "${BASH_SOURCE[0]}" "$@"
fi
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
man -w 5 vmq35000.ini >/dev/null || fail "no manual page vmq35000.ini(5)"
for page in "$(man -w vmq35000)" "$(man -w 5 vmq35000.ini)"; do
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null |
    grep . && fail "groff warns on $page"
  zgrep -q '^\.SH SEE ALSO' "$page" || fail "$page has no SEE ALSO"
done
zgrep -q 'vmq35000\.conf' "$(man -w vmq35000)" || fail "the manual page does not list the desktop's settings file"

id=example.hospital.vmq35000
depends="$(dpkg-deb -f "$deb" Depends)"
[[ $depends == *fonts-dejavu-core* ]] || fail "the package does not depend on fonts-dejavu-core: $depends"
[[ $depends != *qt6-qpa-plugins* ]] || fail "the package still depends on qt6-qpa-plugins: $depends"
appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli refuses the metainfo"; }
desktop-file-validate "/usr/share/applications/$id.desktop" >"$work/desktop.log" 2>&1 &&
  [[ ! -s $work/desktop.log ]] || { cat "$work/desktop.log" >&2; fail "desktop-file-validate finds fault with the entry"; }
[[ $(sed -n 's/^Icon=//p' "/usr/share/applications/$id.desktop") == "$id" ]] || fail "the desktop entry's icon is not $id"
[[ -f /usr/share/icons/hicolor/scalable/apps/$id.svg && -f /usr/share/icons/hicolor/48x48/apps/$id.png ]] ||
  fail "no icons under the id $id"
[[ -f /usr/share/doc/vmq35000/README.md.gz && ! -e /usr/share/doc/vmq35000/README.md ]] ||
  fail "the README is not compressed"
[[ -f /usr/share/doc/vmq35000/examples/vmq35000.ini ]] || fail "no example settings file"
completion="$(bash -c 'source /usr/share/bash-completion/bash_completion && _completion_loader vmq35000;
                       complete -p vmq35000' 2>&1)" || true
[[ $completion == *"-F _vmq35000 vmq35000"* ]] || fail "bash-completion does not load the completion: $completion"
# Every binary with the flags Debian builds with: stack protector, RELRO,
# BIND_NOW (and PIE for the executable). _FORTIFY_SOURCE shows only in a
# binary that calls a libc function of known size (the executable does);
# for the others every compile command of the build must have had it. The
# control-flow check is left out: Debian 12's own start files (crt1.o)
# carry no CET marking, so no binary linked there has it, /usr/bin/ls
# included, though ours are compiled with -fcf-protection.
binaries=(/usr/bin/vmq35000 /usr/lib/*/vmq35000/*.so)
hardening-check --nocfprotection /usr/bin/vmq35000 >"$work/hardening.log" 2>&1 &&
  hardening-check --nocfprotection --nofortify "${binaries[@]}" >>"$work/hardening.log" 2>&1 ||
  { cat "$work/hardening.log" >&2; fail "hardening-check finds binaries built without hardening"; }
commands="$(grep -c '"command":' "$build/compile_commands.json")"
fortified="$(grep '"command":' "$build/compile_commands.json" | grep -c -- '-D_FORTIFY_SOURCE=2 ')"
((commands > 0 && fortified == commands)) ||
  fail "only $fortified of $commands compile commands have -D_FORTIFY_SOURCE=2"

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
as_user lintian -I --fail-on error,warning "$work/$(basename "$deb")" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
grep 'hardening-no-' "$work/lintian.log" && fail "lintian finds binaries built without hardening"
echo "installed_package: ok"
