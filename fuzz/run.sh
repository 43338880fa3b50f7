#!/usr/bin/env bash
# run.sh SECONDS [NAME...] - runs each fuzz target (all by default) for SECONDS from its seeds
# (build-native/seeds/NAME), the regression corpus (tests/corpus/NAME) and what earlier runs found
# (build-native/fuzz/corpus/NAME), at most FUZZ_PARALLEL (4) at once. Prints one line per target:
# executions, coverage, findings. An input that breaks a target is left beside it as
# build-native/fuzz/NAME-crash-... (or -timeout-, -oom-, -leak-); the exit status is then 1.
set -uo pipefail
seconds=${1:?usage: run.sh SECONDS [NAME...]}
shift
bin=build-native/fuzz
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(module_check module_records panel_config window_bitmap values value_script frame_query save_request feed_datagram)
parallel=${FUZZ_PARALLEL:-4}

run_one() {
    local name=$1 corpora=("$bin/corpus/$1" "build-native/seeds/$1")
    mkdir -p "$bin/corpus/$name"
    [ -d "tests/corpus/$name" ] && corpora+=("tests/corpus/$name")
    rm -f "$bin/$name"-{crash,timeout,oom,leak}-*
    "$bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$bin/$name-" "${corpora[@]}" > "$bin/$name.log" 2>&1
}

summary() {
    local name=$1 log=$bin/$1.log
    local runs rate cov ft findings
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -ao 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -ao 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    findings=$(ls "$bin/$name"-{crash,timeout,oom,leak}-* 2>/dev/null)
    printf '%-15s %12s executions (%s/s), coverage %s edges, %s features, findings: %s\n' "$name" "${runs:-?}" \
        "${rate:-?}" "${cov:-?}" "${ft:-?}" "${findings:-none}"
    [ -z "$findings" ] && grep -aq '^stat::number_of_executed_units' "$log"
}

running=0
for name in "${targets[@]}"; do
    [ -x "$bin/$name" ] || { echo "run.sh: no fuzz target $bin/$name (make fuzz-native builds them)" >&2; exit 2; }
    if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
    run_one "$name" &
    running=$((running + 1))
done
wait

status=0
for name in "${targets[@]}"; do summary "$name" || status=1; done
exit $status
