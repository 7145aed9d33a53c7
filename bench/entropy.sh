#!/usr/bin/env bash
# Measures kelto-cli --entropy against reading the same file with cat, side by side, on a file of
# random bytes in the page cache: with every processor the machine lets it use, and again with
# both sides on two processors (taskset -c 0,1); then the peak memory of --entropy with the
# default block and with blocks of 1 byte (it must not grow with the file or the rows). See
# bench/README.md.
#
#   bench/entropy.sh [--runs N] [--size MIB]
#
# Prints the medians, the ratios and the target (entropy/cat at most 2, on all processors and on
# two). A ratio over its target is reported, not an error; the script fails when a command fails
# or when a block of the random file is not near 8 bits per byte.
set -euo pipefail

runs=7
size_mib=1024
usage() {
    echo "usage: bench/entropy.sh [--runs N] [--size MIB]   (defaults: 7 runs, 1024 MiB)" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
        --size) [ $# -ge 2 ] || usage; size_mib=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] && [[ "$size_mib" =~ ^[0-9]+$ ]] && [ "$size_mib" -ge 1 ] || usage
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is missing: run scripts/install-deps" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset (util-linux) is missing: run scripts/install-deps" >&2; exit 1; }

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

work=$(mktemp -d -p "${KELTO_BENCH_DIR:-/tmp}" kelto-entropy-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
file="$work/random.bin"
echo "Writing $size_mib MiB of random bytes ..."
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$file"

fail() { echo "FAILED: $*" >&2; exit 1; }
time_us() {
    local started ended
    started=${EPOCHREALTIME//[!0-9]/}
    "$@" >/dev/null || fail "command failed: $*"
    ended=${EPOCHREALTIME//[!0-9]/}
    echo $((ended - started))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
seconds() { awk -v v="$1" 'BEGIN {printf "%.3f s", v / 1e6}'; }
entropy() { "$kelto" --entropy "$1"; }
read_file() { cat "$1"; }
entropy_on_two() { taskset -c 0,1 "$kelto" --entropy "$1"; }
read_on_two() { taskset -c 0,1 cat "$1"; }

# Warm-up: the file in the page cache, and every block of random bytes near 8 bits per byte.
cat "$file" >/dev/null
low=$("$kelto" --entropy "$file" | awk -F'\t' '$3 < 7.99' | head -3)
[ -z "$low" ] || fail "blocks of random bytes below 7.99 bits per byte: $low"

# Runs `$1 FILE` and `$2 FILE` for --runs rounds, the order alternating; prints the medians, the
# ratio and the paired median (of each round's own ratio), and the verdict against 2.
compare() {
    local label=$1 a b round
    local a_times=() b_times=() ratios=()
    for ((round = 0; round < runs; round++)); do
        if ((round % 2 == 0)); then
            a=$(time_us "$2" "$file"); b=$(time_us "$3" "$file")
        else
            b=$(time_us "$3" "$file"); a=$(time_us "$2" "$file")
        fi
        a_times+=("$a") b_times+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')")
    done
    local a_median b_median paired ratio verdict
    a_median=$(printf '%s\n' "${a_times[@]}" | median)
    b_median=$(printf '%s\n' "${b_times[@]}" | median)
    paired=$(printf '%s\n' "${ratios[@]}" | median)
    ratio=$(awk -v a="$a_median" -v b="$b_median" 'BEGIN {printf "%.2f", a / b}')
    verdict=$(awk -v r="$ratio" -v p="$paired" 'BEGIN {print (r <= 2 && p <= 2) ? "PASS" : "FAIL"}')
    printf '%-26s --entropy %s, cat %s, ratio %s (paired median %s), target <= 2: %s\n' "$label" \
        "$(seconds "$a_median")" "$(seconds "$b_median")" "$ratio" "$paired" "$verdict"
}

processors=$(nproc)
echo
echo "file: $size_mib MiB of random bytes in the page cache, $runs rounds, order alternating; medians"
compare "$processors processors" entropy read_file
compare "2 processors (taskset)" entropy_on_two read_on_two

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
blocks_of_one=$work/one.bin
head -c $((64 * 1024 * 1024)) "$file" >"$blocks_of_one"
printf '%-26s %s KiB with blocks of 1 MiB on %s MiB, %s KiB with blocks of 1 byte on 64 MiB (kelto-cli --version: %s KiB)\n' \
    "peak memory" "$(peak "$kelto" --entropy "$file")" "$size_mib" "$(peak "$kelto" --entropy --block 1 "$blocks_of_one")" \
    "$(peak "$kelto" --version)"
