#!/usr/bin/env bash
# Started where there is no display at all, Quillmere says so in one sentence and exits 1
# instead of aborting inside Qt.
set -euo pipefail

binary=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"

status=0
env -i PATH="$PATH" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" \
    "$binary" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?

fail() {
    echo "FAIL: $*"
    echo "--- stdout"; cat "$scratch/stdout"
    echo "--- stderr"; cat "$scratch/stderr"
    exit 1
}

[ "$status" -eq 1 ] || fail "exit status $status, expected 1"
[ "$(wc -l <"$scratch/stderr")" -eq 1 ] || fail "expected exactly one line on standard error"
grep -q '^Quillmere needs a graphical session' "$scratch/stderr" || fail "no sentence about the graphical session"
[ ! -s "$scratch/stdout" ] || fail "unexpected standard output"
[ -z "$(ls -A "$scratch/home")" ] || fail "wrote into HOME"



echo "passed"
