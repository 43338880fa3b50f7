#!/usr/bin/env bash
# seeds.sh OUT - the seed corpus of each fuzz target, into OUT/NAME/: the built modules and test
# fixtures, the sample panel, dist/climb.txt, and the values, panel.cfg lines and viewer URLs of
# the tests. Run from the repository's top after `make`.
set -euo pipefail
out=$1
rm -rf "$out"
for name in module_check module_records panel_config window_bitmap values value_script frame_query save_request feed_datagram; do
    mkdir -p "$out/$name"
done

# One seed file per line of standard input, named by its hash.
seed_lines() {
    local dir=$1 line
    while IFS= read -r line; do
        printf '%s' "$line" > "$dir/$(printf '%s' "$line" | sha1sum | cut -c1-16)"
    done
}

for gau in dist/*.gau build/tests/fixtures/*.gau; do
    [ -f "$gau" ] || continue
    cp "$gau" "$out/module_check/"
    cp "$gau" "$out/module_records/"
done

cp preview/sample_panel/panel.cfg "$out/panel_config/sample_panel.cfg"
# The gauge lines of the panel.cfg reader's test, each in a window beside a plain gauge line.
grep -ho '^    {"[^"]*"' tests/panelcfg/panel_config_test.cpp | sed 's/^    {"//; s/"$//' | while IFS= read -r line; do
    printf '[Window00]\nfile=panel.bmp\ngauge00=Ostlin, 10, 10\n%b\n' "$line" > "$out/panel_config/$(printf '%s' "$line" | sha1sum | cut -c1-16)"
done

for bmp in build/sample_panel/Aircraft/*/Panel/*.bmp tests/fixtures/*.bmp; do
    [ -f "$bmp" ] && cp "$bmp" "$out/window_bitmap/"
done

cp dist/climb.txt "$out/value_script/climb.txt"
cp tests/fixtures/flightgear-c172p-approach.txt "$out/value_script/"

# Datagrams as FlightGear sends them through the shipped protocol file, and the feed test's own.
cp tests/corpus/feed_datagram/* "$out/feed_datagram/"
grep -v '^#' tests/fixtures/flightgear-c172p-approach.txt | head -20 | cut -d' ' -f3- | tr ' ' ',' | seed_lines "$out/feed_datagram"
grep -ho '{"[^"]*\\n"' tests/panelsim/feed_datagram_test.cpp | sed 's/^{"//; s/\\n"$//' | seed_lines "$out/feed_datagram"

# Quoted words of the value tests and the viewer's tests, and the viewer tests' frame queries.
grep -ho '"[^"]*"' tests/panelsim/values_test.cpp tests/view/query_and_json_test.cpp | sed 's/^"//; s/"$//' |
    sort -u | seed_lines "$out/values"
grep -ho 'frame\.png?[^ "`]*' tests/view/*.cpp tests/view/*.mjs | sed 's/^frame\.png?//' | sort -u |
    seed_lines "$out/frame_query"
grep -ho '"[^"]*=[^"]*"' tests/view/query_and_json_test.cpp | sed 's/^"//; s/"$//' | sort -u | seed_lines "$out/frame_query"

# Saves: a panel.cfg, a NUL, a save's body. The sample panel and the live panel test's file, with
# each gauge line moved as read, resized, moved from a stale line, and all at once.
save_seeds() {
    local cfg=$1 tag=$2 all="" key line n=0
    while IFS= read -r line; do
        line=${line%$'\r'}
        key=${line%%=*}
        local text=${line//\\/\\\\}
        text=${text//\"/\\\"}
        for body in \
            "{\"window\":0,\"moves\":[{\"key\":\"$key\",\"readText\":\"$text\",\"x\":101,\"y\":-7}]}" \
            "{\"window\":0,\"moves\":[{\"key\":\"$key\",\"readText\":\"$text\",\"x\":5.5,\"y\":6,\"w\":64.4,\"h\":2e2}]}" \
            "{\"window\":0,\"moves\":[{\"key\":\"${key^^}\",\"readText\":\"$text \",\"x\":1,\"y\":2}]}"; do
            n=$((n + 1))
            { cat "$cfg"; printf '\0%s' "$body"; } > "$out/save_request/$tag-$n"
        done
        all+="${all:+,}{\"key\":\"$key\",\"readText\":\"$text\",\"x\":$n,\"y\":$n,\"w\":40,\"h\":40}"
    done < <(sed -n '/^\[Window00\]/,/^\[/p' "$cfg" | grep -i '^gauge')
    { cat "$cfg"; printf '\0%s' "{\"window\":0,\"moves\":[$all]}"; } > "$out/save_request/$tag-all"
}
save_seeds preview/sample_panel/panel.cfg sample
live_cfg=$(mktemp)
sed -n '/^const std::string Cfg =/,/;$/p' tests/view/panel_http_test.cpp | grep -o '"[^"]*"' | sed 's/^"//; s/"$//' |
    while IFS= read -r part; do printf '%b' "$part"; done > "$live_cfg"
save_seeds "$live_cfg" live
rm -f "$live_cfg"

