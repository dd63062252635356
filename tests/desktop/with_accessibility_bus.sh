#!/usr/bin/env bash
# Runs a command on a virtual X screen with a session bus and the
# accessibility bus a screen reader uses, the program's bridge to it
# switched on as a screen reader's presence would: what the program tells
# a screen reader reaches that bus, where an AT-SPI client can read it.
#
#   with_accessibility_bus.sh COMMAND [ARGUMENTS...]
set -euo pipefail

launcher=/usr/libexec/at-spi-bus-launcher
for tool in dbus-run-session dbus-send "$launcher"; do
  command -v "$tool" >/dev/null || { echo "with_accessibility_bus: $tool is not installed (tools/setup.sh)" >&2; exit 1; }
done

# The buses' and the screen reader's user settings stay the test's own.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

# The buses read their own packages' service files and settings schemas,
# whatever folders the suite gives the program under test.
test_config_dirs="${XDG_CONFIG_DIRS:-}" test_data_dirs="${XDG_DATA_DIRS:-}"
x_server="$(dirname "${BASH_SOURCE[0]}")/with_x_server.sh"
export test_config_dirs test_data_dirs x_server
XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/share dbus-run-session -- bash -c '
  "$0" --launch-immediately &
  bus=$!
  trap "kill $bus 2>/dev/null; wait $bus 2>/dev/null || true" EXIT
  # Ready once the accessibility bus has its name (a guard of 30 s).
  owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
  }
  for _ in $(seq 300); do owned && break; sleep 0.1; done
  owned || { echo "with_accessibility_bus: the accessibility bus did not start" >&2; exit 1; }
  XDG_CONFIG_DIRS="$test_config_dirs" XDG_DATA_DIRS="$test_data_dirs" \
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 bash "$x_server" 1280x800 "$@"
' "$launcher" "$@"
