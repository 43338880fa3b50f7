#!/usr/bin/env bash
# replay.sh BIN CORPUS - runs every input of CORPUS/NAME/ once through the fuzz target BIN/NAME:
# the inputs that once broke a reader, each of which must now pass. Exit 1 when one fails.
set -uo pipefail
bin=$1 corpus=$2
status=0
for dir in "$corpus"/*/; do
    name=$(basename "$dir")
    if [ ! -x "$bin/$name" ]; then
        echo "replay.sh: no fuzz target $bin/$name (make check builds it)" >&2
        status=1
        continue
    fi
    inputs=("$dir"*)
    if "$bin/$name" "${inputs[@]}" > "$bin/$name.replay.log" 2>&1; then
        echo "$name: ${#inputs[@]} inputs passed"
    else
        echo "$name: an input failed; see $bin/$name.replay.log"
        grep -E 'ERROR|runtime error|property failed|Running:' "$bin/$name.replay.log" | tail -5
        status=1
    fi
done
exit $status
