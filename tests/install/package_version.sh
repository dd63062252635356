#!/usr/bin/env bash
# The package version cmake/PackageVersion.cmake works out, on scratch
# repositories of its own: each commit of a main line sorts after the one
# before it (merges included), a new project version sorts after every build
# of the old one, a tag counts from itself, local changes are told, and a
# tree with no checkout takes the given version or a clear fallback.
#
#   package_version.sh SOURCE_DIR
set -euo pipefail
source_dir="$(realpath "$1")"
fail() { echo "package_version: $*" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-package-version.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@t

# version_of DIR VERSION [GIVEN] -> "PACKAGE_VERSION ORIGIN DIRTY"
version_of() {
  cmake -DSOURCE_DIR="$1" -DOUT="$work/header.h" -DVERSION="$2" -DGIVEN="${3:-}" \
    -P "$source_dir/cmake/WriteVersion.cmake" >/dev/null
  local package origin dirty
  package="$(sed -n 's/^#define VMQ_PACKAGE_VERSION "\(.*\)"$/\1/p' "$work/header.h")"
  origin="$(sed -n 's/^#define VMQ_VERSION_ORIGIN "\(.*\)"$/\1/p' "$work/header.h")"
  dirty="$(sed -n 's/^#define VMQ_GIT_DIRTY \(.*\)$/\1/p' "$work/header.h")"
  echo "$package $origin $dirty"
}
later() { dpkg --compare-versions "$2" gt "$1" || fail "$2 does not sort after $1"; }

repo="$work/repo"
git init -q -b main "$repo"
# Each commit a file of its own, so branches merge without conflicts.
commit() { echo "$1" >"$repo/${1// /-}"; git -C "$repo" add -A; git -C "$repo" commit -q -m "$1"; }
printf 'project(VMQ35000 VERSION 1.1 LANGUAGES C CXX)\n' >"$repo/CMakeLists.txt"
commit "the version line"
read -r first origin dirty < <(version_of "$repo" 1.1)
[[ $first =~ ^1\.1\+0\.g[0-9a-f]{12}$ && $origin == git && $dirty == 0 ]] ||
  fail "the commit that sets the version: $first $origin $dirty"
later 1.0 "$first"

commit "a change"
read -r second _ _ < <(version_of "$repo" 1.1)
[[ $second == 1.1+1.g* ]] || fail "one commit later: $second"
later "$first" "$second"

# A branch merged into the main line: the merge sorts after both.
git -C "$repo" checkout -q -b feature
commit "on the branch"
commit "on the branch again"
git -C "$repo" checkout -q main
commit "on main meanwhile"
read -r before_merge _ _ < <(version_of "$repo" 1.1)
git -C "$repo" merge -q --no-edit feature
read -r merged _ _ < <(version_of "$repo" 1.1)
later "$before_merge" "$merged"

echo "uncommitted" >>"$repo/a-change"
read -r _ _ dirty < <(version_of "$repo" 1.1)
[[ $dirty == 1 ]] || fail "local changes are not told"
git -C "$repo" checkout -q -- a-change

# A new version line starts counting again, above every build before it.
printf 'project(VMQ35000 VERSION 1.2 LANGUAGES C CXX)\n' >"$repo/CMakeLists.txt"
commit "version 1.2"
read -r bumped _ _ < <(version_of "$repo" 1.2)
[[ $bumped == 1.2+0.g* ]] || fail "the new version: $bumped"
later "$merged" "$bumped"

# A tag of the version counts from the tag.
commit "before the tag"
git -C "$repo" tag v1.2
commit "after the tag"
read -r tagged _ _ < <(version_of "$repo" 1.2)
[[ $tagged == 1.2+1.g* ]] || fail "one commit after the tag v1.2: $tagged"

# No checkout (an unpacked tarball, even inside another checkout): the
# given version, else the fallback, which sorts below every counted build.
mkdir "$repo/unpacked"
cp "$repo/CMakeLists.txt" "$repo/unpacked/"
read -r given origin _ < <(version_of "$repo/unpacked" 1.2 1.2+7)
[[ $given == 1.2+7 && $origin == given ]] || fail "the given version: $given $origin"
read -r fallback origin _ < <(version_of "$repo/unpacked" 1.2)
[[ $fallback == 1.2~nogit && $origin == none ]] || fail "the fallback: $fallback $origin"
later "$fallback" "$bumped"
later 1.1+99 "$fallback"
echo "package_version: ok"
