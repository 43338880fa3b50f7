#!/usr/bin/env bash
# measure-loop.sh [CORES] [REPO] - times a contributor's first loop: a fresh clone of REPO's
# current commit (default: this work tree), then `make` and `make check`, both pinned to CORES
# (default 0,1: a two-core laptop). Prints the wall time of each, then where the time went:
# compiler, linker and resource-compiler runs by file, Windows programs run under Wine by
# program, and the slowest tests.
#
# The breakdown comes from thin wrappers put first on PATH for the cross compiler, clang++ (the
# native fuzz targets), windres and wine; each logs its command's run time and then behaves as
# the real one. They add a few milliseconds per call. Packages must already be installed (make's bootstrap does nothing).
set -euo pipefail
cores=${1:-0,1}
repo=${2:-$(cd "$(dirname "$0")/.." && pwd)}

work=$(mktemp -d "${TMPDIR:-/tmp}/measure-loop.XXXXXX")
tree=$work/tree
shims=$work/shims
stop_wineserver() { [ -d "$tree/build/wineprefix" ] && WINEPREFIX=$tree/build/wineprefix wineserver -k 2>/dev/null || true; }
trap 'stop_wineserver; rm -rf "$work"' EXIT

# shim NAME KIND - NAME on PATH runs the real NAME and appends "KIND SECONDS WHAT" to the log
# named by $MEASURE_LOG (one per step).
mkdir -p "$shims"
shim() {
    local name=$1 kind=$2 real
    real=$(command -v "$name")
    cat >"$shims/$name" <<EOF
#!/usr/bin/env bash
start=\$(date +%s.%N)
status=0
"$real" "\$@" || status=\$?
what=
case $kind in
  compile|native) for a in "\$@"; do case \$a in *.c|*.cpp|*.cc|*.cxx|*.rc) what=\${a#$tree/};; esac; done
           if [ -z "\$what" ]; then
               for a in "\$@"; do [ "\$prev" = -o ] && what=link:\${a#$tree/}; prev=\$a; done
           fi ;;
  windres) for a in "\$@"; do case \$a in *.rc) what=\${a#$tree/};; esac; done ;;
  wine)    what=\${1##*/}:\${2%%=*} ;;
esac
echo "$kind \$(echo "\$(date +%s.%N) - \$start" | bc) \${what:-\$*}" >>"\$MEASURE_LOG"
exit \$status
EOF
    chmod +x "$shims/$name"
}
shim i686-w64-mingw32-g++-posix compile
shim i686-w64-mingw32-gcc-posix compile
shim i686-w64-mingw32-windres windres
shim wine wine
shim clang++ native

git clone -q "$repo" "$tree"
cd "$tree"
export PATH=$shims:$PATH

# timed STEP COMMAND... - runs COMMAND with its output and calls logged under STEP; prints seconds.
timed() {
    local step=$1 s; shift
    s=$(date +%s.%N)
    MEASURE_LOG=$work/$step.calls "$@" >"$work/$step.log" 2>&1 || { tail -30 "$work/$step.log" >&2; return 1; }
    touch "$work/$step.calls"
    echo "$(date +%s.%N) - $s" | bc
}
t_configure=$(timed configure taskset -c "$cores" make configure)
t_make=$(timed make taskset -c "$cores" make)
# Tests run wine themselves and some interrupt it (Ctrl-C): a wrapper in between would keep the
# signal from it, so the tests see the real wine.
rm -f "$shims/wine"
t_check=$(timed check taskset -c "$cores" make check)

printf 'cores %s, commit %s\n' "$cores" "$(git rev-parse --short HEAD)"
printf 'make        %6.1f s  (configure %.1f s, build %.1f s)\n' "$(echo "$t_configure + $t_make" | bc)" "$t_configure" "$t_make"
printf 'make check  %6.1f s\n' "$t_check"
printf 'total       %6.1f s\n\n' "$(echo "$t_configure + $t_make + $t_check" | bc)"

# kinds LOG - summed seconds and calls per kind (summed over cores, so more than wall time).
kinds() { awk '{ sum[$1] += $2; n[$1]++ } END { for (k in sum) printf "  %-8s %4d calls %7.1f s\n", k, n[k], sum[k] }' "$1" | sort; }
# slowest LOG KIND... - the fifteen slowest calls of those kinds, summed by what they ran.
slowest() {
    local log=$1; shift
    awk -v kinds=" $* " 'index(kinds, " " $1 " ") { sum[$3] += $2; n[$3]++ }
        END { for (w in sum) printf "  %6.1f s %4d  %s\n", sum[w], n[w], w }' "$log" | sort -rn | awk "NR <= 15"
}

echo "make, summed over both cores:"; kinds "$work/make.calls"
echo "compiling and linking by folder:"
awk '$1 == "compile" || $1 == "windres" { w = $3; n = split(w, p, "/")
        if (w ~ /\.gch$|cmake_pch/) f = "precompiled headers"
        else if (w ~ /^link:/) f = "linking"
        else if (w ~ /^-|CMakeC|cmTC_/) f = "configure checks"
        else if (w ~ /\/Unity\/unity_/) { sub(/^build\//, "", w); sub(/\/CMakeFiles\/.*/, "", w); f = w " (unity)" }
        else f = p[1] == "" ? "googletest" : n > 2 ? p[1] "/" p[2] : p[1]
        sum[f] += $2; c[f]++ }
     END { for (f in sum) printf "  %6.1f s %4d  %s\n", sum[f], c[f], f }' "$work/make.calls" | sort -rn
echo "slowest compiler, linker and windres runs:"; slowest "$work/make.calls" compile windres
echo "Windows programs run under Wine during make:"; slowest "$work/make.calls" wine
echo "make check, summed:"; kinds "$work/check.calls"
echo "built by make check:"; slowest "$work/check.calls" compile windres native
echo "slowest tests:"
grep -E 'Test +#[0-9]+:' "$work/check.log" |
    awk '{ for (i = 1; i <= NF; i++) { if ($i ~ /^#[0-9]+:$/) name = $(i+1); if ($i == "sec") t = $(i-1) }
           printf "  %6.1f s  %s\n", t, name }' | sort -rn | awk "NR <= 10"
grep -E 'Test +#[0-9]+:' "$work/check.log" |
    awk '{ for (i = 1; i <= NF; i++) if ($i == "sec") print $(i-1) }' | sort -n |
    awk '{ sum += last; last = $1 } END { printf "  all tests but the slowest: %.1f s summed\n", sum }'
grep -E 'tests passed|Total Test time' "$work/check.log" | sed 's/^/  /'
