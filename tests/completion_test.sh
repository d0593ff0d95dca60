#!/usr/bin/env bash
# The bash completion offers the option letters after a dash and, for the
# file arguments, .hex files (either case) and directories, nothing else.
#   completion_test.sh path/to/bash_completion
# Exits 77 (skipped) where bash-completion, which the script builds on, is
# not installed.
set -uo pipefail
completion=$1
framework=/usr/share/bash-completion/bash_completion
if [ ! -f "$framework" ]; then
    echo "bash-completion is not installed ($framework): skipped"
    exit 77
fi
# shellcheck source=/dev/null
source "$framework"
# shellcheck source=/dev/null
source "$completion"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
# "-x" is there so that an option list which glob-expands -? would show it.
touch first.hex second.HEX notes.txt hexdump ./-x
mkdir images

failures=0
# expect "candidates, sorted" words... : completes the last word of the line.
expect() {
    local expected=$1
    shift
    COMP_WORDS=(orvane "$@")
    COMP_CWORD=$#
    COMP_LINE="orvane $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _orvane
    local actual
    actual=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' ')
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: orvane $* -> '$actual', expected '$expected'"
        failures=$((failures + 1))
    fi
}

expect "first.hex images second.HEX" ""
expect "first.hex" f
expect "" n
expect "" hexd
expect "images" i
expect "first.hex images second.HEX" first.hex ""
expect "-? -h -v" -
expect "-h" -h
expect "-?" "-?"
expect "" -z

[ "$(complete -p orvane)" = "complete -F _orvane orvane" ] || { echo "FAIL: not registered for orvane"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "completion: all cases passed"
exit "$((failures > 0))"
