#!/usr/bin/env bash
# Started where there is no display it can use, Quillmere says so in one sentence and exits 1
# instead of aborting inside Qt: no display at all; a Wayland socket where no compositor
# answers; a platform whose plugin is not installed (as Wayland's is not without
# qt6-wayland).
set -euo pipefail

binary=$1
scratch=$(mktemp -d)
silent=
trap '[ -z "$silent" ] || kill "$silent" 2>/dev/null; rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL ($case): $*"
    echo "--- stdout"; cat "$scratch/stdout"
    echo "--- stderr"; cat "$scratch/stderr"
    exit 1
}

# launch CASE SENTENCE [VARIABLE=VALUE...]: runs Quillmere in a fresh home with only those
# variables set, and checks what it says.
launch() {
    case=$1
    local sentence=$2
    shift 2
    rm -rf "$scratch/home" "$scratch/runtime"
    mkdir -p "$scratch/home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    local status=0
    env -i PATH="$PATH" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" "$@" \
        "$binary" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
    [ "$(wc -l <"$scratch/stderr")" -eq 1 ] || fail "expected exactly one line on standard error"
    grep -q "^$sentence" "$scratch/stderr" || fail "no sentence starting \"$sentence\""
    [ ! -s "$scratch/stdout" ] || fail "unexpected standard output"
    [ -z "$(ls -A "$scratch/home")" ] || fail "wrote into HOME"
}

launch "no display" "Quillmere needs a graphical session"

# A socket that accepts and hangs up: something listens, but no compositor.
python3 - "$scratch/wayland-9" <<'PY' &
import socket, sys
server = socket.socket(socket.AF_UNIX)
server.bind(sys.argv[1])
server.listen(8)
while True:
    connection, _ = server.accept()
    connection.close()
PY
silent=$!
for _ in $(seq 300); do [ -S "$scratch/wayland-9" ] && break; sleep 0.1; done
launch "silent Wayland socket" "Quillmere needs a graphical session" WAYLAND_DISPLAY="$scratch/wayland-9"
launch "no such platform plugin" "Quillmere could not open a window" QT_QPA_PLATFORM=nosuchplatform

echo "passed"
