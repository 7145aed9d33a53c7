#!/usr/bin/env bash
# Builds bench_hexview_core and compares the hex view's paint text work and point/caret
# arithmetic on 512 MiB of data against the same work on 4 KiB, run side by side (interleaved,
# repeated). Prints the two medians and their ratio per benchmark; a ratio near 1 means the work
# does not grow with the data. A ratio above the target (1.5 by default) is reported as FAIL;
# the script still exits 0 unless the build or a run fails.
#
# Then the same for bench_hexview_paint: the control itself in a real window on a private Xvfb
# display (one full paint of a 1000 x 600 view, PointToPosition, MoveCaret), against its own
# target (1.2 by default).
#
#   bench/hexview/compare.sh [--repetitions N] [--target RATIO] [--paint-target RATIO]
set -euo pipefail
cd "$(dirname "$0")/../.."

repetitions=9
target=1.5
paint_target=1.2
while [ $# -gt 0 ]; do
    case "$1" in
        --repetitions) repetitions=$2; shift 2 ;;
        --target) target=$2; shift 2 ;;
        --paint-target) paint_target=$2; shift 2 ;;
        *) echo "usage: bench/hexview/compare.sh [--repetitions N] [--target RATIO] [--paint-target RATIO]" >&2; exit 2 ;;
    esac
done

folder=build/bench
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DKELTO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" --target bench_hexview_core bench_hexview_paint -j"$(nproc)" >/dev/null

# Runs a benchmark program (with the command that starts it, if any) and prints its table.
compare() {
    local target=$1
    shift
    "$@" \
        --benchmark_repetitions="$repetitions" \
        --benchmark_enable_random_interleaving=true \
        --benchmark_report_aggregates_only=true \
        --benchmark_format=csv 2>/dev/null |
    awk -F, -v target="$target" '
        $1 ~ /_median"?$/ {
            name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
            split(name, parts, "/")
            time[parts[1], parts[2]] = $3; unit = $5
            if (!(parts[1] in seen)) { seen[parts[1]] = 1; order[++count] = parts[1] }
        }
        END {
            printf "%-24s %14s %14s %8s\n", "benchmark", "4 KiB (" unit ")", "512 MiB", "ratio"
            for (i = 1; i <= count; ++i) {
                small = time[order[i], "4096"]; large = time[order[i], "536870912"]
                ratio = large / small
                printf "%-24s %14.1f %14.1f %8.2f  %s\n", order[i], small, large, ratio,
                       ratio <= target ? "PASS" : "FAIL"
            }
        }'
}

compare "$target" "$folder/bench/hexview/bench_hexview_core"
echo
compare "$paint_target" tests/platform/ui/run-gui-test "$folder/bench/hexview/bench_hexview_paint"
