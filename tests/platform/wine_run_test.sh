#!/usr/bin/env bash
# wine_run_test.sh WINE_RUN PREFIX - the build's Wine runner as its callers use it: a prefix
# named relative to the working directory, the program's output and exit code passed through.
set -u
wine_run=$1
prefix=$(realpath "$2")
fail() { echo "wine-run test: $*" >&2; exit 1; }

cd "$(dirname "$prefix")"
relative=$(basename "$prefix")
# ARGS -> expected stdout, expected exit code
while IFS='|' read -r args want_out want_code; do
    # shellcheck disable=SC2086  # ARGS are words
    out=$("$wine_run" "$relative" cmd /c $args)
    code=$?
    out=${out//$'\r'/}
    [ "$out" = "$want_out" ] || fail "cmd /c $args printed '$out', not '$want_out'"
    [ "$code" -eq "$want_code" ] || fail "cmd /c $args exited $code, not $want_code"
done <<'CASES'
echo through a relative prefix|through a relative prefix|0
exit 3||3
CASES
echo "wine-run test: passed"
