#!/usr/bin/env bash
# dist/panelsim as a Linux user runs it: Unix paths, output on stdout, exit codes passed through.
# LAUNCHER MODULE PREFIX
set -u
launcher=$1 module=$2
export PANELSIM_WINEPREFIX=$3
fail() { echo "launcher test: $*" >&2; exit 1; }

out=$("$launcher" info "$module" 2>&1) || fail "info exited $?: $out"
grep -q 'Brisvel Manifold Pressure Gauge' <<<"$out" || fail "info did not name the gauge: $out"

"$launcher" show "$module" --set 152=abc -o /dev/null 2>/dev/null
[ $? -eq 2 ] || fail "a malformed --set should exit 2"
"$launcher" show /no/such/Missing.gau -o /dev/null 2>/dev/null
[ $? -eq 1 ] || fail "a missing module should exit 1"
echo "launcher test: passed"
