#!/usr/bin/env bash
# Measures kelto-cli's Copy and Cut against dd doing the same work on the same files and against
# the physical anchors (a plain copy_file_range loop; copy_file_range + fdatasync + fallocate
# --collapse-range), and kelto-cli's peak memory while it copies and cuts. See bench/README.md.
#
#   bench/extract.sh [--runs N] [--size MIB] [--only CASES]
#
# CASES: a comma-separated choice of copy, aligned, unaligned, short, memory (default: all).
#
# Prints one line per case: kelto median, peer median, ratio, target, PASS/FAIL. A ratio over
# its target is reported, not an error; the script exits non-zero only when a result differs
# between kelto-cli and dd, or a command fails.
set -euo pipefail

runs=7
size_mib=1024
only=copy,aligned,unaligned,short,memory

usage() {
    echo "usage: bench/extract.sh [--runs N] [--size MIB] [--only copy,aligned,unaligned,short,memory]" >&2
    echo "       (defaults: 7 runs, 1024 MiB, every case)" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
        --size) [ $# -ge 2 ] || usage; size_mib=$2; shift 2 ;;
        --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
        -h|--help) usage ;;
        *) usage ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || { echo "--runs needs a positive number" >&2; exit 2; }
[[ "$size_mib" =~ ^[0-9]+$ ]] && [ "$size_mib" -ge 8 ] || { echo "--size needs a number of MiB, 8 or more" >&2; exit 2; }
wanted() { [[ ",$only," == *",$1,"* ]]; }
[ "$runs" -ge 5 ] || echo "note: fewer than 5 runs; the medians are only a rough guide" >&2

if [ ! -x /usr/bin/time ]; then
    echo "GNU time (/usr/bin/time) is missing: run scripts/install-deps" >&2
    exit 1
fi

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/bench"
kelto="$build/cli/kelto-cli"

anchor="$build/copy-range"

echo "Building kelto-cli (Release) and the copy_file_range anchor in $build ..."
build_log=$(mktemp)
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF &&
       cmake --build "$build" -j2 --target kelto-cli &&
       c++ -O2 -o "$anchor" "$repo/bench/copy-range.cpp"; } >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    exit 1
fi
rm -f "$build_log"

