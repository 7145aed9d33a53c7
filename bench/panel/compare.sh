#!/usr/bin/env bash
# Compares the hex view panel with its peers on a file of 512 MiB less 1 KiB less one byte, the
# largest one the panel shows, kept in the page cache:
# - loading it, from the input file's choice to the painted view, in the real dialog, against
#   `dd if=FILE of=/dev/null bs=512M count=1` (one read into one buffer, as the panel does);
#   target panel/dd <= 1.2, and the peak resident memory of the process at most the file's size
#   plus 64 MiB;
# - Find next for a text that is not in the file, against `LC_ALL=C grep -a -F -i -q TEXT FILE`;
#   target <= 1.5.
# The two sides run in turn, in one process on a private Xvfb display (bench_panel runs grep and
# dd as children); the script prints every run, the medians and the ratios. A ratio over its
# target is only reported as FAIL. The exit status is non-zero when the build or a run fails, or
# when a result differs: the view's bytes against the file, or a position the search finds
# against a plain comparison at every position and against grep.
#
#   bench/panel/compare.sh [--runs N] [--text TEXT]
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=11
text=kq7zw9xj
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --text) text=$2; shift 2 ;;
        *) echo "usage: bench/panel/compare.sh [--runs N] [--text TEXT]" >&2; exit 2 ;;
    esac
done

folder=build/bench-panel-release
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DKELTO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" --target bench_panel -j"$(nproc)" >/dev/null

size=$((0x1FFFFC00 - 1))
work=$(mktemp -d "${KELTO_BENCH_DIR:-/tmp}/kelto-panel-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/input.bin
head -c "$size" /dev/urandom >"$file"
cat "$file" >/dev/null  # into the page cache

# The dialog's search folds case with the C library under the locale, as grep does; both get C.
export LC_ALL=C
export KELTO_GUI_TEST_TIMEOUT=${KELTO_GUI_TEST_TIMEOUT:-3600}
bench=$folder/bench/panel/bench_panel
tests/platform/ui/run-gui-test /usr/bin/time -f "peak resident memory of the whole run (GNU time): %M KiB" \
    "$bench" "$file" "$text" "$runs"
