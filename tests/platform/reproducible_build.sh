#!/usr/bin/env bash
# reproducible_build.sh SOURCE_DIR [JOBS] - builds the two modules from two clones of SOURCE_DIR's
# current commit, lying at paths of different lengths, each configured by the default preset
# into its own build directory, and compares the .gau files byte for byte. A module whose bytes
# depend on where the tree lies (a path, a timestamp, a hashed image base) fails here.
# Exit 0 when both builds agree, 1 when they differ or a build fails, 77 (skip) when SOURCE_DIR
# is no git work tree.
set -euo pipefail
src=$1
jobs=${2:-$(nproc)}

git -C "$src" rev-parse --verify -q HEAD >/dev/null || { echo "not a git work tree: $src"; exit 77; }
commit=$(git -C "$src" rev-parse HEAD)

work=$(mktemp -d "${TMPDIR:-/tmp}/gauge-repro.XXXXXX")
trap 'wineserver_stop; rm -rf "$work"' EXIT
wineserver_stop() {
    # Each clone's build started a wineserver for its own prefix; end those, and only those.
    for prefix in "${a:-}/build/wineprefix" "${b:-}/build/wineprefix"; do
        [ -d "$prefix" ] && WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
    done
}

build() {
    local tree=$1
    git clone -q --no-hardlinks "$src" "$tree"
    git -C "$tree" checkout -q --detach "$commit"
    (cd "$tree" && cmake --preset default -DBUILD_TESTING=OFF >"$tree.configure.log" 2>&1) ||
        { cat "$tree.configure.log"; return 1; }
    cmake --build "$tree/build" --target Verrack Ostlin -j "$jobs" >"$tree.build.log" 2>&1 ||
        { tail -40 "$tree.build.log"; return 1; }
}

a=$work/a/x/tree
b=$work/b/a-much-longer-directory-name/tree
mkdir -p "$(dirname "$a")" "$(dirname "$b")"
build "$a" & pa=$!
build "$b" & pb=$!
wait $pa
wait $pb

status=0
for module in manifold/Verrack.gau indexer/Ostlin.gau; do
    if cmp "$a/build/$module" "$b/build/$module"; then
        echo "$(basename "$module"): identical ($(stat -c %s "$a/build/$module") bytes)"
    else
        echo "$(basename "$module"): differs between $a and $b"
        status=1
    fi
done
exit $status