work=$(mktemp -d -p "${KELTO_BENCH_DIR:-/tmp}" kelto-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

MiB=$((1024 * 1024))
size=$((size_mib * MiB))
# The aligned Cut takes a quarter of the file out of its middle: with 1 GiB, 256 MiB from 384 MiB
# on; both are multiples of the block size, so kelto-cli collapses the range. The unaligned Cut
# starts 1000 bytes later and ends at the same place: its length is no block multiple, so the
# tail moves in place.
cut_start=$((size * 3 / 8))
cut_length=$((size / 4))
odd_start=$((cut_start + 1000))
odd_length=$((cut_length - 1000))
# The memory case: the same aligned and unaligned Cuts with a tail of 1.5 GiB.
big_size=$((cut_start + cut_length + 1536 * MiB))

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Runs a command and prints its wall time in microseconds.
time_us() {
    local before after
    before=${EPOCHREALTIME//[!0-9]/}
    "$@" || fail "command failed: $*"
    after=${EPOCHREALTIME//[!0-9]/}
    echo $((after - before))
}

seconds() {  # microseconds as seconds with 3 decimals
    awk -v u="$1" 'BEGIN { printf "%.3f", u / 1e6 }'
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
report() {  # case, kelto, peer, ratio, paired ratio, target, verdict
    results+=("$(printf '%-30s %12s %12s %7s %7s %9s  %s' "$@")")
}

# The median, over the rounds, of the ratio of two sides' times in the same round. Runs that
# are close in time meet the same load on a shared machine, so this ratio is steadier than the
# ratio of the medians when the load changes during the case.
paired_ratio() {  # case, side, peer
    local -n side_samples="${1}_${2}_us"
    local -n peer_samples="${1}_${3}_us"
    local ratios=() i
    for i in "${!side_samples[@]}"; do
        ratios+=("$(awk -v a="${side_samples[$i]}" -v b="${peer_samples[$i]}" 'BEGIN { printf "%.4f", a / b }')")
    done
    median "${ratios[@]}" | awk '{ printf "%.3f", $1 }'
}

# Compares a side of a case with a peer: the ratio of their medians and the median of the
# per-round ratios. Against a target, both must be within it for a PASS; a target of "-" only
# reports the ratios.
report_ratio() {  # name, case, side, peer, target
    local name=$1 case=$2 side=$3 peer=$4 target=$5 side_us peer_us ratio paired verdict
    side_us=$(median_of "$case" "$side")
    peer_us=$(median_of "$case" "$peer")
    ratio=$(awk -v a="$side_us" -v b="$peer_us" 'BEGIN { printf "%.3f", a / b }')
    paired=$(paired_ratio "$case" "$side" "$peer")
    if [ "$target" = "-" ]; then
        report "$name" "$(seconds "$side_us") s" "$(seconds "$peer_us") s" "$ratio" "$paired" "-" "-"
        return
    fi
    verdict=$(awk -v r="$ratio" -v p="$paired" -v t="$target" 'BEGIN { print (r <= t && p <= t) ? "PASS" : "FAIL" }')
    report "$name" "$(seconds "$side_us") s" "$(seconds "$peer_us") s" "$ratio" "$paired" "<= $target" "$verdict"
}

# Runs one case: `rounds CASE SIDE...` calls prepare_CASE SIDE (untimed), then times run_CASE
# SIDE, for every side, `runs` times after one untimed warm-up round, and then check_CASE. The
# order of the sides turns by one each round, so that no side always runs first (right after
# the previous outputs were removed) or last. The samples go into the arrays CASE_SIDE_us.
rounds() {
    local name=$1
    shift
    local sides=("$@") count=${#sides[@]} round i side line
    for side in "${sides[@]}"; do
        declare -g -a "${name}_${side}_us=()"
    done
    for ((round = 0; round <= runs; round++)); do
        line="  run $round:"
        [ "$round" -eq 0 ] && line="  warm-up:"
        for ((i = 0; i < count; i++)); do
            side=${sides[(round + i) % count]}
            "prepare_$name" "$side"
            settle
            local us
            us=$(time_us "run_$name" "$side")
            [ "$round" -gt 0 ] && eval "${name}_${side}_us+=($us)"
            line+=" $side $(seconds "$us") s"
        done
        "check_$name"
        echo "$line"
    done
}

# The median of the samples of one side of a case.
median_of() {
    local -n samples="${1}_${2}_us"
    median "${samples[@]}"
}

echo "Writing a ${size_mib} MiB input file in $work ..."
input="$work/input.bin"
head -c "$size" /dev/urandom >"$input"
settle
cat "$input" >/dev/null  # into the page cache

# --- Copy: the whole file as one range ---------------------------------------------------------

prepare_copy() { rm -f "$work/copy.$1"; }
run_copy() {
    case $1 in
        kelto) "$kelto" --offset -- "$input" "$work/copy.kelto" 0 "$size" >/dev/null ;;
        dd) dd if="$input" of="$work/copy.dd" bs=64K iflag=skip_bytes,count_bytes skip=0 count="$size" status=none ;;
        anchor) "$anchor" "$input" 0 "$size" "$work/copy.anchor" ;;
    esac
}
check_copy() {
    [ "$(stat -c %s "$work/copy.kelto")" -eq "$size" ] || fail "Copy: the output is not $size bytes long"
    cmp -s "$work/copy.kelto" "$input" || fail "Copy: kelto-cli's output differs from the input"
    cmp -s "$work/copy.dd" "$input" || fail "Copy: dd's output differs from the input"
    cmp -s "$work/copy.anchor" "$input" || fail "Copy: the anchor's output differs from the input"
}

if wanted copy; then
echo "Copy: ${size_mib} MiB, $runs runs of kelto-cli, dd and the copy_file_range loop ..."
rounds copy kelto dd anchor
rm -f "$work"/copy.*
report_ratio "Copy ${size_mib} MiB / dd" copy kelto dd 0.85
report_ratio "Copy ${size_mib} MiB / anchor" copy kelto anchor -
fi

# --- Cuts: each side starts from a fresh copy of the input, made outside the timed part ----------

# `cut_with SIDE FILE START LENGTH FILESIZE` cuts the range out of FILE into FILE.out.
cut_with() {
    local side=$1 file=$2 start=$3 length=$4 file_size=$5
    case $side in
        kelto) "$kelto" --cut --offset -- "$file" "$file.out" "$start" "$length" >/dev/null ;;
        dd|ddflush)
            # The range is flushed, as the Cut must flush it before the input changes. ddflush
            # also flushes the moved tail before truncating, as kelto-cli does.
            local move_flush=
            [ "$side" = ddflush ] && move_flush=,fdatasync
            dd if="$file" of="$file.out" bs=64K iflag=skip_bytes,count_bytes \
                skip="$start" count="$length" conv=fdatasync status=none &&
            dd if="$file" of="$file" bs=64K iflag=skip_bytes,count_bytes oflag=seek_bytes conv=notrunc$move_flush \
                skip=$((start + length)) seek="$start" count=$((file_size - start - length)) status=none &&
            truncate -s $((file_size - length)) "$file" ;;
        anchor)
            "$anchor" "$file" "$start" "$length" "$file.out" --sync &&
            fallocate --collapse-range --offset "$start" --length "$length" "$file" ;;
    esac
}
fresh_copy() {  # side, source
    rm -f "$work/cut.$1" "$work/cut.$1.out"
    cp "$2" "$work/cut.$1"
}
# Every side's results against kelto-cli's, and kelto-cli's shortened input against its length.
check_cut_results() {  # expected size, sides...
    local expected=$1 side
    shift
    [ "$(stat -c %s "$work/cut.kelto")" -eq "$expected" ] || fail "Cut: the input was not shortened to $expected bytes"
    for side in "$@"; do
        cmp -s "$work/cut.kelto.out" "$work/cut.$side.out" || fail "Cut: kelto-cli's output differs from $side's"
        cmp -s "$work/cut.kelto" "$work/cut.$side" || fail "Cut: kelto-cli's shortened input differs from $side's"
    done
}

