#!/usr/bin/env bash
# The Debian package on this machine, as an administrator installs it and a
# user runs it: apt-get installs it; an unprivileged user runs the installed
# report from an empty folder with no options (the installed sample
# database, the output in the user's own folder) and makes a designer
# variant, which lands in the user's data folder; the installed files are
# checked as a distribution checks them (hardening-check on every binary,
# appstreamcli on the metainfo, desktop-file-validate on the desktop entry,
# the manual pages through man, the completion through bash-completion);
# the package is purged again, leaving none of its files, and lintian
# reports no error or warning on it. A user's variant saved under a name the
# package now ships, as an earlier package's designer numbered it, is
# renamed with a message and both stay listed. Two users share one record
# file as the Deployment section of docs/administration.md sets it up (a set-group-id folder
# of the group vmqaudit): each one's output is on record there. Needs root.
#
# It changes nothing of the machine it finds: a vmq35000 package in any
# state (installed, half-installed, removed with its settings left) or
# files where the package puts its own are a refusal, status 77, with what
# to do; the user it runs as is one it makes for the run and removes; the
# site-wide settings and report folders of the machine are not read.
#
#   installed_package.sh BUILD_DIR     (after: cmake --build BUILD_DIR --target package)
set -euo pipefail
build="${1:-build}"
fail() { echo "installed_package: $*" >&2; exit 1; }
refuse() { echo "installed_package: refused, nothing was changed: $*" >&2; exit 77; }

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
state="$(dpkg-query -W -f='${db:Status-Abbrev}' vmq35000 2>/dev/null || true)"
if [[ -n ${state// /} && $state != un* ]]; then
  refuse "this machine has a vmq35000 package (dpkg state '${state% }'); purge it first (apt-get purge vmq35000) or run this on another machine"
fi
for path in /usr/bin/vmq35000 /usr/share/vmq35000 /usr/lib/*/vmq35000 /usr/share/doc/vmq35000 \
            /usr/lib/systemd/system/vmq35000-report@.service /usr/lib/systemd/system/vmq35000-web.service /etc/xdg/vmq35000 /var/log/vmq35000; do
  [[ ! -e $path ]] || refuse "$path is there without a package, and installing would replace it; move it away first"
done
! getent group vmqaudit >/dev/null || refuse "the group vmqaudit exists; the shared record's case makes its own"

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-package-test.XXXXXX")"
# An account of this run's own, never one the machine had.
user="vmq-pkg-$(basename "$work" | cut -d. -f2 | tr 'A-Z' 'a-z')"
second="${user}b"
installed=0
made_user=0
made_site=0
empty=""
cleanup() {
  ((installed)) && DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vmq35000 >/dev/null
  [[ -n $empty ]] && rm -rf -- "$empty"
  ((made_user)) && userdel -r "$user" 2>/dev/null
  if ((made_site)); then
    userdel -r "$second" 2>/dev/null
    rm -rf -- /etc/xdg/vmq35000 /var/log/vmq35000
    groupdel vmqaudit 2>/dev/null
  fi
  rm -rf -- "$work"
}
trap cleanup EXIT

! id "$user" >/dev/null 2>&1 || fail "the account $user exists already"
useradd --create-home --shell /bin/bash "$user"
made_user=1
home="$(getent passwd "$user" | cut -d: -f6)"
# The user's own session: its home, nothing of root's environment, and no
# site-wide settings or report folders but the package's own, whatever the
# machine has in /etc/xdg or /usr/local/share.
mkdir -p "$work/no-site-settings"
chmod 755 "$work" "$work/no-site-settings"
as_user() {
  runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC \
    XDG_CONFIG_DIRS="$work/no-site-settings" XDG_DATA_DIRS=/usr/share "$@"
}

# A variant the user saved with an earlier package, which numbered it 3:
# the number this package's roll labels ship under.
mkdir -p "$home/.local/share/vmq35000/reports"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/vmq35000/reports/VMQ350.json |
  sed 's/"title": "Mapa de Enteral\/Parenteral"/"title": "Etiquetas da cozinha"/' \
    >"$home/.local/share/vmq35000/reports/VMQ350.3.json"
chown -R "$user:" "$home/.local"
chmod -R go-rwx "$home/.local"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
installed=1
[[ -x /usr/bin/vmq35000 ]] || fail "no /usr/bin/vmq35000 after the install"

version="$(dpkg-deb -f "$deb" Version)"
[[ $(as_user /usr/bin/vmq35000 --version) == "vmq35000 $version"* ]] ||
  fail "--version does not tell the package's version $version: $(as_user /usr/bin/vmq35000 --version)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
[[ $recommends == *libpq5* && $recommends != *libqt6sql6-psql* ]] ||
  fail "the package should recommend libpq5, not Qt's PostgreSQL driver: $recommends"
for doc in changelog.gz NEWS.gz NEWS.Debian.gz schema.sql firebird-read-only-login.sql; do
  [[ -f /usr/share/doc/vmq35000/$doc ]] || fail "no /usr/share/doc/vmq35000/$doc"
done
zcat /usr/share/doc/vmq35000/NEWS.Debian.gz | grep -q OPERADOR_LOGIN || fail "NEWS.Debian does not say what to add"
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
[[ -f /usr/share/doc/vmq35000/guia-do-usuario.md.gz && -f /usr/share/doc/vmq35000/screenshot-main.png ]] ||
  fail "the user guide or its pictures are not installed"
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
# The month the program runs in: the installed sample opens moved to it.
from="$(date +01/%m/%Y)"
to="$(date -d "$(date +%Y-%m-01) +1 month -1 day" +%d/%m/%Y)"

as_user bash -c "cd '$empty' && /usr/bin/vmq35000 report --from $from --to $to --out \"\$HOME/VMQ350.pdf\"" \
  >"$work/report.log" 2>&1 || { cat "$work/report.log" >&2; fail "the installed report failed"; }
[[ -s $home/VMQ350.pdf ]] || fail "no report in the user's folder"
map="$(pdftotext "$home/VMQ350.pdf" -)"
[[ $map == *"Hospital Central"* ]] || fail "the report does not hold the sample's branch"
[[ $map =~ Total\ de\ administrações:\ [1-9] ]] || fail "the installed sample shows no administration this month"
[[ -z $(ls -A "$empty") ]] || fail "the report left files in the folder it ran in: $(ls -A "$empty")"
# The workbook writer is opened only when a workbook is written: the
# package must bring it.
as_user bash -c "cd '$empty' && /usr/bin/vmq35000 report --from $from --to $to --out \"\$HOME/VMQ350.xlsx\"" \
  >"$work/xlsx.log" 2>&1 || { cat "$work/xlsx.log" >&2; fail "the installed XLSX report failed"; }
[[ $(unzip -p "$home/VMQ350.xlsx" xl/worksheets/sheet1.xml 2>/dev/null) == *"<row"* ]] ||
  fail "the XLSX report holds no worksheet rows"

printf '%s\n' 'open' 'type depIni 01/12/2026' 'type depFin 31/12/2026' 'input "Mapa do usuário"' \
  'click sbtReportEdit' 'state' >"$work/script"
chmod 644 "$work/script"
as_user bash -c "cd '$empty' && /usr/bin/vmq35000 drive <'$work/script'" >"$work/drive.out" 2>"$work/drive.err" ||
  { cat "$work/drive.err" >&2; fail "the installed driver failed"; }
# The earlier variant got a name of its own on the first run (the report
# above), which said so, before the new one was made.
reports="$home/.local/share/vmq35000/reports"
[[ $(ls "$reports") == $'VMQ350.u1.json\nVMQ350.u2.json' ]] || fail "the user's variants are: $(ls "$reports")"
grep -q '"title": "Etiquetas da cozinha"' "$reports/VMQ350.u1.json" || fail "the earlier variant is not VMQ350.u1.json"
grep -q 'escondia a definição instalada' "$work/report.log" || fail "no message about the renamed variant: $(cat "$work/report.log")"
grep -q '"title": "Mapa do usuário"' "$reports/VMQ350.u2.json" || fail "the new variant does not hold its title"
[[ $(stat -c %U "$reports/VMQ350.u2.json") == "$user" ]] || fail "the variant does not belong to the user"
for file in /usr/share/vmq35000/reports/*.json; do
  [[ $(basename "$file") =~ ^VMQ350(\.[1-9][0-9]*)?\.json$ ]] || fail "a bundled definition outside the shipped names: $file"
done
as_user bash -c "cd '$empty' && /usr/bin/vmq35000 report --variant 'Etiquetas de administração em rolo' \
  --from $from --to $to --out \"\$HOME/rolo.csv\"" >"$work/rolo.log" 2>&1 ||
  { cat "$work/rolo.log" >&2; fail "the bundled roll labels are not reachable by their title"; }

# Two users of one shared record, set up as docs/administration.md's Deployment
# section writes it: the first run creates the file, group-writable
# whatever the user's umask, and the second user's run appends to it.
! id "$second" >/dev/null 2>&1 || fail "the account $second exists already"
made_site=1
groupadd --system vmqaudit
install -d -o root -g vmqaudit -m 2770 /var/log/vmq35000
useradd --create-home --shell /bin/bash "$second"
usermod -aG vmqaudit "$user"
usermod -aG vmqaudit "$second"
mkdir -p /etc/xdg/vmq35000
printf '[audit]\nfile = /var/log/vmq35000/outputs.jsonl\n' >/etc/xdg/vmq35000/vmq35000.ini
for who in "$user" "$second"; do
  who_home="$(getent passwd "$who" | cut -d: -f6)"
  runuser -u "$who" -- env -i HOME="$who_home" PATH=/usr/bin:/bin LANG=C.UTF-8 TZ=UTC \
    XDG_CONFIG_DIRS="$work/no-site-settings" XDG_DATA_DIRS=/usr/share \
    bash -c "umask 022 && cd '$who_home' && /usr/bin/vmq35000 report --from $from --to $to --out shared.csv" \
    >"$work/shared-$who.log" 2>&1 || { cat "$work/shared-$who.log" >&2; fail "$who's run with the shared record failed"; }
done
record=/var/log/vmq35000/outputs.jsonl
[[ $(stat -c %a:%G "$record") == 660:vmqaudit ]] || fail "the shared record is $(stat -c %a:%G "$record"), not 660:vmqaudit"
[[ $(grep -c . "$record") == 2 ]] || fail "the shared record holds $(grep -c . "$record") lines, not one per user's run"
for who in "$user" "$second"; do
  grep -q "\"user\":\"$who\"" "$record" || fail "no record of $who's output in the shared file: $(cat "$record")"
done

# Purged, the package leaves none of its files behind.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq vmq35000 >/dev/null
installed=0
for path in /usr/bin/vmq35000 /usr/share/vmq35000 /usr/share/doc/vmq35000 /usr/lib/systemd/system/vmq35000-report@.service \
            /usr/lib/systemd/system/vmq35000-web.service; do
  [[ ! -e $path ]] || fail "$path is still there after the purge"
done
[[ -z $(dpkg-query -W -f='${db:Status-Abbrev}' vmq35000 2>/dev/null | tr -d ' ') ||
   $(dpkg-query -W -f='${db:Status-Abbrev}' vmq35000 2>/dev/null) == un* ]] || fail "dpkg still knows vmq35000 after the purge"

# lintian refuses to be run as root without a word; the user runs it.
cp "$deb" "$work/"
chmod 644 "$work/$(basename "$deb")"
as_user lintian -I --fail-on error,warning "$work/$(basename "$deb")" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian reports errors or warnings"; }
grep 'hardening-no-' "$work/lintian.log" && fail "lintian finds binaries built without hardening"
echo "installed_package: ok"
