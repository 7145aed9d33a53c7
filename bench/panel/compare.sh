#!/usr/bin/env bash
# Measures the hex view panel of the main dialog, which reads the shown file from the disk a few
# pages at a time:
# - opening: from the file chooser closing to the view's first painted rows, a file of
#   536,869,887 random bytes (real bytes, not sparse) against one of its first 64 KiB, in turn;
#   target large/small <= 3.0 (opening does not grow with the file);
# - memory: a sparse file of 8 GiB chosen, painted and brought to its last row with Ctrl+End, in a
#   fresh process each run; the resident memory after it and the peak over it, less the resident
#   memory of the idle dialog before the choice; target under 64 MiB (medians of the runs);
# - Find next for a text that is not in the large file, against `LC_ALL=C grep -a -F -i -q`, in
#   turn; target <= 1.0.
# Every run, the medians and the ratios are printed. A figure over its target is only reported as
# FAIL. The exit status is non-zero when the build or a run fails, or when a check fails: the
# bytes the view shows against the file, the caret and the top row after Ctrl+End, or a position
# Find next selects against grep's.
#
#   bench/panel/compare.sh [--runs N] [--memory-runs N] [--text TEXT]
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=11
memory_runs=5
text=kq7zw9xj
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --memory-runs) memory_runs=$2; shift 2 ;;
        --text) text=$2; shift 2 ;;
        *) echo "usage: bench/panel/compare.sh [--runs N] [--memory-runs N] [--text TEXT]" >&2; exit 2 ;;
    esac
done

folder=build/bench-panel-release
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DKELTO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" --target bench_panel -j2 >/dev/null
bench=$folder/bench/panel/bench_panel

work=$(mktemp -d "${KELTO_BENCH_DIR:-/tmp}/kelto-panel-XXXXXX")
trap 'rm -rf "$work"' EXIT
large=$work/large.bin
small=$work/small.bin
sparse=$work/sparse.img
head -c $((0x1FFFFC00 - 1)) /dev/urandom >"$large"
head -c $((64 * 1024)) "$large" >"$small"
truncate -s 8G "$sparse"
cat "$large" >/dev/null  # into the page cache, for Find next and grep

# The dialog's search folds case with the C library under the locale, as grep does; both get C.
export LC_ALL=C
export KELTO_GUI_TEST_TIMEOUT=${KELTO_GUI_TEST_TIMEOUT:-3600}

# Memory: each run in a fresh process, so that no earlier case has grown it.
memory_log=$work/memory.log
for ((run = 1; run <= memory_runs; run++)); do
    tests/platform/ui/run-gui-test "$bench" --memory "$sparse" | tee -a "$memory_log"
done
median_mib() {  # the median of the KiB figures in column $1 of the memory lines, in MiB
    grep '^memory-above-idle-kib' "$memory_log" | awk -v c="$1" '{print $c}' | sort -n |
        awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f", m / 1024}'
}
resident=$(median_mib 2)
peak=$(median_mib 3)
verdict=$(awk -v r="$resident" -v p="$peak" 'BEGIN {print (r < 64 && p < 64) ? "PASS" : "FAIL"}')
echo "Memory above idle over $memory_runs runs (medians): resident +$resident MiB, peak +$peak MiB" \
    "(target < 64)  $verdict"
echo

tests/platform/ui/run-gui-test "$bench" --open "$large" "$small" --find "$large" "$text" --runs "$runs"
