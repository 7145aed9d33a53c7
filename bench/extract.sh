#!/usr/bin/env bash
# Measures kelto-cli's Copy and Cut against dd doing the same work on the same files, and
# kelto-cli's peak memory while it copies. See bench/README.md.
#
#   bench/extract.sh [--runs N] [--size MIB]
#
# Prints one line per case: kelto median, peer median, ratio, target, PASS/FAIL. A ratio over
# its target is reported, not an error; the script exits non-zero only when a result differs
# between kelto-cli and dd, or a command fails.
set -euo pipefail

runs=7
size_mib=1024

usage() {
    echo "usage: bench/extract.sh [--runs N] [--size MIB]   (defaults: 7 runs, 1024 MiB)" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
        --size) [ $# -ge 2 ] || usage; size_mib=$2; shift 2 ;;
        -h|--help) usage ;;
        *) usage ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || { echo "--runs needs a positive number" >&2; exit 2; }
[[ "$size_mib" =~ ^[0-9]+$ ]] && [ "$size_mib" -ge 8 ] || { echo "--size needs a number of MiB, 8 or more" >&2; exit 2; }
[ "$runs" -ge 5 ] || echo "note: fewer than 5 runs; the medians are only a rough guide" >&2

if [ ! -x /usr/bin/time ]; then
    echo "GNU time (/usr/bin/time) is missing: run scripts/install-deps" >&2
    exit 1
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/bench"
kelto="$build/cli/kelto-cli"

echo "Building kelto-cli (Release) in $build ..."
build_log=$(mktemp)
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build "$build" -j2; } >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
fi
rm -f "$build_log"

