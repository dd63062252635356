#!/usr/bin/env bash
# Makes the Debian package twice from one build and requires the same
# bytes: between the two, every file that goes into it gets a new time
# (the generated ones are made again) and the staging folder is gone, so
# neither file times nor the order files are met in can reach the
# package; no file in it holds the source or build folder's path.
#
#   reproducible_package.sh BUILD_DIR
set -euo pipefail
build="$(realpath "${1:-build}")"
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fail() { echo "reproducible_package: $*" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-reproducible.XXXXXX")"
trap '[[ -n ${VMQ_KEEP:-} ]] || rm -rf -- "$work"' EXIT

package() {
  rm -f "$build"/vmq35000_*.deb
  rm -rf "$build/_CPack_Packages"
  cmake --build "$build" --target package >"$work/package.log" 2>&1 || { cat "$work/package.log" >&2; fail "cpack failed"; }
  local debs=("$build"/vmq35000_*.deb)
  ((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one package, found: ${debs[*]}"
  cp "${debs[0]}" "$work/$1.deb"
}

package first
sleep 1
touch "$source_dir"/packaging/* "$source_dir/README.md"
find "$build/bin" "$build/packaging" -type f -exec touch {} +
package second
cmp "$work/first.deb" "$work/second.deb" ||
  fail "two packages of one build differ: $(diffoscope --version >/dev/null 2>&1 && echo 'see diffoscope' || echo 'compare dpkg-deb -c of both')"

dpkg-deb -x "$work/first.deb" "$work/tree"
# The checkout's and the build's paths, were they compiled in.
for path in "$source_dir" "$build"; do
  if grep -rlF -- "$path" "$work/tree" >"$work/paths"; then
    fail "the package holds $path in: $(tr '\n' ' ' <"$work/paths")"
  fi
done
echo "reproducible_package: ok ($(sha256sum "$work/first.deb" | cut -c1-16))"
