#!/usr/bin/env bash
# Measures kelto-cli --scan against reading the same file with cat, side by side, on a file of
# random bytes in the page cache; the Debian binwalk's signature scan of a slice of it, scaled
# to the whole file, as what users would run instead; and the scan's peak memory on the whole
# file and on the slice (it must not grow with the file). See bench/README.md.
#
#   bench/scan.sh [--runs N] [--size MIB] [--slice MIB]
#
# Prints the medians, the ratios and the target (scan/cat at most 3). A ratio over its target is
# reported, not an error; the script fails only when a command fails or the scan lists a piece
# in random bytes.
set -euo pipefail

runs=7
size_mib=1024
slice_mib=64

usage() {
    echo "usage: bench/scan.sh [--runs N] [--size MIB] [--slice MIB]   (defaults: 7 runs, 1024 MiB, 64 MiB)" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
        --size) [ $# -ge 2 ] || usage; size_mib=$2; shift 2 ;;
        --slice) [ $# -ge 2 ] || usage; slice_mib=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || usage
[[ "$size_mib" =~ ^[0-9]+$ ]] && [[ "$slice_mib" =~ ^[0-9]+$ ]] && [ "$slice_mib" -ge 1 ] &&
    [ "$slice_mib" -le "$size_mib" ] || usage
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is missing: run scripts/install-deps" >&2; exit 1; }
command -v binwalk >/dev/null || { echo "binwalk is missing: run scripts/install-deps" >&2; exit 1; }

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/bench"
kelto="$build/cli/kelto-cli"
echo "Building kelto-cli (Release) in $build ..."
build_log=$(mktemp)
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build "$build" -j2 --target kelto-cli; } >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
fi
rm -f "$build_log"

work=$(mktemp -d -p "${KELTO_BENCH_DIR:-/tmp}" kelto-scan-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
file="$work/random.bin"
slice="$work/slice.bin"
echo "Writing $size_mib MiB of random bytes ..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$file"
head -c "$((slice_mib * 1024 * 1024))" "$file" >"$slice"

fail() { echo "FAILED: $*" >&2; exit 1; }

# Wall time of a command in microseconds, its standard output thrown away.
time_us() {
    local before after
    before=${EPOCHREALTIME//[!0-9]/}
    "$@" >/dev/null || fail "command failed: $*"
    after=${EPOCHREALTIME//[!0-9]/}
    echo $((after - before))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
scan() { "$kelto" --scan "$1"; }
read_file() { cat "$1"; }

# Warm-up: the file in the page cache, and the scan finding nothing in random bytes.
cat "$file" >/dev/null
listed=$("$kelto" --scan "$file") || fail "the scan failed"
[ -z "$listed" ] || fail "the scan listed pieces in random bytes: $listed"

scan_times=() cat_times=() paired=()
for ((round = 0; round < runs; round++)); do
    if ((round % 2 == 0)); then
        s=$(time_us scan "$file"); c=$(time_us read_file "$file")
    else
        c=$(time_us read_file "$file"); s=$(time_us scan "$file")
    fi
    scan_times+=("$s") cat_times+=("$c")
    paired+=("$(awk -v s="$s" -v c="$c" 'BEGIN {printf "%.3f", s / c}')")
    printf '  round %d: scan %8.3f s  cat %8.3f s  ratio %s\n' "$round" \
        "$(awk -v v="$s" 'BEGIN {print v / 1e6}')" "$(awk -v v="$c" 'BEGIN {print v / 1e6}')" "${paired[-1]}"
done
scan_median=$(printf '%s\n' "${scan_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
paired_median=$(printf '%s\n' "${paired[@]}" | median)
ratio=$(awk -v s="$scan_median" -v c="$cat_median" 'BEGIN {printf "%.2f", s / c}')
verdict=$(awk -v r="$ratio" -v p="$paired_median" 'BEGIN {print (r <= 3 && p <= 3) ? "PASS" : "FAIL"}')

# binwalk's signature scan of the slice, scaled to the whole file (three runs, median).
binwalk_times=()
for ((round = 0; round < 3; round++)); do
    binwalk_times+=("$(time_us binwalk --quiet "$slice")")
done
binwalk_median=$(printf '%s\n' "${binwalk_times[@]}" | median)
binwalk_scaled=$(awk -v b="$binwalk_median" -v s="$slice_mib" -v t="$size_mib" 'BEGIN {printf "%.0f", b * t / s}')

# Peak memory (maximum resident set) of the scan on the whole file and on the slice, and of
# kelto-cli --version for the program's own size.
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
peak_file=$(peak "$kelto" --scan "$file")
peak_slice=$(peak "$kelto" --scan "$slice")
peak_version=$(peak "$kelto" --version)

seconds() { awk -v v="$1" 'BEGIN {printf "%.3f s", v / 1e6}'; }
echo
echo "file: $size_mib MiB of random bytes, $runs rounds, order alternating; medians"
printf '%-34s %s\n' "kelto-cli --scan" "$(seconds "$scan_median")"
printf '%-34s %s\n' "cat FILE > /dev/null" "$(seconds "$cat_median")"
printf '%-34s %s (paired median %s), target <= 3: %s\n' "scan / cat" "$ratio" "$paired_median" "$verdict"
printf '%-34s %s for %s MiB, scaled to %s MiB: %s (%s x the scan)\n' "binwalk (signature scan)" \
    "$(seconds "$binwalk_median")" "$slice_mib" "$size_mib" "$(seconds "$binwalk_scaled")" \
    "$(awk -v b="$binwalk_scaled" -v s="$scan_median" 'BEGIN {printf "%.1f", b / s}')"
printf '%-34s %s KiB on %s MiB, %s KiB on %s MiB (kelto-cli --version: %s KiB)\n' "peak memory of the scan" \
    "$peak_file" "$size_mib" "$peak_slice" "$slice_mib" "$peak_version"