work=$(mktemp -d -p "${KELTO_BENCH_DIR:-/tmp}" kelto-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

MiB=$((1024 * 1024))
size=$((size_mib * MiB))
# The Cut takes a quarter of the file out of its middle: with 1 GiB, 256 MiB from 384 MiB on.
cut_start=$((size * 3 / 8))
cut_length=$((size / 4))
cut_tail=$((size - cut_start - cut_length))

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Runs a command and adds its wall time in microseconds to the array named by $1.
timed() {
    local -n samples=$1
    shift
    local before after
    before=${EPOCHREALTIME//[!0-9]/}
    "$@" || fail "command failed: $*"
    after=${EPOCHREALTIME//[!0-9]/}
    samples+=($((after - before)))
}

seconds() {  # microseconds as seconds with 3 decimals
    awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'
}

# Prints the last pair of samples, so that an outlier shows where it happened.
show_run() {
    local -n kelto_samples=$2 peer_samples=$3
    echo "  run $1: kelto $(seconds "${kelto_samples[-1]}") s, dd $(seconds "${peer_samples[-1]}") s"
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Flushes the files written so far, so that background writeback does not land in a timed run.
settle() {
    sync
}

results=()
report() {  # case, kelto, peer, ratio, target, verdict
    results+=("$(printf '%-26s %12s %12s %7s %9s  %s' "$@")")
}

# Compares two medians in microseconds against a ratio target and records the table line.
report_ratio() {
    local name=$1 kelto_us=$2 peer_us=$3 target=$4 ratio verdict
    ratio=$(awk -v a="$kelto_us" -v b="$peer_us" 'BEGIN { printf "%.3f", a / b }')
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t) ? "PASS" : "FAIL" }')
    report "$name" "$(seconds "$kelto_us") s" "$(seconds "$peer_us") s" "$ratio" "<= $target" "$verdict"
}

echo "Writing a ${size_mib} MiB input file in $work ..."
input="$work/input.bin"
head -c "$size" /dev/urandom >"$input"
settle
cat "$input" >/dev/null  # into the page cache

# --- Copy: the whole file as one range ---------------------------------------------------------

copy_kelto() {
    "$kelto" --offset -- "$input" "$work/copy.kelto" 0 "$size" >/dev/null
}
copy_dd() {
    dd if="$input" of="$work/copy.dd" bs=64K iflag=skip_bytes,count_bytes skip=0 count="$size" status=none
}
check_copy() {
    cmp -s "$work/copy.kelto" "$work/copy.dd" || fail "Copy: kelto-cli's output differs from dd's"
    [ "$(stat -c %s "$work/copy.kelto")" -eq "$size" ] || fail "Copy: the output is not $size bytes long"
}

echo "Copy: ${size_mib} MiB, $runs runs of each side ..."
copy_kelto_us=() copy_dd_us=() warmup=()
timed warmup copy_kelto
timed warmup copy_dd
check_copy
for ((i = 0; i < runs; i++)); do
    rm -f "$work/copy.kelto" "$work/copy.dd"
    settle
    timed copy_kelto_us copy_kelto
    settle
    timed copy_dd_us copy_dd
    check_copy
    show_run $((i + 1)) copy_kelto_us copy_dd_us
done
rm -f "$work/copy.kelto" "$work/copy.dd"
report_ratio "Copy ${size_mib} MiB" "$(median "${copy_kelto_us[@]}")" "$(median "${copy_dd_us[@]}")" 1.10

# --- Cut: a quarter of the file out of its middle ---------------------------------------------

cut_kelto() {
    "$kelto" --cut --offset -- "$work/cut.kelto.in" "$work/cut.kelto.out" "$cut_start" "$cut_length" >/dev/null
}
cut_dd() {
    local file="$work/cut.dd.in"
    dd if="$file" of="$work/cut.dd.out" bs=64K iflag=skip_bytes,count_bytes \
        skip="$cut_start" count="$cut_length" status=none &&
    dd if="$file" of="$file" bs=64K iflag=skip_bytes,count_bytes oflag=seek_bytes conv=notrunc \
        skip=$((cut_start + cut_length)) seek="$cut_start" count="$cut_tail" status=none &&
    truncate -s $((size - cut_length)) "$file"
}
# Each side starts from a fresh copy of the input, made outside the timed part.
restore() {
    rm -f "$work/cut.$1.out"
    cp "$input" "$work/cut.$1.in"
    settle
}
check_cut() {
    cmp -s "$work/cut.kelto.out" "$work/cut.dd.out" || fail "Cut: kelto-cli's output differs from dd's"
    cmp -s "$work/cut.kelto.in" "$work/cut.dd.in" || fail "Cut: kelto-cli's shortened input differs from dd's"
    [ "$(stat -c %s "$work/cut.kelto.in")" -eq $((size - cut_length)) ] ||
        fail "Cut: the input was not shortened to $((size - cut_length)) bytes"
}

echo "Cut: $((cut_length / MiB)) MiB from $((cut_start / MiB)) MiB on, $runs runs of each side ..."
cut_kelto_us=() cut_dd_us=()
restore kelto; timed warmup cut_kelto
restore dd; timed warmup cut_dd
check_cut
for ((i = 0; i < runs; i++)); do
    restore kelto
    timed cut_kelto_us cut_kelto
    restore dd
    timed cut_dd_us cut_dd
    check_cut
    show_run $((i + 1)) cut_kelto_us cut_dd_us
done
rm -f "$work"/cut.*
report_ratio "Cut $((cut_length / MiB)) of ${size_mib} MiB" \
    "$(median "${cut_kelto_us[@]}")" "$(median "${cut_dd_us[@]}")" 1.15

# --- Memory: peak resident set of a Copy, less that of a run that does no work -----------------

peak_kib() {  # prints the peak RSS in KiB of the command
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null || fail "command failed: $*"
    cat "$work/peak"
}

echo "Memory: peak RSS of a ${size_mib} MiB Copy against kelto-cli --version, $runs runs each ..."
idle_kib=() copy_kib=()
for ((i = 0; i < runs; i++)); do
    idle_kib+=("$(peak_kib "$kelto" --version)")
    copy_kib+=("$(peak_kib "$kelto" --offset -- "$input" "$work/copy.kelto" 0 "$size")")
done
[ "$(stat -c %s "$work/copy.kelto")" -eq "$size" ] || fail "Memory: the Copy did not write $size bytes"
idle_median=$(median "${idle_kib[@]}")
copy_median=$(median "${copy_kib[@]}")
extra_kib=$(awk -v c="$copy_median" -v i="$idle_median" 'BEGIN { print c - i }')
report "Memory, Copy ${size_mib} MiB" \
    "$(awk -v k="$extra_kib" 'BEGIN { printf "%.2f MiB", k / 1024 }')" "-" "-" "< 8 MiB" \
    "$(awk -v k="$extra_kib" 'BEGIN { print (k < 8 * 1024) ? "PASS" : "FAIL" }')"

echo
printf '%-26s %12s %12s %7s %9s  %s\n' "case" "kelto" "dd" "ratio" "target" "result"
printf '%s\n' "${results[@]}"
echo
echo "Medians of $runs runs, kelto-cli and dd alternating, files in the page cache."
echo "Memory: peak RSS $copy_median KiB copying, $idle_median KiB for --version."
