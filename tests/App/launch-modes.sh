#!/usr/bin/env bash
# The launch picks one developer mode, by the mere presence of its variable, in a fixed
# order: the flow self-test before the demo, the demo before the snapshots. An empty
# snapshot folder means the current folder. No mode writes outside its folder, with the
# desktop's own settings backend as a user's session has it.
#   launch-modes.sh QUILLMERE_BINARY
set -euo pipefail

binary=$1
scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Runs the program in a clean environment of its own; extra NAME=value words go first.
run() {
    local home=$scratch/home
    mkdir -p "$home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    env -i PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
        "$@" "$binary"
}

# Fails when the mode named $1 left a file under HOME or the runtime folder.
untouched() {
    local written
    written=$(find "$scratch/home" "$scratch/runtime" -type f 2>/dev/null)
    [ -z "$written" ] || fail "$1 wrote outside its folder: $written"
}

# Waits up to $1 seconds for a test to pass.
within() {
    local limit=$(( $1 * 10 )) i
    shift
    for (( i = 0; i < limit; i++ )); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# 1. Self-test and demo both asked for: only the self-test runs (and ends the process).
mkdir -p "$scratch/flow" "$scratch/demo"
status=0
run QUILLMERE_FLOWTEST="$scratch/flow" QUILLMERE_DEMO_DIR="$scratch/demo" >/dev/null 2>&1 || status=$?
[ -f "$scratch/flow/flow.txt" ] || fail "the self-test wrote no report"
[ "$status" -eq 0 ] || fail "the self-test ended with $status"
[ -z "$(ls -A "$scratch/demo")" ] || fail "the demo ran beside the self-test"
untouched "the self-test"

# 2. Demo and snapshots both asked for: the demo's turn; no snapshot is taken.
mkdir -p "$scratch/shots"
(cd "$scratch" && run QUILLMERE_DEMO_DIR="$scratch/demo" QUILLMERE_SNAPSHOT_DIR="$scratch/shots" >/dev/null 2>&1) &
pids+=($!)
sleep 3
[ -z "$(ls -A "$scratch/shots")" ] || fail "snapshots were taken in demo mode"
kill "${pids[-1]}" 2>/dev/null || true
untouched "the demo"

# 3. An empty snapshot folder: the shots go into the current folder, by name.
mkdir -p "$scratch/here"
(cd "$scratch/here" && run QUILLMERE_SNAPSHOT_DIR= >/dev/null 2>&1) &
pids+=($!)
within 60 test -f "$scratch/here/popover-light.png" || fail "no popover-light.png in the current folder"
kill "${pids[-1]}" 2>/dev/null || true
untouched "the snapshot mode"
echo "launch modes: ok"
