#!/usr/bin/env bash
# Every link and image of the project's Markdown documents leads somewhere:
# the file it names exists in the tree, and a #fragment names a heading of
# that document, spelt as document viewers make heading anchors (lower
# case, punctuation dropped, blanks as hyphens, a repeated heading -1, -2).
# Addresses on the web are not fetched. Each broken link is told as
# FILE:LINE: TARGET, and the run fails when there is any.
#
#   docs_links.sh SOURCE_DIR
set -euo pipefail
export LC_ALL=C.UTF-8
source_dir="$(realpath "$1")"

# Outside fenced blocks only: what a fence holds is shown, not followed.
unfenced() { awk '/^[ ]*```/ { fence = !fence; print ""; next } { print fence ? "" : $0 }' "$1"; }

anchors() {
  declare -A seen=()
  unfenced "$1" | sed -n 's/^#\{1,6\} \(.*\)$/\1/p' | while IFS= read -r heading; do
    local slug
    slug="$(sed 's/[^[:alnum:] _-]//g; s/ /-/g' <<<"${heading,,}")"
    local n=${seen[$slug]:-0}
    seen[$slug]=$((n + 1))
    if ((n == 0)); then echo "$slug"; else echo "$slug-$n"; fi
  done
}

mapfile -t documents < <(find "$source_dir" \( -name '.git' -o -name 'build*' -o -name 'node_modules' \) -prune -o \
  -name '*.md' -type f -print | sort)
((${#documents[@]} > 0)) || { echo "docs_links: no document under $source_dir" >&2; exit 1; }

broken=0
for document in "${documents[@]}"; do
  dir="$(dirname "$document")"
  while IFS=: read -r line target; do
    target="${target%% \"*}"
    case $target in http://* | https://* | mailto:*) continue ;; esac
    path="${target%%#*}"
    fragment=""
    [[ $target == *"#"* ]] && fragment="${target#*#}"
    resolved="$document"
    [[ -n $path ]] && resolved="$dir/$path"
    if [[ ! -e $resolved ]]; then
      echo "${document#"$source_dir"/}:$line: $target" >&2
      broken=1
    elif [[ -n $fragment && $resolved == *.md ]] && ! anchors "$resolved" | grep -xF -- "$fragment" >/dev/null; then
      echo "${document#"$source_dir"/}:$line: $target (no such heading)" >&2
      broken=1
    fi
  done < <(unfenced "$document" | sed 's/`[^`]*`//g' |
    grep -no -e '\]([^)]*)' -e '<img [^>]*src="[^"]*"' |
    sed -e 's/^\([0-9]*\):\](\(.*\))$/\1:\2/' -e 's/^\([0-9]*\):<img .*src="\([^"]*\)"$/\1:\2/')
done
exit "$broken"
