#!/usr/bin/env bash
# The package's maintainer scripts, run as dpkg runs them against a root of
# their own (DPKG_ROOT): every action dpkg may pass succeeds, a purge takes
# the units' enabled instances and their dynamic user's state away and
# leaves the site's settings, audit records and other programs' units, and
# no script calls systemctl for a root that is not the running system's.
#
#   maintainer_scripts.sh SOURCE_DIR
set -euo pipefail
scripts="$1/packaging/maintainer"
fail() { echo "maintainer_scripts: $*" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-maintainer.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT

# A systemctl that only says it was called.
mkdir "$work/bin"
printf '#!/bin/sh\necho "$*" >>"%s/systemctl.log"\n' "$work" >"$work/bin/systemctl"
chmod 755 "$work/bin/systemctl"
export PATH="$work/bin:$PATH"

root="$work/root"
make_root() {
  rm -rf "$root"
  mkdir -p "$root/etc/systemd/system/timers.target.wants" "$root/etc/systemd/system/multi-user.target.wants" "$root/var/lib/private/vmq35000/out" \
           "$root/var/cache/private/vmq35000" "$root/etc/vmq35000/jobs" "$root/var/log/vmq35000"
  ln -s private/vmq35000 "$root/var/lib/vmq35000"
  ln -s private/vmq35000 "$root/var/cache/vmq35000"
  ln -s /lib/systemd/system/vmq35000-report@.timer "$root/etc/systemd/system/timers.target.wants/vmq35000-report@etiquetas.timer"
  ln -s /lib/systemd/system/vmq35000-web.service "$root/etc/systemd/system/multi-user.target.wants/vmq35000-web.service"
  ln -s /lib/systemd/system/other.service "$root/etc/systemd/system/multi-user.target.wants/other.service"
  ln -s /lib/systemd/system/other.timer "$root/etc/systemd/system/timers.target.wants/other.timer"
  echo "[job]" >"$root/etc/vmq35000/jobs/etiquetas.ini"
  echo "{}" >"$root/var/log/vmq35000/outputs.jsonl"
  echo "%PDF" >"$root/var/lib/private/vmq35000/out/VMQ350.pdf"
}

for script in postinst prerm postrm; do
  [[ -x $scripts/$script ]] || fail "$script is not executable"
  sh -n "$scripts/$script" || fail "$script is no valid sh"
  grep -q '^set -e$' "$scripts/$script" || fail "$script does not stop at the first failure"
done

cases=(
  "postinst configure 1.0"
  "postinst abort-upgrade 1.1"
  "prerm remove"
  "prerm upgrade 1.2"
  "postrm remove"
  "postrm upgrade 1.2"
  "postrm abort-install"
  "postrm disappear"
  "postrm purge"
)
for action in "${cases[@]}"; do
  make_root
  read -r script arguments <<<"$action"
  # shellcheck disable=SC2086 # the arguments are words
  DPKG_ROOT="$root" sh "$scripts/$script" $arguments || fail "'$script $arguments' failed"
  [[ ! -e $work/systemctl.log ]] || fail "'$script $arguments' called systemctl for another root: $(cat "$work/systemctl.log")"
  if [[ $action == "postrm purge" ]]; then
    for gone in var/lib/private/vmq35000 var/lib/vmq35000 var/cache/private/vmq35000 var/cache/vmq35000 \
                etc/systemd/system/timers.target.wants/vmq35000-report@etiquetas.timer \
                etc/systemd/system/multi-user.target.wants/vmq35000-web.service; do
      [[ ! -e $root/$gone && ! -L $root/$gone ]] || fail "purge left $gone"
    done
  else
    [[ -e $root/var/lib/private/vmq35000/out/VMQ350.pdf ]] || fail "'$script $arguments' removed the units' state"
  fi
  for kept in etc/vmq35000/jobs/etiquetas.ini var/log/vmq35000/outputs.jsonl \
              etc/systemd/system/timers.target.wants/other.timer \
              etc/systemd/system/multi-user.target.wants/other.service; do
    [[ -e $root/$kept || -L $root/$kept ]] || fail "'$script $arguments' removed $kept"
  done
done
echo "maintainer_scripts: ok"
