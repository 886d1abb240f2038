#!/usr/bin/env bash
# Runs the built-in flow self-test the way a developer would, with no network at all
# where the system allows it, and checks that it passed and left the user's folders alone.
set -euo pipefail

binary=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

home=$scratch/home
mkdir -p "$home" "$scratch/runtime" "$scratch/report"
chmod 700 "$scratch/runtime"

isolate=()
if unshare -n true 2>/dev/null; then
    isolate=(unshare -n)
elif unshare -rn true 2>/dev/null; then
    isolate=(unshare -rn)
else
    echo "note: no network namespace available; running with the network present"
fi

status=0
env -i PATH="$PATH" HOME="$home" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
    XDG_RUNTIME_DIR="$scratch/runtime" QT_QPA_PLATFORM=offscreen \
    QUILLMERE_FLOWTEST="$scratch/report/nested" \
    "${isolate[@]}" "$binary" >"$scratch/stdout" 2>"$scratch/stderr" || status=$?

report=$scratch/report/nested/flow.txt
fail() {
    echo "FAIL: $*"
    echo "--- stdout"; cat "$scratch/stdout"
    echo "--- stderr"; cat "$scratch/stderr"
    exit 1
}

[ "$status" -eq 0 ] || fail "exit status $status"
[ -f "$report" ] || fail "no flow.txt"
passed=$(grep -c '^✓ ' "$report" || true)
[ "$passed" -eq 32 ] || fail "$passed checks passed, expected 32"
! grep -q '^✗ ' "$report" || fail "a check failed"
[ "$(tail -n 1 "$report")" = "32 passed, 0 failed" ] || fail "summary line"
cmp -s <(cat "$report"; echo) "$scratch/stdout" || fail "standard output is not flow.txt and a line feed"

# XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_STATE_HOME all lie under HOME.
# (The runtime folder is the session's scratch space: the desktop's settings reader keeps
# its marker there.)
written=$(find "$home" -mindepth 1 | head -n 20)
[ -z "$written" ] || fail "written under HOME or the XDG folders: $written"
if grep -rqs 'kept-out-of-store' "$scratch"; then
    fail "the self-test's password reached a file"
fi
echo "flow self-test: 32 passed, 0 failed; nothing written under HOME or XDG folders"
