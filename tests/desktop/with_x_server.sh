#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own, of the given size.
#
#   with_x_server.sh WIDTHxHEIGHT COMMAND [ARGUMENTS...]
#
# The X server picks a free display itself and writes its number once it
# accepts clients (`-displayfd`): `xvfb-run -a` guesses a free number from
# lock files, and two tests starting at the same moment can guess the same
# one. Extra server arguments may come in VMQ_XVFB_ARGS (`-dpi 96`).
set -euo pipefail

size="${1:?usage: $0 WIDTHxHEIGHT COMMAND...}"
shift
command -v Xvfb >/dev/null || { echo "with_x_server: Xvfb is not installed (tools/setup.sh)" >&2; exit 1; }

state="$(mktemp -d)"
# shellcheck disable=SC2086
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp ${VMQ_XVFB_ARGS:-} 3>"$state/display" 2>"$state/log" &
xvfb=$!
stop() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$state"
}
trap stop EXIT
# A guard of 30 s against a server that never comes up.
for _ in $(seq 300); do
  [[ -s $state/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[[ -s $state/display ]] || { echo "with_x_server: Xvfb did not start: $(cat "$state/log")" >&2; exit 1; }
DISPLAY=":$(head -n1 "$state/display")"
export DISPLAY
"$@"
