#!/usr/bin/env bash
# Runs COMMAND where the machine's and the user's own settings would change
# every result of a program that read them: a site-wide settings file and
# desktop settings in /etc/xdg/vmq35000, a site-wide report variant in
# /usr/local/share/vmq35000/reports, and the same in the user's folders of
# $HOME. They exist only in a private mount namespace of COMMAND, so
# nothing else on the machine sees them. Needs root (status 77 otherwise).
#
#   with_machine_settings.sh SOURCE_DIR COMMAND [ARG...]
set -euo pipefail

if [[ ${1:-} != --inside ]]; then
  if [[ $(id -u) -ne 0 ]] || ! unshare --mount --propagation private true 2>/dev/null; then
    echo "a private mount namespace needs root" >&2
    exit 77
  fi
  exec unshare --mount --propagation private bash "${BASH_SOURCE[0]}" --inside "$@"
fi
shift
source_dir="$1"
shift

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-machine-settings.XXXXXX")"
mounted=()
cleanup() {
  local point
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || true; done
  rm -rf -- "$work"
}
trap cleanup EXIT

# Every key a run would take from them points somewhere else: another
# engine on a port nothing listens on, another branch and operator, a
# report folder that does not exist, a printer.
write_settings() {
  local folder="$1"
  mkdir -p "$folder"
  cat >"$folder/vmq35000.ini" <<'INI'
[database]
engine = postgresql
host = 127.0.0.1
port = 9
database = machine_settings
user = machine_settings
connect_timeout = 1
[session]
branch = 0002
operator = MACHINE
bound_to_branch = 1
[reports]
dir = /nonexistent/vmq35000-machine-reports
printer = vmq-machine-printer
print_pdf = /nonexistent/machine.pdf
preview_dir = /nonexistent/machine-preview
INI
  cat >"$folder/vmq35000.conf" <<'CONF'
[save_as]
folder=/nonexistent/machine-folder
format=html
CONF
}

# The bundled definition with another title, standing in for it.
write_variant() {
  local folder="$1"
  mkdir -p "$folder"
  sed 's/"title": "[^"]*"/"title": "Mapa da máquina"/' "$source_dir/data/reports/VMQ350.json" >"$folder/VMQ350.json"
}

mkdir -p "$work/etc-xdg" "$work/local-share" "$work/config" "$work/data"
# The machine's folders keep what they hold besides ours.
cp -a /etc/xdg/. "$work/etc-xdg/" 2>/dev/null || true
[[ -d /usr/local/share ]] && cp -a /usr/local/share/. "$work/local-share/"
write_settings "$work/etc-xdg/vmq35000"
write_variant "$work/local-share/vmq35000/reports"
# The user's folders hold nothing else: no test may read them either.
write_settings "$work/config/vmq35000"
write_variant "$work/data/vmq35000/reports"

home="${HOME:-/root}"
mkdir -p /usr/local/share "$home/.config" "$home/.local/share"
for pair in "$work/etc-xdg:/etc/xdg" "$work/local-share:/usr/local/share" \
            "$work/config:$home/.config" "$work/data:$home/.local/share"; do
  mount --bind "${pair%%:*}" "${pair#*:}"
  mounted=("${pair#*:}" "${mounted[@]}")
done

status=0
"$@" || status=$?
exit "$status"
