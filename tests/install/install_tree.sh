#!/usr/bin/env bash
# An install under a scratch prefix, moved elsewhere afterwards, run as a
# user runs it: from an empty folder, with no options, it finds its module,
# its definitions and its sample database relative to itself (never the
# build or source tree), and the designer writes a new variant into the
# user's data folder with a number no folder uses.
#
#   install_tree.sh BUILD_DIR PRIVATE_LIBDIR
set -euo pipefail
build="$1"
private_libdir="$2"

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-install-test.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
fail() { echo "install_tree: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/first" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install failed"; }
mv "$work/first" "$work/prefix"
prefix="$work/prefix"

for file in bin/vmq35000 "$private_libdir/Pkg_VMQ35000.so" "$private_libdir/vmq35000_desktop.so" \
            "$private_libdir/libhost_report.so" "$private_libdir/libhost_report_pages.so" \
            share/vmq35000/reports/VMQ350.json share/vmq35000/sample.db \
            share/applications/example.hospital.vmq35000.desktop share/metainfo/example.hospital.vmq35000.metainfo.xml \
            share/icons/hicolor/scalable/apps/example.hospital.vmq35000.svg \
            share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/example.hospital.vmq35000.png \
            share/man/man1/vmq35000.1.gz share/man/man5/vmq35000.ini.5.gz share/man/man5/vmq35000-definitions.5.gz share/bash-completion/completions/vmq35000 \
            share/doc/vmq35000/README.md.gz share/doc/vmq35000/guia-do-usuario.md.gz share/doc/vmq35000/screenshot-main.png share/doc/vmq35000/copyright share/doc/vmq35000/changelog.gz \
            share/doc/vmq35000/examples/vmq35000.ini share/doc/vmq35000/postgresql-row-security.sql; do
  [[ -f $prefix/$file ]] || fail "not installed: $file"
done
[[ -x $prefix/bin/vmq35000 ]] || fail "bin/vmq35000 is not executable"
# Each raster icon is the size its folder names.
for png in "$prefix"/share/icons/hicolor/*x*/apps/example.hospital.vmq35000.png; do
  size="$(basename "$(dirname "$(dirname "$png")")")"
  [[ $(file -b "$png") == "PNG image data, ${size/x/ x }, "* ]] || fail "$png is $(file -b "$png")"
done

runpath() { readelf -d "$1" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p'; }
[[ $(runpath "$prefix/bin/vmq35000") == "\$ORIGIN/../$private_libdir" ]] ||
  fail "RUNPATH of bin/vmq35000 is '$(runpath "$prefix/bin/vmq35000")'"
for library in "$prefix/$private_libdir"/*.so; do
  [[ $(runpath "$library") == "\$ORIGIN" ]] || fail "RUNPATH of $library is '$(runpath "$library")'"
done
# Every library of ours resolves inside the prefix.
if ldd "$prefix/bin/vmq35000" | grep -E 'not found|libhost_' | grep -v -- "=> $prefix/bin/../$private_libdir/"; then
  fail "bin/vmq35000 does not find its libraries in the prefix"
fi

# The installed definition, told apart from the source tree's by its title.
sed -i 's/"title": "Mapa de Enteral\/Parenteral"/"title": "Mapa instalado"/' \
  "$prefix/share/vmq35000/reports/VMQ350.json"

mkdir -p "$work/home" "$work/empty"
export HOME="$work/home" XDG_CONFIG_DIRS="$work/etc-xdg" XDG_DATA_DIRS="$work/site"
unset XDG_CONFIG_HOME XDG_DATA_HOME
export QT_QPA_PLATFORM=offscreen
cd "$work/empty"

[[ $("$prefix/bin/vmq35000" --version) == "vmq35000 "* ]] || fail "--version does not answer"
"$prefix/bin/vmq35000" report --from 01/12/2026 --to 31/12/2026 --out mapa.html >"$work/report.log" 2>&1 ||
  { cat "$work/report.log" >&2; fail "the installed report failed"; }
grep -q 'Mapa instalado' mapa.html || fail "the report did not use the installed definitions"
grep -q 'Hospital Central' mapa.html || fail "the report did not read the installed sample database"
# The example settings file, as installed, is one the program takes.
"$prefix/bin/vmq35000" report --config "$prefix/share/doc/vmq35000/examples/vmq35000.ini" --from 01/12/2026 \
  --to 31/12/2026 --out example.csv >"$work/example.log" 2>&1 ||
  { cat "$work/example.log" >&2; fail "the installed example settings are refused"; }
# The paged outputs are a library the engine opens from its own folder,
# wherever the prefix was moved to.
"$prefix/bin/vmq35000" report --from 01/12/2026 --to 31/12/2026 --out mapa.pdf >"$work/pdf.log" 2>&1 ||
  { cat "$work/pdf.log" >&2; fail "the installed PDF report failed"; }
[[ $(head -c 5 mapa.pdf) == "%PDF-" ]] || fail "the installed PDF report wrote no PDF"

# A new variant goes to the user's data folder under a user variant's name,
# which no bundled definition takes.
expected="$HOME/.local/share/vmq35000/reports/VMQ350.u1.json"
printf '%s\n' 'open' 'type depIni 01/12/2026' 'type depFin 31/12/2026' 'input "Mapa do usuário"' \
  'click sbtReportEdit' 'state' | "$prefix/bin/vmq35000" drive >"$work/drive.out" 2>"$work/drive.err" ||
  { cat "$work/drive.err" >&2; fail "the installed driver failed"; }
[[ -f $expected ]] || fail "no variant at $expected; the user's folder holds: $(ls -R "$HOME" 2>&1)"
grep -q '"title": "Mapa do usuário"' "$expected" || fail "the variant does not hold its title"
for file in "$prefix"/share/vmq35000/reports/*.json; do
  [[ $(basename "$file") =~ ^VMQ350(\.[1-9][0-9]*)?\.json$ ]] || fail "a bundled definition outside the shipped names: $file"
done
[[ $(stat -c %a "$HOME/.local/share/vmq35000") == 700 ]] || fail "the user's data folder is not private"
[[ -z $(ls -A "$work/empty" | grep -v '^mapa\.\(html\|pdf\)$' | grep -v '^example\.csv$') ]] || fail "the run left files in the working folder"
# The desktop entry's command starts the desktop front-end and keeps it
# open: still running when stopped, rather than ending with an error.
exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/applications/example.hospital.vmq35000.desktop")"
[[ $exec_line == "vmq35000 gui" ]] || fail "the desktop entry runs '$exec_line'"
status=0
PATH="$prefix/bin:$PATH" timeout 3 $exec_line >"$work/gui.log" 2>&1 || status=$?
((status == 124)) || { cat "$work/gui.log" >&2; fail "the desktop front-end ended with status $status"; }
# Without the paged outputs' library a PDF is refused with a message naming
# it, nothing is written, and the flat outputs still work.
mv "$prefix/$private_libdir/libhost_report_pages.so" "$work/pages.so"
status=0
"$prefix/bin/vmq35000" report --from 01/12/2026 --to 31/12/2026 --out "$work/missing.pdf" >"$work/missing.log" 2>&1 ||
  status=$?
((status == 1)) || { cat "$work/missing.log" >&2; fail "a PDF without the paged outputs ended with status $status"; }
grep -q 'libhost_report_pages.so' "$work/missing.log" || { cat "$work/missing.log" >&2; fail "the message does not name the library"; }
[[ ! -e $work/missing.pdf ]] || fail "a PDF was written without the paged outputs"
"$prefix/bin/vmq35000" report --from 01/12/2026 --to 31/12/2026 --out "$work/flat.csv" >"$work/flat.log" 2>&1 ||
  { cat "$work/flat.log" >&2; fail "a CSV needs the paged outputs"; }
mv "$work/pages.so" "$prefix/$private_libdir/libhost_report_pages.so"
echo "install_tree: ok"
