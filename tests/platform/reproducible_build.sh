#!/usr/bin/env bash
# reproducible_build.sh SOURCE_DIR WINE_PREFIX MODULE... - builds the modules from two copies of
# SOURCE_DIR's work tree (the files git tracks or would add, as they are now), lying at paths of
# different lengths, and compares each MODULE (a module's file in the build folder, such as
# manifold/Verrack.gau) byte for byte. A module whose bytes depend on where the tree lies (a
# path, a timestamp, a hashed image base) fails here. Each copy also gets a gauge of each kind
# from tools/new-gauge, built and compared with the rest: the kit's templates build as written.
#
# Each copy is configured by the default preset and builds only the modules and what they are
# made from (the drawing kit, the artwork programs and their bitmaps), never panelsim, the tests
# or the previews. Both run their artwork programs in WINE_PREFIX, the calling build's own, so
# that neither pays for making a prefix; the two builds share CPUs, $REPRODUCIBLE_BUILD_JOBS in
# all (default: every CPU this process may use).
# Exit 0 when both builds agree, 1 when they differ or a build fails, 2 on a wrong command line,
# 77 (skip) when SOURCE_DIR is no git work tree.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: reproducible_build.sh SOURCE_DIR WINE_PREFIX MODULE..." >&2; exit 2; }
src=$1
prefix=$(realpath -m "$2")
shift 2
modules=("$@" kitneedle/Kitneedle.gau kitlamps/Kitlamps.gau)
targets=()
for module in "${modules[@]}"; do targets+=("$(basename "$module" .gau)"); done
jobs=${REPRODUCIBLE_BUILD_JOBS:-$(nproc)}

git -C "$src" rev-parse --verify -q HEAD >/dev/null || { echo "not a git work tree: $src"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/gauge-repro.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The work tree's files, without what git ignores (build/, dist/) and without deleted ones.
git -C "$src" ls-files -z --cached --others --exclude-standard |
    (cd "$src" && while IFS= read -r -d '' f; do [ -f "$f" ] && printf '%s\0' "$f"; done) >"$work/files"

build() {
    local tree=$1
    mkdir -p "$tree"
    tar -C "$src" --null -T "$work/files" -cf - | tar -C "$tree" -xf -
    { "$tree/tools/new-gauge" Kitneedle needle && "$tree/tools/new-gauge" Kitlamps lamps; } >"$tree.new-gauge.log" 2>&1 ||
        { cat "$tree.new-gauge.log"; return 1; }
    (cd "$tree" && cmake --preset default -DBUILD_TESTING=OFF -DWINE_PREFIX="$prefix" >"$tree.configure.log" 2>&1) ||
        { cat "$tree.configure.log"; return 1; }
    cmake --build "$tree/build" --target "${targets[@]}" -j $(((jobs + 1) / 2)) >"$tree.build.log" 2>&1 ||
        { tail -40 "$tree.build.log"; return 1; }
}

a=$work/a/x/tree
b=$work/b/a-much-longer-directory-name/tree
build "$a" & pa=$!
build "$b" & pb=$!
wait $pa
wait $pb

status=0
for module in "${modules[@]}"; do
    if cmp "$a/build/$module" "$b/build/$module"; then
        echo "$(basename "$module"): identical ($(stat -c %s "$a/build/$module") bytes)"
    else
        echo "$(basename "$module"): differs between $a and $b"
        status=1
    fi
done
exit $status
