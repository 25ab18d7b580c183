#!/usr/bin/env bash
# Runs each fuzz target for a bounded time, from the generated seed files (and the BMP
# Suite files when they are beside the repository), and fails on any finding:
# a failed check, a sanitizer report, a leak, or an input slower than 10 s.
# Usage: tests/fuzz/run_fuzzers.sh BUILD_FOLDER SECONDS_PER_TARGET
set -euo pipefail
build=$(cd "${1:-build-fuzz}" && pwd)
seconds=${2:-60}
suite="$(cd "$(dirname "$0")/../.." && pwd)/../shared/bmpsuite"

"$build/tests/fuzz/tavbmp_fuzz_seed_corpus" "$build/fuzz-seeds"
mkdir -p "$build/fuzz-findings"
for target in readers memory_readers image_readers save image_save; do
    corpus="$build/fuzz-corpus/$target"
    mkdir -p "$corpus"
    inputs=("$corpus" "$build/fuzz-seeds/$target")
    # The reader targets start from the BMP Suite's files as well.
    if [[ "$target" == *readers ]] && [ -d "$suite" ]; then
        inputs+=("$suite")
    fi
    log="$build/fuzz-$target.log"
    status=0
    "$build/tests/fuzz/tavbmp_fuzz_$target" -max_total_time="$seconds" -timeout=10 -close_fd_mask=1 \
        -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$target-" "${inputs[@]}" >"$log" 2>&1 ||
        status=$?
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    printf 'fuzz %s: %s executions in %s s (%s a second), corpus %s files\n' \
        "$target" "${executions:-?}" "$seconds" "${per_second:-?}" "$(find "$corpus" -type f | wc -l)"
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$log"
        echo "fuzz $target: finding (input kept in $build/fuzz-findings; add it to tests/fuzz/regressions/$target/)"
        exit 1
    fi
done
