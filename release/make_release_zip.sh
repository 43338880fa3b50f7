#!/usr/bin/env bash
# make_release_zip.sh ZIP STAGE README LICENSE PANELSIM PREVIEW_DIR MODULE.gau...
# Packs the release a pilot installs:
#   README.txt, LICENSE.txt     text, with CR LF line ends for Windows' Notepad
#   Gauges/MODULE.gau           each module, in the order given
#   panelsim.exe                the panel simulator, to check a panel.cfg before flying
#   Previews/*.png              whatever PREVIEW_DIR holds (it may be missing), in name order
# The same inputs give the same bytes on any machine, at any time: every file is staged with
# mode 644 and one fixed date, entries go in in a fixed order, and zip -X leaves out owners and
# extra timestamps. STAGE is emptied and refilled.
set -euo pipefail
[ $# -ge 7 ] || { echo "usage: make_release_zip.sh ZIP STAGE README LICENSE PANELSIM PREVIEW_DIR MODULE.gau..." >&2; exit 2; }
zip_out=$1 stage=$2 readme=$3 licence=$4 panelsim=$5 previews=$6
shift 6
export TZ=UTC LC_ALL=C
fixed_date='2026-01-01 00:00:00'

rm -rf "$stage"
mkdir -p "$stage/Gauges"
install -m 644 "$readme" "$stage/README.txt"
install -m 644 "$licence" "$stage/LICENSE.txt"
gauges=()
for module in "$@"; do
    install -m 644 "$module" "$stage/Gauges/$(basename "$module")"
    gauges+=("Gauges/$(basename "$module")")
done
install -m 644 "$panelsim" "$stage/panelsim.exe"
pictures=()
if [ -n "$previews" ] && compgen -G "$previews/*.png" >/dev/null; then
    mkdir -p "$stage/Previews"
    while IFS= read -r png; do
        install -m 644 "$png" "$stage/Previews/$(basename "$png")"
        pictures+=("Previews/$(basename "$png")")
    done < <(printf '%s\n' "$previews"/*.png | sort)
fi
find "$stage" -exec touch -h -d "$fixed_date" {} +

mkdir -p "$(dirname "$zip_out")"
out=$(cd "$(dirname "$zip_out")" && pwd)/$(basename "$zip_out")
rm -f "$out" "$out.tmp"
cd "$stage"
zip -X -D -q -l "$out.tmp" README.txt LICENSE.txt
zip -X -D -q "$out.tmp" "${gauges[@]}" panelsim.exe ${pictures[@]+"${pictures[@]}"}
mv "$out.tmp" "$out"
