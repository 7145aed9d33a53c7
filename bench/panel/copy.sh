#!/usr/bin/env bash
# Measures the memory of the hex view's Copy onto the desktop's clipboard: a file of 64 MiB of
# random bytes (the largest selection the clipboard takes) shown in the main dialog's panel,
# selected with Ctrl+Home and Shift+End and copied with Ctrl+C, in a fresh process each run. The
# figures, each less the resident memory of the idle dialog showing the file:
# - the peak over the copy; target at most 5 x the selection;
# - the resident memory while the clipboard holds the copy;
# - the peaks while another program (xclip) reads the text and the "BinaryData" item;
# - the resident memory once another program has taken the clipboard.
# Every run and the medians are printed. A figure over its target is only reported as FAIL. The
# exit status is non-zero when the build or a run fails, or when a check fails: the selection, or
# a form another program got against the file's bytes.
#
#   bench/panel/copy.sh [--runs N]    # default: 5
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=5
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        *) echo "usage: bench/panel/copy.sh [--runs N]" >&2; exit 2 ;;
    esac
done

folder=build/bench-panel-release
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DKELTO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" --target bench_panel -j2 >/dev/null
bench=$folder/bench/panel/bench_panel

work=$(mktemp -d "${KELTO_BENCH_DIR:-/tmp}/kelto-copy-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/copy.bin
head -c $((64 << 20)) /dev/urandom >"$file"
export KELTO_GUI_TEST_TIMEOUT=${KELTO_GUI_TEST_TIMEOUT:-3600}

log=$work/copy.log
for ((run = 1; run <= runs; run++)); do
    tests/platform/ui/run-gui-test "$bench" --copy "$file" | tee -a "$log"
done
median_mib() {  # the median of the KiB figures in column $1 of the copy lines, in MiB
    grep '^copy-above-idle-kib' "$log" | awk -v c="$1" '{print $c}' | sort -n |
        awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%+.1f", m / 1024}'
}
peak=$(median_mib 2)
held=$(median_mib 3)
text=$(median_mib 4)
binary=$(median_mib 5)
after=$(median_mib 6)
verdict=$(awk -v p="$peak" 'BEGIN {print (p <= 5 * 64) ? "PASS" : "FAIL"}')
echo "Copy of 64 MiB, above idle over $runs runs (medians): peak over the copy $peak MiB" \
    "(target <= 320, 5 x the selection)  $verdict"
echo "  held $held MiB; peak while another program reads the text $text MiB, the BinaryData" \
    "$binary MiB; after another program took the clipboard $after MiB"