prepare_aligned() { fresh_copy "$1" "$input"; }
run_aligned() { cut_with "$1" "$work/cut.$1" "$cut_start" "$cut_length" "$size"; }
check_aligned() { check_cut_results $((size - cut_length)) dd anchor; }

if wanted aligned; then
echo "Aligned Cut: $((cut_length / MiB)) MiB from $((cut_start / MiB)) MiB on, $runs runs of kelto-cli, dd and the anchor ..."
rounds aligned kelto dd anchor
report_ratio "Aligned Cut / anchor" aligned kelto anchor 1.15
report_ratio "Aligned Cut / dd" aligned kelto dd -
fi

prepare_unaligned() { fresh_copy "$1" "$input"; }
run_unaligned() { cut_with "$1" "$work/cut.$1" "$odd_start" "$odd_length" "$size"; }
check_unaligned() { check_cut_results $((size - odd_length)) dd ddflush; }

if wanted unaligned; then
echo "Unaligned Cut: $odd_length bytes from $odd_start on, $runs runs of kelto-cli, dd and dd flushing its move ..."
rounds unaligned kelto dd ddflush
rm -f "$work"/cut.*
report_ratio "Unaligned Cut / dd" unaligned kelto dd 1.00
report_ratio "Unaligned Cut / ddflush" unaligned kelto ddflush -
fi

# --- A short range off the start: the move with its journal, against writing a new file --------

# 512 bytes, a header, off the start of the file. The peer is the safe way from a shell: the
# range and the rest each copied into a new file with dd and flushed, the new file then renamed
# over the input. kelto-cli moves the rest in place and writes each stretch to its journal first.
short_length=512
prepare_short() { fresh_copy "$1" "$input"; }
run_short() {
    local file="$work/cut.$1"
    case $1 in
        kelto) "$kelto" --cut --offset -- "$file" "$file.out" 0 "$short_length" >/dev/null ;;
        ddtail)
            dd if="$file" of="$file.out" bs=64K iflag=count_bytes count="$short_length" conv=fdatasync status=none &&
            dd if="$file" of="$file.rest" bs=64K iflag=skip_bytes skip="$short_length" conv=fdatasync status=none &&
            mv "$file.rest" "$file" ;;
    esac
}
check_short() {
    check_cut_results $((size - short_length)) ddtail
    [ ! -e "$work/cut.kelto.kelto-journal" ] || fail "Short Cut: the journal was left behind"
}

