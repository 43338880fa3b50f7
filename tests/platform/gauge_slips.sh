#!/usr/bin/env bash
# gauge_slips.sh SOURCE_DIR CXX WINE_RUN PREFIX PANELSIM VERRACK ZERO_WIDTH UNLISTED SHARED_BASE - the slips a gauge's author makes, each caught as the gauge is
# built, with a message that names the gauge and the fix. Two gauges from tools/new-gauge (Slipa,
# a needle, and Slipb, lamps) in a scratch tree holding the kit (cmake/, framework/, tools/,
# docs/variables.txt) under a top CMakeLists.txt that adds only them: each case spoils one file
# and configures that tree (no compiler needed), or compiles one file with the cross compiler
# CXX against the facts the clean configure wrote. Then the build's check of every module
# together (preview/check_modules.cmake, run through WINE_RUN PREFIX PANELSIM) over built
# fixtures: a slip in a gauge's code fails it, a copied bitmap is a warning. Exit 0 when every
# case holds.
set -euo pipefail
src=$1 cxx=$2 wine_run=$3 prefix=$4 panelsim=$5 verrack=$6 zero_width=$7 unlisted=$8 shared_base=$9
scratch=$(mktemp -d "${TMPDIR:-/tmp}/gauge-slips.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

pristine=$scratch/pristine
mkdir -p "$pristine/docs" "$pristine/tests/fixtures"
cp -r "$src/cmake" "$src/framework" "$src/tools" "$pristine/"
cp "$src/docs/variables.txt" "$pristine/docs/"
for f in "$src"/*/CMakeLists.txt; do
    folder=$(basename "$(dirname "$f")")
    [ -e "$src/$folder/pilots.txt" ] || continue  # a module's: new-gauge reads their bases
    mkdir -p "$pristine/$folder" && cp "$f" "$pristine/$folder/"
done
cp "$src/tests/fixtures/CMakeLists.txt" "$pristine/tests/fixtures/"
"$pristine/tools/new-gauge" Slipa needle >/dev/null
"$pristine/tools/new-gauge" Slipb lamps >/dev/null
cat >"$pristine/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(GaugeSlips LANGUAGES NONE)
set(DIST_DIR ${CMAKE_BINARY_DIR}/dist)
include(cmake/gauge_module.cmake)
function(art_tool target)
endfunction()
add_subdirectory(slipa)
add_subdirectory(slipb)
EOF
base_a=$(sed -n 's/^ *BASE \(0x[0-9A-F]*\) .*/\1/p' "$pristine/slipa/CMakeLists.txt")

# configure CASE: the case's tree configured; its output in $scratch/CASE.out.
configure() {
    cmake -S "$scratch/$1" -B "$scratch/$1/build" >"$scratch/$1.out" 2>&1 || true
}
# spoil CASE FILE EDIT: a copy of the pristine tree with FILE edited by sed EDIT ("rm" removes it).
spoil() {
    cp -r "$pristine" "$scratch/$1"
    if [ "$3" = rm ]; then rm "$scratch/$1/$2"; else sed -i "$3" "$scratch/$1/$2"; fi
    grep -q . "$scratch/$1/$2" 2>/dev/null || [ "$3" = rm ] || fail "$1: the edit left $2 empty"
}

# The clean tree configures, and writes the facts the compile cases build against.
cp -r "$pristine" "$scratch/clean"
configure clean
grep -q "^-- Configuring done" "$scratch/clean.out" || fail "the clean tree does not configure: $(cat "$scratch/clean.out")"

# The release's README takes every part that lists the gauges from the registered modules: with
# Slipa and Slipb alone it names them in each (the release check's parts), and no other module
# where it tells how to install them.
# A README that writes a module's line itself (as it once did) is named by the check.
mkdir -p "$scratch/release"
cp -r "$pristine"/. "$scratch/release/"
cp -r "$src/release" "$scratch/release/"
cat >>"$scratch/release/CMakeLists.txt" <<'EOF'
add_executable(panelsim IMPORTED)
set_target_properties(panelsim PROPERTIES IMPORTED_LOCATION ${CMAKE_BINARY_DIR}/panelsim.exe)
add_custom_target(previews)
add_subdirectory(release)
EOF
readme=$scratch/release/build/release/README.txt
configure release
if [ -f "$readme" ]; then
    said=$(python3 "$src/tests/platform/release_zip_check.py" --readme "$readme" Slipa Slipb) ||
        fail "the release README lacks a registered module: $said"
    for other in Verrack Ostlin; do
        ! sed '/^Checking a panel/,$d' "$readme" | grep -q "$other" || fail "the release README names $other, not a module of this tree: $(grep -n "$other" "$readme")"
    done
    sed -i 's/^     Slipb\.gau$/     Verrack.gau/' "$readme"
    said=$(python3 "$src/tests/platform/release_zip_check.py" --readme "$readme" Slipa Slipb) &&
        fail "the release check took a README whose files to copy lack Slipb"
    [[ $said == *"Slipb is not in its files to copy (Installing, step 1)"* ]] || fail "the release check said: $said"
else
    fail "no release README configured: $(cat "$scratch/release.out")"
fi

long=Slipbwithanamelongerthanthekitallowsnamesxx
while IFS='|' read -r name file edit message; do
    spoil "$name" "$file" "$edit"
    configure "$name"
    out=$(tr '\n' ' ' <"$scratch/$name.out" | tr -s ' ')
    grep -q "Configuring incomplete, errors occurred" "$scratch/$name.out" || fail "$name: configured without an error"
    [[ $out == *"$message"* ]] || fail "$name: no \"$message\" in: $out"
done <<CASES
long name|slipb/CMakeLists.txt|s/^set(name Slipb)/set(name $long)/|$long (slipb/CMakeLists.txt): the module name "$long" is 43 characters; a gauge's name is 1 to 31 characters: shorten it
variable not in the table|slipa/CMakeLists.txt|s/^set(reading 152)/set(reading 1520)/|Slipa (slipa/CMakeLists.txt): variable 1520 (Reading) is not in docs/variables.txt, the table of the simulator variables the gauges read: correct the number, or add its line there
default width 0|slipb/CMakeLists.txt|s/DEFAULT_SIZE 66/DEFAULT_SIZE 0/|Slipb (slipb/CMakeLists.txt): DEFAULT_SIZE 0: the width a panel gives the gauge is a whole number above 0, in the panel's units
same image base|slipb/CMakeLists.txt|s/BASE 0x[0-9A-F]*/BASE $base_a/|Slipb (slipb/CMakeLists.txt): image base $base_a lies within 1 MB of Slipa's $base_a (slipa/CMakeLists.txt): two modules in one panel would not both load at their own; give Slipb a BASE of its own
no section for pilots|slipa/pilots.txt|rm|Slipa (slipa/CMakeLists.txt): no slipa/pilots.txt: the release README's section on the gauge comes from it; write one
version not numbers|slipa/CMakeLists.txt|s/VERSION 0.1.0/VERSION 0.1.x/|Slipa (slipa/CMakeLists.txt): VERSION 0.1.x: a version is 1 to 4 whole numbers joined by dots
version number too large|slipa/CMakeLists.txt|s/VERSION 0.1.0/VERSION 0.70000/|Slipa (slipa/CMakeLists.txt): VERSION 0.70000: each number is 65535 at most
panel place half written|slipa/CMakeLists.txt|s/PANEL 700 250 90/PANEL 700/|Slipa (slipa/CMakeLists.txt): PANEL takes X Y [WIDTH]
image set without states|slipb/CMakeLists.txt|s/IMAGE_SET 8192 4 lamps_/IMAGE_SET 8192 0 lamps_/|Slipb (slipb/CMakeLists.txt): IMAGE_SET's COUNT 0 is not a whole number above 0
CASES

# Slips in the code, caught by the compiler: the gauge's own file named, and the fix.
facts=$scratch/clean/build/gauges
name80=$(printf 'N%.0s' $(seq 80))
while IFS='|' read -r name folder file edit message; do
    spoil "$name" "$folder/$file" "$edit"
    set +e
    out=$("$cxx" -std=c++20 -fsyntax-only -I"$scratch/$name/framework" -I"$scratch/$name/$folder" -I"$facts/$folder" \
          "$scratch/$name/$folder/$file" 2>&1)
    status=$?
    set -e
    [ $status != 0 ] || fail "$name: compiled"
    [[ $out == *"$folder/$file"* && $out == *"$message"* ]] || fail "$name: no \"$message\" naming $folder/$file in: $out"
done <<CASES
children list without its end|slipa|gauge.cpp|s/constinit auto FaceChildren = ChildrenOf(&Needle.head);/constinit ElementBase* FaceChildren[] = {\&Needle.head};/|write a children list as ChildrenOf(&child.head, ...), which ends it with its own null entry
children list in braces|slipa|gauge.cpp|s/\.children = FaceChildren/.children = {\&Needle.head}/|write a children list as ChildrenOf(&child.head, ...), not in braces
name too long in the record|slipb|gauge.cpp|s/(GAUGE_NAME, GaugeDefaultSize)/("$name80", GaugeDefaultSize)/|a gauge's name is GaugeNameLimit (31) characters at most: shorten it
a lamp state without its image|slipb|lamps.h|s#^    RedLit = 3, .*#    RedLit = 3,\n    BlueLit = 4,#|each state is an image of the set: raise IMAGE_SET's count in CMakeLists.txt to LampStateCount
an image without its lamp state|slipb|lamps.h|/^    RedLit = 3,/d|an image of the set is no state: lower IMAGE_SET's count in CMakeLists.txt to LampStateCount
CASES

# Slips only the built module shows (a variable typed in the code, a defaultSize of 0 passed
# there, another gauge's bitmap): the build's check of every module together fails on a finding,
# naming the gauge and the fix, and passes a copied bitmap with a warning.
while IFS='|' read -r name modules want message; do
    out=$scratch/$name.txt
    modules=${modules//VERRACK/$verrack}
    modules=${modules//ZERO_WIDTH/$zero_width}
    modules=${modules//UNLISTED/$unlisted}
    modules=${modules//SHARED_BASE/$shared_base}
    modules=${modules//,/|}
    set +e
    said=$(cmake "-DRUNNER=$wine_run;$prefix" "-DPANELSIM=$panelsim" "-DTABLE=$src/docs/variables.txt" "-DOUT=$out" \
                 "-DMODULES=$modules" -P "$src/preview/check_modules.cmake" 2>&1)
    status=$?
    set -e
    said=$(tr '\n' ' ' <<<"$said" | tr -s ' ')
    if [ "$want" = fails ]; then
        [ $status != 0 ] || fail "$name: the build's module check passed: $said"
        [ ! -e "$out" ] || fail "$name: the failed check left $out, which make would take as done"
    else
        [ $status = 0 ] || fail "$name: the build's module check failed: $said"
        [ -e "$out" ] || fail "$name: no $out"
    fi
    [[ $said == *$message* ]] || fail "$name: no \"$message\" in: $said"
done <<CASES
variable not in the table, in the code|VERRACK,UNLISTED|fails|fix each in its gauge's folder: UnlistedVariableGauge.gau: NeedleElement at RVA *: source.id: variable 1520 is not in *variables.txt, the table of the variables the gauges read: correct the number, or add its line there
default width 0, in the code|VERRACK,ZERO_WIDTH|fails|fix each in its gauge's folder: ZeroWidthGauge.gau: GaugeRecord at RVA *: defaultSize 0: a panel.cfg line without a width would draw the gauge at its bitmap's own size; give the width
a copied bitmap|VERRACK,SHARED_BASE|passes|SharedBaseGauge.gau: warning: bitmap 200 is byte for byte the same as Verrack.gau's bitmap 200
CASES

[ $failures = 0 ] && echo "gauge slips: all cases hold"
exit $((failures > 0))
