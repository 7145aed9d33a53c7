#!/usr/bin/env bash
# Measures the map beside the hex view of the main dialog:
# - first picture: from the file chooser closing to the paint of the map's first picture (from
#   samples), a file of 512 MiB of random bytes (real bytes, in the page cache) against its first
#   64 KiB, in turn; target large/small <= 3.0; and a sparse file of 2^40 bytes, target < 100 ms;
# - memory: a file of 8 GiB of real bytes (the 512 MiB file sixteen times) chosen and its map
#   computed to the end, in a fresh process each run; the resident memory after it and the peak
#   over it, less the resident memory of the idle dialog; target under 64 MiB (medians).
# A figure over its target is only reported as FAIL; a failed check or run makes the exit status
# non-zero.
#
#   bench/panel/map.sh [--runs N] [--memory-runs N]    # defaults: 11, 3
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=11
memory_runs=3
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --memory-runs) memory_runs=$2; shift 2 ;;
        *) echo "usage: bench/panel/map.sh [--runs N] [--memory-runs N]" >&2; exit 2 ;;
    esac
done

folder=build/bench-panel-release
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DKELTO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" --target bench_map -j2 >/dev/null
bench=$folder/bench/panel/bench_map

work=$(mktemp -d "${KELTO_BENCH_DIR:-/tmp}/kelto-map-XXXXXX")
trap 'rm -rf "$work"' EXIT
large=$work/large.bin
small=$work/small.bin
sparse=$work/sparse.img
whole=$work/whole.bin
head -c $((512 << 20)) /dev/urandom >"$large"
head -c $((64 * 1024)) "$large" >"$small"
truncate -s 1T "$sparse"
cat "$large" >/dev/null  # into the page cache
export KELTO_GUI_TEST_TIMEOUT=${KELTO_GUI_TEST_TIMEOUT:-3600}

tests/platform/ui/run-gui-test "$bench" --first "$large" "$small" "$sparse" --runs "$runs"

if [ "$memory_runs" -gt 0 ]; then
    for _ in $(seq 16); do cat "$large"; done >"$whole"
    memory_log=$work/memory.log
    for ((run = 1; run <= memory_runs; run++)); do
        tests/platform/ui/run-gui-test "$bench" --memory "$whole" | tee -a "$memory_log"
    done
    median_mib() {  # the median of the KiB figures in column $1 of the memory lines, in MiB
        grep '^map-memory-above-idle-kib' "$memory_log" | awk -v c="$1" '{print $c}' | sort -n |
            awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1024}'
    }
    resident=$(median_mib 2)
    peak=$(median_mib 3)
    verdict=$(awk -v r="$resident" -v p="$peak" 'BEGIN { print (r < 64 && p < 64) ? "PASS" : "FAIL" }')
    echo "Map memory of 8 GiB, medians of $memory_runs runs: resident +$resident MiB, peak +$peak MiB above idle (target < 64)  $verdict"
fi
