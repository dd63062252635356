#!/usr/bin/env bash
# The bash completion as a shell at the prompt uses it: the subcommands
# first, then every option the chosen subcommand's --help lists, and the
# values of an option by its kind.
#
#   completion.sh VMQ35000 COMPLETION_FILE
set -euo pipefail
program="$1"
completion_file="$2"
fail() { echo "completion: $*" >&2; exit 1; }

[[ -r /usr/share/bash-completion/bash_completion ]] || { echo "bash-completion is not installed"; exit 77; }
# shellcheck disable=SC1091
source /usr/share/bash-completion/bash_completion
# shellcheck disable=SC1090
source "$completion_file"

work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-completion-test.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
mkdir "$work/folder"
: >"$work/file.ini"
cd "$work"

# Completes the command line given as words (the last one the word being
# typed) and prints the candidates sorted, one a line.
complete_words() {
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _vmq35000 "$program" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {
  local what="$1" expected="$2" got="$3"
  [[ $got == "$expected" ]] || fail "$what: expected [$(tr '\n' ' ' <<<"$expected")], got [$(tr '\n' ' ' <<<"$got")]"
}

expect "subcommands" "$(printf '%s\n' drive gui report serve)" "$(complete_words "")"
expect "a subcommand's start" "report" "$(complete_words "rep")"
for subcommand in drive report gui serve; do
  listed="$( ("$program" "$subcommand" --help || true) | sed -n 's/^  \(--[a-z][a-z0-9-]*\).*/\1/p' | sort -u)"
  [[ -n $listed ]] || fail "$subcommand --help lists no options"
  expect "options of $subcommand" "$(printf '%s\n' $listed --help --version | sort -u)" \
    "$(complete_words "$subcommand" "--")"
done
expect "--engine values" "$(printf '%s\n' firebird odbc postgresql sqlite)" "$(complete_words report --engine "")"
expect "--bound-to-branch values" "$(printf '%s\n' 0 1)" "$(complete_words gui --bound-to-branch "")"
expect "--config takes files" "file.ini" "$(complete_words report --config "fi")"
expect "--reports takes folders" "folder" "$(complete_words drive --reports "")"
echo "completion: ok"
