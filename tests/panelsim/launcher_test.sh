#!/usr/bin/env bash
# dist/panelsim as a Linux user runs it: Unix paths, output on stdout, exit codes passed through,
# reached through a symlink, with stdout full or closed, and stopped by Ctrl-C and by the signals
# a terminal, `timeout` or a service manager sends to a whole process group.
# LAUNCHER MODULE PREFIX
set -u
launcher=$1 module=$2
export PANELSIM_WINEPREFIX=$3
fail() { echo "launcher test: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

out=$("$launcher" info "$module" 2>&1) || fail "info exited $?: $out"
grep -q 'Brisvel Manifold Pressure Gauge' <<<"$out" || fail "info did not name the gauge: $out"

"$launcher" show "$module" --set 152=abc -o /dev/null 2>/dev/null
[ $? -eq 2 ] || fail "a malformed --set should exit 2"
"$launcher" show /no/such/Missing.gau -o /dev/null 2>/dev/null
[ $? -eq 1 ] || fail "a missing module should exit 1"

# Through a symlink in another folder, as ~/bin/panelsim.
mkdir "$work/bin"
ln -s "$(readlink -f "$launcher")" "$work/bin/panelsim"
out=$("$work/bin/panelsim" info "$module" 2>&1) || fail "the symlinked launcher exited $?: $out"

# A full disk and a closed pipe on stdout end the command at once, non-zero.
err=$("$launcher" trace "$module" 2>&1 >/dev/full)
[ $? -eq 1 ] || fail "trace into /dev/full should exit 1"
grep -q 'panelsim trace: standard output' <<<"$err" || fail "trace into /dev/full said: $err"
# A million updates take many minutes: stopped by the closed pipe, the trace ends within one;
# `timeout` only keeps one that runs on from hanging the test (exit 124).
timeout 300 "$launcher" trace "$module" --updates 1000000 2>/dev/null | head -3 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || fail "trace into a closed pipe should exit 1, not $status"

# Ctrl-C: exit 130 and the message, during a long trace. It is sent once the trace's first lines
# are out (so panelsim is running and catching it), however long Wine takes to start.
"$launcher" trace "$module" --updates 1000000 >"$work/trace.txt" 2>"$work/interrupted.txt" &
pid=$!
until [ -s "$work/trace.txt" ] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || fail "Ctrl-C should exit 130, not $status"
grep -q 'panelsim trace: interrupted' "$work/interrupted.txt" || fail "Ctrl-C said: $(cat "$work/interrupted.txt")"
# Started from a script as `cmd &` (INT ignored, as a shell leaves it for background jobs) or in
# a process group of its own, the launcher is stopped every way: Ctrl-C to it, and INT, TERM or HUP
# to its whole group, which reaches Wine's processes too unless Wine runs in a group of its own.
# `stopped PID` waits for it to end, at most a minute (only so that one that serves on fails
# instead of hanging the test), and sets `status` to its exit code.
stopped() {
    local pid=$1 tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 1200 ]; do sleep 0.05; tries=$((tries + 1)); done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL -- -"$pid" "$pid" 2>/dev/null
        wait "$pid"
        for left in $(pgrep -f -- "$work/"); do kill -KILL "$left"; done  # the Wine it left serving
        status="still running after a minute"
        return
    fi
    wait "$pid"
    status=$?
}
# The viewer runs a copy of its module from the prefix's temporary folder: a name of this run's
# own tells its copies from those of viewers other tests run in the same prefix.
gauge=LauncherStop$$
cp "$module" "$work/$gauge.gau"
copies() { find "$PANELSIM_WINEPREFIX/drive_c/users" -name "$gauge.gau" 2>/dev/null | wc -l; }
for how in "INT to the launcher started with &" "INT to its group" "TERM to its group" "HUP to its group"; do
    signal=${how%% *} out=$work/view-${how// /-}.txt
    if [ "${how#*group}" != "$how" ]; then
        setsid "$launcher" view "$work/$gauge.gau" >"$out" 2>&1 &
    else
        "$launcher" view "$work/$gauge.gau" >"$out" 2>&1 &
    fi
    pid=$!
    until grep -q '^panelsim: viewing' "$out" || ! kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
    [ "$(copies)" -eq 1 ] || fail "$how: the viewer runs no copy of $gauge.gau that this test can see: $(cat "$out")"
    if [ "${how#*group}" != "$how" ]; then kill -"$signal" -- -"$pid"; else kill -"$signal" "$pid"; fi
    stopped "$pid"
    [ "$status" = 0 ] || fail "$how: the viewer should stop and exit 0, not $status: $(cat "$out")"
    grep -q "^panelsim: stopped; $gauge.gau released$" "$out" || fail "$how: no release line: $(cat "$out")"
    [ "$(copies)" -eq 0 ] || fail "$how: the module's copy is left in the temporary folder"
done

# TERM to the group of a long trace: stopped as Ctrl-C stops it, saying how far it got.
setsid "$launcher" trace "$module" --updates 1000000 >"$work/termed.txt" 2>"$work/termed-err.txt" &
pid=$!
until [ -s "$work/termed.txt" ] || ! kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
kill -TERM -- -"$pid"
stopped "$pid"
[ "$status" = 130 ] || fail "TERM to a trace's group should exit 130, not $status: $(cat "$work/termed-err.txt")"
grep -q 'panelsim trace: interrupted after' "$work/termed-err.txt" || fail "TERM to a trace's group said: $(cat "$work/termed-err.txt")"
echo "launcher test: passed"
