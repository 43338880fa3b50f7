#!/usr/bin/env bash
# dist/panelsim as a Linux user runs it: Unix paths, output on stdout, exit codes passed through,
# reached through a symlink, with stdout full or closed, and stopped by Ctrl-C.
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
echo "launcher test: passed"
