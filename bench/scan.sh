#!/usr/bin/env bash
# Measures kelto-cli --scan against reading the same file with cat, side by side, on a file of
# random bytes in the page cache; the Debian binwalk's signature scan of a slice of it, scaled
# to the whole file, as what users would run instead; and the scan's peak memory on the whole
# file and on the slice (it must not grow with the file). See bench/README.md.
#
#   bench/scan.sh [--runs N] [--size MIB] [--slice MIB] [--families MIB] [--mix MIB]
#                 [--before KELTO_CLI] [--before-limit SECONDS]
#
# Then the crafted families of tests/pieces/test_scan_cost.cpp (each against random bytes of its
# size; with --before, an earlier build's time on them too) and a real-file mix from /usr/share,
# /usr/lib and the package cache against cat (target 2; with --before, its listing must be the
# earlier build's).
#
# Prints the medians, the ratios and the target (scan/cat at most 3). A ratio over its target is
# reported, not an error; the script fails only when a command fails or the scan lists a piece
# in random bytes.
set -euo pipefail

runs=7
size_mib=1024
slice_mib=64
families_mib=4
mix_mib=512
before=
before_limit=600

usage() {
    echo "usage: bench/scan.sh [--runs N] [--size MIB] [--slice MIB] [--families MIB] [--mix MIB]" \
         "[--before KELTO_CLI] [--before-limit SECONDS]   (defaults: 7 runs, 1024 MiB, 64 MiB, 4 MiB, 512 MiB, 600 s)" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
        --size) [ $# -ge 2 ] || usage; size_mib=$2; shift 2 ;;
        --slice) [ $# -ge 2 ] || usage; slice_mib=$2; shift 2 ;;
        --families) [ $# -ge 2 ] || usage; families_mib=$2; shift 2 ;;
        --mix) [ $# -ge 2 ] || usage; mix_mib=$2; shift 2 ;;
        --before) [ $# -ge 2 ] || usage; before=$2; shift 2 ;;
        --before-limit) [ $# -ge 2 ] || usage; before_limit=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || usage
[[ "$families_mib" =~ ^[0-9]+$ ]] && [[ "$mix_mib" =~ ^[0-9]+$ ]] && [[ "$before_limit" =~ ^[0-9]+$ ]] || usage
[ -z "$before" ] || [ -x "$before" ] || usage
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
scan_quiet() { "$kelto" --scan "$1" 2>/dev/null; }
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

# Crafted files whose candidates all run far (see tests/pieces/test_scan_cost.cpp): each family's
# scan against the scan of random bytes of the same size, side by side. With --before KELTO_CLI
# (a build of an earlier version) its time is shown too, cut off after --before-limit seconds.
command -v python3 >/dev/null || fail "python3 is missing (it writes the crafted files)"
crafted="$work/crafted"
mkdir -p "$crafted"
python3 - "$crafted" "$((families_mib * 1024 * 1024))" <<'PYTHON'
import struct, sys, zlib
folder, size = sys.argv[1], int(sys.argv[2])
def repeat(unit, tail=b""):
    return unit * ((size - len(tail)) // len(unit)) + tail
png = b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
png += struct.pack(">I", zlib.crc32(png[12:29])) + b"\x7f\xff\xff\xffIDAT"
start = struct.pack("<QQI", size // 4, size // 2 - 64, 0x12345678)
seven = b"7z\xbc\xaf\x27\x1c\x00\x04" + struct.pack("<I", zlib.crc32(start)) + start
table = 65535 * 56
elf_count = (size - table) // 64
elf = b"".join(b"\x7fELF\x02\x01\x01" + bytes(9) + struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, (elf_count - i) * 64, 0, 0,
                                                                64, 56, 65535, 64, 0, 0) for i in range(elf_count))
families = {
    "gzip-chained": repeat(b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x00\x0a\x00\xf5\xff",
                           b"\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01\x00\x00\xff\xff"),
    "gzip-names": repeat(b"\x1f\x8b\x08\x18\x01\x01\x01\x01\x02\x03"),
    "png-long-chunks": repeat(png),
    "gif-sub-blocks": repeat(b"GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\xfe\x0f"),
    "zip-data-descriptors": repeat(b"PK\x03\x04\x14\x00\x08\x00\x08\x00" + bytes(16) + b"\x01\x00\x00\x00a"),
    "7z-far-headers": (seven * (size // 4 // 32)).ljust(size, b"\x01"),
    "zstd-nested": repeat(b"\x28\xb5\x2f\xfd\x00\x00\x30\x00\x00", b"abcdef\x01\x00\x00"),
    "lz4-nested": repeat(b"\x04\x22\x4d\x18\x60\x40\x82\x07\x00\x00\x80", b"abcdefg\x00\x00\x00\x00"),
    "elf-shared-table": elf + bytes(table) if size > table else b"",
}
for name, data in families.items():
    if data:
        open(f"{folder}/{name}", "wb").write(data)
PYTHON
head -c "$((families_mib * 1024 * 1024))" /dev/urandom >"$crafted/random"
# Wall time in microseconds of a scan, or the limit when it takes longer.
time_limited_us() {
    local before after
    before=${EPOCHREALTIME//[!0-9]/}
    timeout "$before_limit" "$@" >/dev/null 2>&1 || true
    after=${EPOCHREALTIME//[!0-9]/}
    echo $((after - before))
}
echo
echo "crafted families, $families_mib MiB each, against random bytes of the same size (medians of $runs)"
for family in "$crafted"/*; do
    name=$(basename "$family")
    [ "$name" = random ] && continue
    f_times=() r_times=()
    for ((round = 0; round < runs; round++)); do
        if ((round % 2 == 0)); then
            f_times+=("$(time_us scan_quiet "$family")"); r_times+=("$(time_us scan_quiet "$crafted/random")")
        else
            r_times+=("$(time_us scan_quiet "$crafted/random")"); f_times+=("$(time_us scan_quiet "$family")")
        fi
    done
    f_median=$(printf '%s\n' "${f_times[@]}" | median)
    r_median=$(printf '%s\n' "${r_times[@]}" | median)
    line=$(printf '%-22s %s (random %s, ratio %s)' "$name" "$(seconds "$f_median")" "$(seconds "$r_median")" \
        "$(awk -v f="$f_median" -v r="$r_median" 'BEGIN {printf "%.1f", f / r}')")
    if [ -n "$before" ]; then
        b=$(time_limited_us "$before" --scan "$family")
        line+=$(printf '; before: %s' "$(seconds "$b")")
        [ "$b" -ge $((before_limit * 1000000)) ] && line+=" (cut off)"
    fi
    echo "$line"
done

# A real-file mix: files from /usr/share, /usr/lib and the package cache one after another, each
# at most 8 MiB of its start. The target is the scan at most 2 x cat; with --before, the listing
# must be the earlier build's, byte for byte.
mix="$work/mix.bin"
echo
echo "Writing $mix_mib MiB of real files ..."
find /usr/share /usr/lib /var/cache/apt/archives -type f -size +1k -readable 2>/dev/null | sort | awk 'NR % 7 == 0' |
    while read -r path; do head -c 8388608 "$path"; done 2>/dev/null | head -c "$((mix_mib * 1024 * 1024))" >"$mix" || true
cat "$mix" >/dev/null
m_times=() c_times=()
for ((round = 0; round < runs; round++)); do
    if ((round % 2 == 0)); then
        m_times+=("$(time_us scan "$mix")"); c_times+=("$(time_us read_file "$mix")")
    else
        c_times+=("$(time_us read_file "$mix")"); m_times+=("$(time_us scan "$mix")")
    fi
done
m_median=$(printf '%s\n' "${m_times[@]}" | median)
c_median=$(printf '%s\n' "${c_times[@]}" | median)
mix_ratio=$(awk -v s="$m_median" -v c="$c_median" 'BEGIN {printf "%.2f", s / c}')
printf '%-34s %s, cat %s, ratio %s, target <= 2: %s\n' "real-file mix ($(($(stat -c %s "$mix") >> 20)) MiB)" \
    "$(seconds "$m_median")" "$(seconds "$c_median")" "$mix_ratio" \
    "$(awk -v r="$mix_ratio" 'BEGIN {print (r <= 2) ? "PASS" : "FAIL"}')"
printf '%-34s %s pieces\n' "listed in the mix" "$("$kelto" --scan "$mix" 2>/dev/null | wc -l)"
if [ -n "$before" ]; then
    if cmp -s <("$kelto" --scan "$mix" 2>/dev/null) <("$before" --scan "$mix" 2>/dev/null); then
        echo "the mix lists exactly what the earlier build lists"
    else
        fail "the mix lists other pieces than the earlier build"
    fi
fi
