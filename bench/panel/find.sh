#!/usr/bin/env bash
# Compares Find over a file of 1 GiB in the page cache, read through the hex view's file source
# in chunks (1 MiB, the search's own), with `LC_ALL=C grep -a -F -i -q TEXT FILE`, for a text that
# is not in the file; target <= 1.0. The same for the text after bytes written as escapes
# (\x1f\x8b\x08). The search in chunks of 64 MiB is timed beside them, without a target.
# The two sides run in turn in one process (bench_find runs grep as a child), the order flipping
# every run; the script prints every run, the medians and the ratios. A ratio over its target is
# only reported as FAIL. The exit status is non-zero when the build or a run fails, or when a
# position the search finds differs from grep's.
#
#   bench/panel/find.sh [--runs N] [--size MIB] [--text TEXT]
set -euo pipefail
cd "$(dirname "$0")/../.."

runs=5
size_mib=1024
text=kq7zw9xj
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --size) size_mib=$2; shift 2 ;;
        --text) text=$2; shift 2 ;;
        *) echo "usage: bench/panel/find.sh [--runs N] [--size MIB] [--text TEXT]" >&2; exit 2 ;;
    esac
done

folder=build/bench-panel-release
cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DKELTO_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" --target bench_find -j2 >/dev/null

work=$(mktemp -d "${KELTO_BENCH_DIR:-/tmp}/kelto-find-XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/input.bin
head -c $((size_mib * 1024 * 1024)) /dev/urandom >"$file"
cat "$file" >/dev/null  # into the page cache

# The search folds case with the C library under the locale, as grep does; both get C.
export LC_ALL=C
"$folder/bench/panel/bench_find" "$file" "$text" "$runs"
