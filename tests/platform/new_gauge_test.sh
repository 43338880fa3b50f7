#!/usr/bin/env bash
# new_gauge_test.sh SOURCE_DIR - tools/new-gauge in a scratch tree holding the tools and the
# modules' and fixtures' CMake files: the folder it writes, the name and the image base it puts
# in, and what it refuses. Exit 0 when all holds.
set -euo pipefail
src=$1
tree=$(mktemp -d "${TMPDIR:-/tmp}/new-gauge.XXXXXX")
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tests/fixtures"
cp -r "$src/tools" "$tree/"
for f in "$src"/*/CMakeLists.txt; do mkdir -p "$tree/$(basename "$(dirname "$f")")" && cp "$f" "$tree/$(basename "$(dirname "$f")")/"; done
cp "$src/tests/fixtures/CMakeLists.txt" "$tree/tests/fixtures/"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The highest base the tree asks for, and the first 1 MB step above it.
highest=$(grep -ohi '0x[0-9a-f]\{8\}' "$src"/*/CMakeLists.txt "$src"/tests/fixtures/CMakeLists.txt |
          while read -r hex; do printf '%d\n' "$hex"; done | sort -n | tail -1)
expected=$(printf '0x%08X' $(((highest / 0x100000 + 1) * 0x100000)))

"$tree/tools/new-gauge" Scratchdial needle >/dev/null || fail "new-gauge Scratchdial needle exited $?"
[ -f "$tree/scratchdial/gauge.def" ] && [ -f "$tree/scratchdial/dial.h" ] && [ -f "$tree/scratchdial/artwork/artwork.cpp" ] ||
    fail "scratchdial/ lacks the needle template's files: $(ls "$tree/scratchdial" 2>&1)"
grep -qx 'set(name Scratchdial)' "$tree/scratchdial/CMakeLists.txt" || fail "the name is not set in scratchdial/CMakeLists.txt"
grep -q "^ *BASE $expected " "$tree/scratchdial/CMakeLists.txt" || fail "scratchdial's base is not $expected: $(grep 'BASE' "$tree/scratchdial/CMakeLists.txt")"
[ "$(grep -rl '@NAME@\|@BASE@' "$tree/scratchdial" | wc -l)" = 0 ] || fail "placeholders left in scratchdial/"
# Each fact once, in CMakeLists.txt: the name, the variable, the version, the default width.
for fact in scratchdial 152 '0\.1\.0' 'DEFAULT_SIZE [0-9]'; do
    [ "$(grep -rliE "$fact" "$tree/scratchdial")" = "$tree/scratchdial/CMakeLists.txt" ] &&
        [ "$(grep -ciE "$fact" "$tree/scratchdial/CMakeLists.txt")" = 1 ] ||
        fail "$fact is written other than once in scratchdial/CMakeLists.txt: $(grep -rniE "$fact" "$tree/scratchdial")"
done

# A second gauge takes the next step above the first.
"$tree/tools/new-gauge" Scratchlamps lamps >/dev/null || fail "new-gauge Scratchlamps lamps exited $?"
next=$(printf '0x%08X' $((expected + 0x100000)))
grep -q "^ *BASE $next " "$tree/scratchlamps/CMakeLists.txt" || fail "scratchlamps's base is not $next"
[ -f "$tree/scratchlamps/lamps.h" ] || fail "scratchlamps/ lacks the lamps template's lamps.h"
# The default width, a bare number, is in CMakeLists.txt alone (a resource number that happens to
# be the same is no width); the code takes it from gauge_facts.h.
for gauge in scratchdial scratchlamps; do
    width=$(sed -n 's/^ *DEFAULT_SIZE \([0-9]*\).*/\1/p' "$tree/$gauge/CMakeLists.txt")
    again=$(grep -rnw "$width" "$tree/$gauge" --exclude=CMakeLists.txt | grep -v "_BITMAP $width\$" || true)
    [ -n "$width" ] && [ -z "$again" ] || fail "$gauge's default width ${width:-?} is written again: $again"
done

# Refusals: exit status and a message naming the problem; nothing written.
while IFS='|' read -r status message args; do
    before=$(ls "$tree")
    set +e
    err=$("$tree/tools/new-gauge" $args 2>&1 >/dev/null)
    got=$?
    set -e
    [ "$got" = "$status" ] || fail "new-gauge $args exited $got, not $status"
    [[ $err == *"$message"* ]] || fail "new-gauge $args said \"$err\", not \"$message\""
    [ "$(ls "$tree")" = "$before" ] || fail "new-gauge $args wrote something"
done <<'CASES'
2|usage: tools/new-gauge NAME needle|Scratchdial
2|dial: no such kind; needle or lamps|Dial dial
2|9lives: a name is a letter, then letters and digits|9lives needle
2|a-b: a name is a letter, then letters and digits|a-b lamps
1|scratchdial/ exists already|Scratchdial lamps
1|scratchdial/ exists already|SCRATCHDIAL needle
1|a module named Verrack exists already|Verrack needle
CASES
[ $failures = 0 ] && echo "new-gauge: all cases hold"
exit $((failures > 0))
