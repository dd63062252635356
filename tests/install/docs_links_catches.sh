#!/usr/bin/env bash
# The link check on a small tree of its own: each broken link is told by
# its line, and links that resolve (a file, a picture, a heading with
# accents or a repeated one, an address on the web, a fence's text) are not.
#
#   docs_links_catches.sh CHECKER
set -euo pipefail
checker="$1"
fail() { echo "docs_links_catches: $*" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-docs-links.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docs"
: >"$work/docs/picture.png"
cat >"$work/docs/other.md" <<'DOC'
# Outro

## As saídas: imprimir, visualizar

## Notas

## Notas
DOC
cat >"$work/README.md" <<'DOC'
# Map

[good file](docs/other.md)
![good picture](docs/picture.png)
[good heading](docs/other.md#as-saídas-imprimir-visualizar)
[repeated heading](docs/other.md#notas-1)
[own heading](#map)
[web](https://example.org/missing)
```
[inside a fence](nowhere.md)
```
`[inline code](nowhere.md)`
[missing file](docs/missing.md)
![missing picture](docs/missing.png)
[missing heading](docs/other.md#nao-ha)
<img src="docs/gone.png" alt="missing html picture">
[missing own heading](#nowhere)
DOC
if bash "$checker" "$work" 2>"$work/out"; then fail "a tree with broken links passed"; fi
expected="README.md:13: docs/missing.md
README.md:14: docs/missing.png
README.md:15: docs/other.md#nao-ha (no such heading)
README.md:16: docs/gone.png
README.md:17: #nowhere (no such heading)"
[[ $(cat "$work/out") == "$expected" ]] || fail "told:
$(cat "$work/out")
expected:
$expected"
