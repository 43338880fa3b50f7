#!/usr/bin/env bash
# Links planted where panelsim writes, as a downloaded aircraft folder may carry them: under the
# names its temporary files had (NAME.tmpPID, NAME.bak.tmpPID, NAME.oldPID, NAME.newPID-N, for
# every process number Wine hands out here), each leading to a file outside the folder. No output
# (`-o`, a save of the live panel) follows one: the files outside stay as they were, and the
# output is written. An output or a panel.cfg that is itself a link is written through to its
# target, and stays a link.
# LAUNCHER SAMPLE_PANEL_FOLDER PREFIX
set -u
launcher=$1 sample=$2
export PANELSIM_WINEPREFIX=$3
fail() { echo "planted links test: $*" >&2; exit 1; }
work=$(mktemp -d)
viewer=
trap '[ -n "$viewer" ] && kill -INT "$viewer" 2>/dev/null; wait; rm -rf "$work"' EXIT
mkdir "$work/outside"
echo "kept" >"$work/outside/kept"

# NAME's old temporary names, each a link to a file of its own outside (Wine's process numbers
# are multiples of 4, far below 16384 in a prefix of one build).
plant() {
    /usr/bin/python3 - "$1" "$work/outside/kept" <<'PLANT'
import os, sys
name, target = sys.argv[1], sys.argv[2]
for n in range(4, 16384, 4):
    for planted in (f"{name}.tmp{n}", f"{name}.bak.tmp{n}", f"{name}.old{n}", f"{name}.new{n}-1"):
        os.symlink(target, planted)
PLANT
}
untouched() { [ "$(cat "$work/outside/kept")" = kept ] || fail "$1: the file outside the folder was written"; }

# -o: the frame written, nothing followed.
mkdir "$work/out"
plant "$work/out/mp45.png"
"$launcher" show "$sample/Gauges/Verrack.gau" --set 152=45000 -o "$work/out/mp45.png" 2>"$work/show.txt" ||
    fail "show beside planted links failed: $(cat "$work/show.txt")"
untouched "show -o"
[ -f "$work/out/mp45.png" ] && [ ! -L "$work/out/mp45.png" ] || fail "show -o: mp45.png is not the frame written as a file"
[ "$(head -c 4 "$work/out/mp45.png" | tail -c 3)" = PNG ] || fail "show -o: mp45.png is no PNG"
links=$(find "$work/out" -type l | wc -l)
[ "$links" -eq $((4 * 4095)) ] || fail "show -o: $links planted links left of $((4 * 4095)): some were followed or moved"

# -o that is a link: its target gets the frame, the link stays.
ln -s "$work/outside/frame.png" "$work/out/linked.png"
echo old >"$work/outside/frame.png"
"$launcher" show "$sample/Gauges/Verrack.gau" -o "$work/out/linked.png" 2>"$work/show.txt" ||
    fail "show -o through a link failed: $(cat "$work/show.txt")"
[ -L "$work/out/linked.png" ] || fail "show -o: the link was replaced by a file"
[ "$(head -c 4 "$work/outside/frame.png" | tail -c 3)" = PNG ] || fail "show -o: the link's target did not get the frame"

# The live panel's save, its panel.cfg a link to the aircraft's own file elsewhere.
cp -r "$sample/Gauges" "$work/Gauges"
mkdir -p "$work/Aircraft/Twin/Panel"
cp "$sample/Aircraft/BrisvelTwin/Panel/panel.bmp" "$work/Aircraft/Twin/Panel/"
cp "$sample/Aircraft/BrisvelTwin/Panel/panel.cfg" "$work/outside/panel.cfg"
cp "$work/outside/panel.cfg" "$work/original.cfg"
cfg=$work/Aircraft/Twin/Panel/panel.cfg
ln -s "$work/outside/panel.cfg" "$cfg"
plant "$cfg"
"$launcher" view "$cfg" >"$work/view.txt" 2>&1 &
viewer=$!
until grep -q '^panelsim: viewing' "$work/view.txt" || ! kill -0 "$viewer" 2>/dev/null; do sleep 0.05; done
url=$(sed -n 's/^panelsim: viewing .* at \(http:[^ ]*\/\)$/\1/p' "$work/view.txt")
[ -n "$url" ] || fail "the live panel did not start: $(cat "$work/view.txt")"
for x in 31 32; do
    line=$(grep '^gauge00=' "$work/outside/panel.cfg" | tr -d '\r')
    answer=$(curl -s -o /dev/stderr -w '%{http_code}' -H "Origin: ${url%/}" -H 'Content-Type: application/json' \
        --data "{\"window\":0,\"moves\":[{\"key\":\"gauge00\",\"readText\":\"$line\",\"x\":$x,\"y\":66}]}" "${url}save" 2>"$work/save.txt")
    [ "$answer" = 200 ] || fail "save $x beside planted links: $answer $(cat "$work/save.txt")"
    untouched "save $x"
    grep -q "^gauge00=Verrack, $x, 66, 311" "$work/outside/panel.cfg" || fail "save $x: the link's target was not written"
    [ -L "$cfg" ] || fail "save $x: panel.cfg, a link, was replaced by a file"
done
cmp -s "$work/original.cfg" "$cfg.bak" || fail "the first save's backup is not the file as it was"
links=$(find "$work/Aircraft/Twin/Panel" -type l | wc -l)
[ "$links" -eq $((1 + 4 * 4095)) ] || fail "the saves left $links links of $((1 + 4 * 4095)): some were followed or moved"
kill -INT "$viewer"
wait "$viewer"
viewer=
echo "planted links test: passed"
