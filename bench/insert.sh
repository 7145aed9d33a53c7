#!/usr/bin/env bash
# Measures kelto-cli --insert against what the same work costs from a shell, side by side in
# alternating order, and its peak memory. See bench/README.md.
#
#   bench/insert.sh [--runs N] [--size MIB] [--only CASES]
#
# CASES: a comma-separated choice of aligned, unaligned, byte, memory (default: all). The folder
# (KELTO_BENCH_DIR, default /tmp) must be on ext4 or xfs: a file system kept in memory is refused.
#
# Prints one line per case: kelto median, peer median, ratio, target, PASS/FAIL. A ratio over its
# target is reported, not an error; the script exits non-zero only when a result differs between
# kelto-cli and its peer, or a command fails.
set -euo pipefail

runs=5
size_mib=1024
only=aligned,unaligned,byte,memory

usage() {
    echo "usage: bench/insert.sh [--runs N] [--size MIB] [--only aligned,unaligned,byte,memory]" >&2
    echo "       (defaults: 5 runs, 1024 MiB, every case)" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
        --size) [ $# -ge 2 ] || usage; size_mib=$2; shift 2 ;;
        --only) [ $# -ge 2 ] || usage; only=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || { echo "--runs needs a positive number" >&2; exit 2; }
[[ "$size_mib" =~ ^[0-9]+$ ]] && [ "$size_mib" -ge 8 ] || { echo "--size needs a number of MiB, 8 or more" >&2; exit 2; }
wanted() { [[ ",$only," == *",$1,"* ]]; }

for tool in /usr/bin/time fallocate; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps" >&2; exit 1; }
done

base=${KELTO_BENCH_DIR:-/tmp}
type=$(stat -f -c %T "$base")
case "$type" in
    ext2/ext3|ext4|xfs) ;;
    *) echo "the bench folder $base is on $type: an Insert is measured on ext4 or xfs (set KELTO_BENCH_DIR)" >&2
       exit 1 ;;
esac

# shellcheck source=bench/release-cli.sh
source "$(dirname "$0")/release-cli.sh"

work=$(mktemp -d "$base/kelto-insert-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

size=$((size_mib << 20))
start=$((size / 8 * 3))               # at 3/8 of the file: a block multiple
piece_size=$((size / 4))              # 256 MiB of a GiB
echo "Writing a random input of $size_mib MiB and a piece of $((piece_size >> 20)) MiB in $work ($type) ..."
head -c "$size" /dev/urandom >input.orig
head -c "$piece_size" /dev/urandom >piece.big
head -c 1 /dev/urandom >piece.byte

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Seconds that "$@" takes, after a fresh copy of the input and a sync outside the timing.
timed() {
    rm -f input new
    cp input.orig input
    sync
    local from to
    from=$(date +%s.%N)
    "$@" >/dev/null
    to=$(date +%s.%N)
    echo "$from $to" | awk '{ printf "%.3f\n", $2 - $1 }'
}

kelto_insert() { "$kelto" --insert input "$1" "$2"; }
# fallocate --insert-range, then the piece written into the gap and flushed.
shell_insert_range() {
    fallocate --insert-range --offset "$2" --length "$(stat -c %s "$1")" input
    dd if="$1" of=input bs=1M seek="$2" oflag=seek_bytes conv=notrunc,fdatasync status=none
}
# The whole new file with dd: the head, the piece, the tail, flushed at the end.
shell_new_file() {
    dd if=input of=new bs=1M count="$2" iflag=count_bytes status=none
    dd if="$1" of=new bs=1M oflag=append conv=notrunc status=none
    dd if=input of=new bs=1M skip="$2" iflag=skip_bytes oflag=append conv=notrunc,fdatasync status=none
}

results=()
# Runs both sides `runs` times in turn, the order switching every round, and checks that both
# leave the same bytes.
measure() {
    local name=$1 piece=$2 at=$3 peer=$4 target=$5
    local k=() p=() r=() round
    for ((round = 0; round <= runs; round++)); do
        local first=kelto
        ((round % 2)) && first=peer
        for side in $first $([ $first = kelto ] && echo peer || echo kelto); do
            if [ "$side" = kelto ]; then
                t=$(timed kelto_insert "$piece" "$at")
                cp input result.kelto
            else
                t=$(timed "$peer" "$piece" "$at")
                if [ -f new ]; then mv new result.peer; else cp input result.peer; fi
            fi
            ((round == 0)) && continue  # the warm-up round
            if [ "$side" = kelto ]; then k+=("$t"); kt=$t; else p+=("$t"); pt=$t; fi
        done
        ((round == 0)) || r+=("$(awk -v a="$kt" -v b="$pt" 'BEGIN { printf "%.3f", a / b }')")
        cmp -s result.kelto result.peer || { echo "$name: kelto-cli and its peer left different bytes" >&2; exit 1; }
        rm -f result.kelto result.peer
    done
    local km pm ratio paired verdict
    km=$(printf '%s\n' "${k[@]}" | median)
    pm=$(printf '%s\n' "${p[@]}" | median)
    ratio=$(awk -v a="$km" -v b="$pm" 'BEGIN { printf "%.2f", a / b }')
    # The median of each round's own ratio: the two sides of a round share the machine's load.
    paired=$(printf '%s\n' "${r[@]}" | median | awk '{ printf "%.2f", $1 }')
    verdict=$(awk -v r="$paired" -v t="$target" 'BEGIN { print (r <= t) ? "PASS" : "FAIL" }')
    results+=("$(printf '%-10s kelto %7.3f s  peer %7.3f s  ratio %5s  paired %5s  target %s  %s' "$name" "$km" "$pm" "$ratio" "$paired" "$target" "$verdict")")
}

wanted aligned && measure aligned piece.big "$start" shell_insert_range 1.15
wanted unaligned && measure unaligned piece.big "$((start + 1000))" shell_new_file 1.00
wanted byte && measure byte piece.byte "$start" shell_new_file 1.00

if wanted memory; then
    peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
    idle=$(peak "$kelto" --version)
    for c in "piece.big $start" "piece.big $((start + 1000))" "piece.byte $start"; do
        rm -f input; cp input.orig input
        set -- $c
        kib=$(peak "$kelto" --insert input "$1" "$2")
        above=$(((kib - idle) / 1024))
        verdict=PASS
        [ "$above" -lt 64 ] || verdict=FAIL
        results+=("$(printf 'memory     %s at %s: %d MiB above idle (target under 64)  %s' "$1" "$2" "$above" "$verdict")")
    done
fi

printf '%s\n' "${results[@]}"
