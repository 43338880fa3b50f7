#!/usr/bin/env bash
# Installs what the build needs on Debian 12 when it is missing: the i686 mingw-w64 cross
# compiler, Wine with 32-bit support, CMake, GoogleTest sources, stb,
# zlib for mingw, and Python's pefile; for panelsim view Boost (Beast), and chromium with Node
# and puppeteer-core for its browser test; for the native fuzz targets clang, libFuzzer and the
# 32-bit C++ libraries (the module records are a 32-bit interface, so the readers build for i386).
# Runs as root or through sudo; does nothing when everything is already there.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
pkg_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have i686-w64-mingw32-g++-posix || need+=(g++-mingw-w64-i686 binutils-mingw-w64-i686 mingw-w64-tools)
have cmake || need+=(cmake)
have make || need+=(make)
have zip || need+=(zip)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
[ -f /usr/include/stb/stb_image_write.h ] || need+=(libstb-dev)
[ -f /usr/i686-w64-mingw32/include/zlib.h ] || need+=(libz-mingw-w64-dev)
/usr/bin/python3 -c 'import pefile' 2>/dev/null || need+=(python3-pefile)
have wine || need+=(wine)
pkg_installed wine32:i386 || need+=(wine32:i386)
[ -f /usr/include/boost/beast.hpp ] || need+=(libboost1.81-dev)
have clang++ || need+=(clang)
[ -f /usr/lib/llvm-14/lib/libFuzzer.a ] || need+=(libfuzzer-14-dev)
pkg_installed libclang-rt-14-dev || need+=(libclang-rt-14-dev)  # the sanitizers' run-times, only recommended by clang
[ -f /usr/lib/gcc/x86_64-linux-gnu/12/32/libstdc++.so ] && [ -e /usr/include/asm ] || need+=(g++-multilib)
have chromium || need+=(chromium)
have firefox-esr || need+=(firefox-esr)  # the browser tests run in Firefox too
have node || need+=(nodejs)
have npm || need+=(npm)

# The viewer's browser test drives chromium through puppeteer-core, at the version its lockfile pins.
view_test=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/view" && pwd)
npm_ci_if_missing() {
    [ -d "$view_test/node_modules/puppeteer-core" ] && return 0
    echo "bootstrap: npm ci in tests/view" >&2
    (cd "$view_test" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
}

[ ${#need[@]} -eq 0 ] && { npm_ci_if_missing; exit 0; }

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "bootstrap: installing ${need[*]}" >&2
if printf '%s\n' "${need[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo[@]}" dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
npm_ci_if_missing