if wanted short; then
echo "Short Cut: $short_length bytes off the start, $runs runs of kelto-cli and dd writing the rest to a new file ..."
rounds short kelto ddtail
rm -f "$work"/cut.*
report_ratio "Short Cut 512 B / dd new file" short kelto ddtail 2.00
fi

# --- Memory: peak resident set, less that of a run that does no work --------------------------

peak_kib() {  # prints the peak RSS in KiB of the command
    /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null || fail "command failed: $*"
    cat "$work/peak"
}
extra_mib() {  # median KiB, idle median KiB
    awk -v k="$1" -v i="$2" 'BEGIN { printf "%.2f MiB", (k - i) / 1024 }'
}
below() {  # median KiB, idle median KiB, limit MiB
    awk -v k="$1" -v i="$2" -v l="$3" 'BEGIN { print (k - i < l * 1024) ? "PASS" : "FAIL" }'
}

if wanted memory; then
echo "Memory: peak RSS of a ${size_mib} MiB Copy, and of both Cuts with a 1.5 GiB tail, against kelto-cli --version, $runs runs each ..."
big="$work/big.bin"
head -c "$big_size" /dev/urandom >"$big"
idle_kib=() copy_kib=() aligned_kib=() unaligned_kib=()
for ((i = 0; i < runs; i++)); do
    idle_kib+=("$(peak_kib "$kelto" --version)")
    copy_kib+=("$(peak_kib "$kelto" --offset -- "$input" "$work/copy.kelto" 0 "$size")")
    cp "$big" "$work/cut.big"
    settle
    aligned_kib+=("$(peak_kib "$kelto" --cut --offset -- "$work/cut.big" "$work/cut.big.out" "$cut_start" "$cut_length")")
    [ "$(stat -c %s "$work/cut.big")" -eq $((big_size - cut_length)) ] || fail "Memory: the aligned Cut did not shorten the input"
    cp "$big" "$work/cut.big"
    settle
    unaligned_kib+=("$(peak_kib "$kelto" --cut --offset -- "$work/cut.big" "$work/cut.big.out" "$odd_start" "$odd_length")")
    [ "$(stat -c %s "$work/cut.big")" -eq $((big_size - odd_length)) ] || fail "Memory: the unaligned Cut did not shorten the input"
done
[ "$(stat -c %s "$work/copy.kelto")" -eq "$size" ] || fail "Memory: the Copy did not write $size bytes"
rm -f "$big" "$work"/cut.big*
idle_median=$(median "${idle_kib[@]}")
copy_median=$(median "${copy_kib[@]}")
aligned_median=$(median "${aligned_kib[@]}")
unaligned_median=$(median "${unaligned_kib[@]}")
report "Memory, Copy ${size_mib} MiB" "$(extra_mib "$copy_median" "$idle_median")" "-" "-" "-" "< 8 MiB" \
    "$(below "$copy_median" "$idle_median" 8)"
report "Memory, aligned Cut" "$(extra_mib "$aligned_median" "$idle_median")" "-" "-" "-" "< 64 MiB" \
    "$(below "$aligned_median" "$idle_median" 64)"
report "Memory, unaligned Cut" "$(extra_mib "$unaligned_median" "$idle_median")" "-" "-" "-" "< 64 MiB" \
    "$(below "$unaligned_median" "$idle_median" 64)"
fi

echo
printf '%-30s %12s %12s %7s %7s %9s  %s\n' "case" "kelto" "peer" "ratio" "paired" "target" "result"
printf '%s\n' "${results[@]}"
echo
echo "Medians of $runs runs; the order of the sides turns by one every round; files in the page cache."
echo "ratio: of the two medians; paired: the median of the ratios within each round. A PASS needs both."
wanted memory && echo "Memory: peak RSS $copy_median KiB copying, $aligned_median and $unaligned_median KiB cutting" \
    "with a 1.5 GiB tail, $idle_median KiB for --version."
