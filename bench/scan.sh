#!/usr/bin/env bash
# Measures kelto-cli --scan against reading the same file with cat, side by side, on a file of
# random bytes in the page cache; the Debian binwalk's signature scan of a slice of it, scaled
# to the whole file, as what users would run instead; and the scan's peak memory on the whole
# file and on the slice (it must not grow with the file). See bench/README.md.
#
#   bench/scan.sh [--runs N] [--size MIB] [--slice MIB] [--families MIB] [--mix MIB] [--shuffle N]
#                 [--mix-file FILE] [--before KELTO_CLI] [--before-limit SECONDS]
#
# Then the crafted families of tests/pieces/test_scan_cost.cpp and a few more (each against
# random bytes of its size; with --before, an earlier build's time on them too) and a real-file
# mix from /usr/share, /usr/lib and the package cache, made the same from the same files by
# --shuffle, against cat; with --before, the mix's listing must be the earlier build's, byte for
# byte. KELTO_CLI_REFERENCE=KELTO_CLI in the environment is --before KELTO_CLI.
#
# Prints the medians, the ratios and the targets (scan/cat at most 2 on random bytes and on the
# mix). A ratio over its target is reported, not an error; the script fails when a command
# fails, when the scan lists a piece in random bytes, or when the mix's listing differs from the
# earlier build's.
set -euo pipefail

runs=7
size_mib=1024
slice_mib=64
families_mib=4
mix_mib=512
shuffle=34
mix_file=
before=${KELTO_CLI_REFERENCE:-}
before_limit=600

usage() {
    echo "usage: bench/scan.sh [--runs N] [--size MIB] [--slice MIB] [--families MIB] [--mix MIB] [--shuffle N]" \
         "[--mix-file FILE] [--before KELTO_CLI] [--before-limit SECONDS]   (defaults: 7 runs, 1024 MiB, 64 MiB, 4 MiB, 512 MiB," \
         "shuffle 34, 600 s)" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
        --size) [ $# -ge 2 ] || usage; size_mib=$2; shift 2 ;;
        --slice) [ $# -ge 2 ] || usage; slice_mib=$2; shift 2 ;;
        --families) [ $# -ge 2 ] || usage; families_mib=$2; shift 2 ;;
        --mix) [ $# -ge 2 ] || usage; mix_mib=$2; shift 2 ;;
        --shuffle) [ $# -ge 2 ] || usage; shuffle=$2; shift 2 ;;
        --mix-file) [ $# -ge 2 ] || usage; mix_file=$2; shift 2 ;;
        --before) [ $# -ge 2 ] || usage; before=$2; shift 2 ;;
        --before-limit) [ $# -ge 2 ] || usage; before_limit=$2; shift 2 ;;
        *) usage ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || usage
[[ "$families_mib" =~ ^[0-9]+$ ]] && [ "$families_mib" -ge 1 ] && [[ "$mix_mib" =~ ^[0-9]+$ ]] &&
    [ "$mix_mib" -ge 1 ] && [[ "$shuffle" =~ ^[0-9]+$ ]] && [[ "$before_limit" =~ ^[0-9]+$ ]] || usage
[ -z "$before" ] || [ -x "$before" ] || usage
[ -z "$mix_file" ] || [ -r "$mix_file" ] || usage
[[ "$size_mib" =~ ^[0-9]+$ ]] && [[ "$slice_mib" =~ ^[0-9]+$ ]] && [ "$slice_mib" -ge 1 ] &&
    [ "$slice_mib" -le "$size_mib" ] || usage
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is missing: run scripts/install-deps" >&2; exit 1; }
for tool in binwalk python3 bzip2; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/install-deps" >&2; exit 1; }
done

# shellcheck source=bench/release-cli.sh
source "$(dirname "$0")/release-cli.sh"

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
    local started ended
    started=${EPOCHREALTIME//[!0-9]/}
    "$@" >/dev/null || fail "command failed: $*"
    ended=${EPOCHREALTIME//[!0-9]/}
    echo $((ended - started))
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
verdict=$(awk -v r="$ratio" -v p="$paired_median" 'BEGIN {print (r <= 2 && p <= 2) ? "PASS" : "FAIL"}')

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
printf '%-34s %s (paired median %s), target <= 2: %s\n' "scan / cat" "$ratio" "$paired_median" "$verdict"
printf '%-34s %s for %s MiB, scaled to %s MiB: %s (%s x the scan)\n' "binwalk (signature scan)" \
    "$(seconds "$binwalk_median")" "$slice_mib" "$size_mib" "$(seconds "$binwalk_scaled")" \
    "$(awk -v b="$binwalk_scaled" -v s="$scan_median" 'BEGIN {printf "%.1f", b / s}')"
printf '%-34s %s KiB on %s MiB, %s KiB on %s MiB (kelto-cli --version: %s KiB)\n' "peak memory of the scan" \
    "$peak_file" "$size_mib" "$peak_slice" "$slice_mib" "$peak_version"


# Runs `$1 $2` and `$3 $4` side by side for `$5` rounds (default: --runs), the order alternating;
# sets a_median and b_median (microseconds) and paired_median (the median of the per-round
# ratios a / b).
pair_times() {
    local rounds=${5:-$runs} a b round
    local a_times=() b_times=() ratios=()
    for ((round = 0; round < rounds; round++)); do
        if ((round % 2 == 0)); then
            a=$(time_us "$1" "$2"); b=$(time_us "$3" "$4")
        else
            b=$(time_us "$3" "$4"); a=$(time_us "$1" "$2")
        fi
        a_times+=("$a") b_times+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN {printf "%.3f", a / b}')")
    done
    a_median=$(printf '%s\n' "${a_times[@]}" | median)
    b_median=$(printf '%s\n' "${b_times[@]}" | median)
    paired_median=$(printf '%s\n' "${ratios[@]}" | median)
}

# Crafted files whose candidates all run far (see tests/pieces/test_scan_cost.cpp), nested RIFF
# lists and a bzip2 decode bomb: each family's scan against the scan of random bytes of the same size, side by side. With
# --before KELTO_CLI (a build of an earlier version) its time is shown too, cut off after
# --before-limit seconds.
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
# RIFF lists every 12 bytes, each the only chunk of the one before it, down to a data chunk.
levels = (size - 16) // 12
riff = b"".join(b"RIFF" + struct.pack("<I", size - 12 * k - 8) + b"ABCD" for k in range(levels))
riff += b"data" + struct.pack("<I", size - 12 * levels - 8)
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
    "riff-nested": riff.ljust(size, b"\x00"),
}
for name, data in families.items():
    if data:
        open(f"{folder}/{name}", "wb").write(data)
PYTHON
# The decode bomb: ten bzip2 streams, each of 256 MiB of zeros for every MiB of --families (1 GiB
# at the default): a few KiB that take as long to scan as decoding them takes.
head -c "$((families_mib * 256 * 1024 * 1024))" /dev/zero | bzip2 -9 >"$crafted/stream.bz2"
for ((i = 0; i < 10; i++)); do cat "$crafted/stream.bz2"; done >"$crafted/bzip2-zeros"
rm "$crafted/stream.bz2"
# Wall time in microseconds of a scan, or the limit when it takes longer.
time_limited_us() {
    local started ended
    started=${EPOCHREALTIME//[!0-9]/}
    timeout "$before_limit" "$@" >/dev/null 2>&1 || true
    ended=${EPOCHREALTIME//[!0-9]/}
    echo $((ended - started))
}
echo
echo "crafted families, $families_mib MiB each (bzip2-zeros: its own size), against random bytes of the" \
     "same size; medians of $runs rounds (bzip2-zeros: 3), order alternating"
for family in "$crafted"/*; do
    name=$(basename "$family")
    [[ "$name" == random* ]] && continue
    family_size=$(stat -c %s "$family")
    random="$crafted/random-$family_size"
    [ -e "$random" ] || head -c "$family_size" /dev/urandom >"$random"
    family_runs=$runs
    [ "$name" = bzip2-zeros ] && family_runs=$((runs < 3 ? runs : 3))
    pair_times scan_quiet "$family" scan_quiet "$random" "$family_runs"
    line=$(printf '%-22s %s (random %s, ratio %s, paired %s)' "$name" "$(seconds "$a_median")" \
        "$(seconds "$b_median")" "$(awk -v f="$a_median" -v r="$b_median" 'BEGIN {printf "%.1f", f / r}')" \
        "$paired_median")
    if [ -n "$before" ]; then
        b=$(time_limited_us "$before" --scan "$family")
        line+=$(printf '; before: %s' "$(seconds "$b")")
        [ "$b" -ge $((before_limit * 1000000)) ] && line+=" (cut off)"
    fi
    echo "$line"
done

# A real-file mix: files from /usr/share, /usr/lib and the package cache (where there is one),
# each root an equal share of the bytes, each file at most its first 8 MiB. Each root's files go
# in the order of their sorted paths shuffled by --shuffle, so the same files give the same mix.
# The target is the scan at most 2 x cat; with --before, the listing must be the earlier build's.
echo
if [ -n "$mix_file" ]; then
    mix=$mix_file
    echo "The real-file mix: $mix"
else
mix="$work/mix.bin"
echo "Writing $mix_mib MiB of real files (shuffle $shuffle) ..."
python3 -B - "$mix" "$((mix_mib * 1024 * 1024))" "$shuffle" <<'PYTHON'
import os, random, stat, sys
out, size, shuffle = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
roots = [root for root in ("/usr/share", "/usr/lib", "/var/cache/apt/archives") if os.path.isdir(root)]
lists = []
for root in roots:
    files = []
    for folder, folders, names in os.walk(root):
        folders[:] = [name for name in folders if name not in ("__pycache__", "partial")]  # come and go
        for name in names:
            path = os.path.join(folder, name)
            try:
                status = os.lstat(path)
            except OSError:
                continue
            if stat.S_ISREG(status.st_mode) and status.st_size > 1024 and os.access(path, os.R_OK):
                files.append(path)
    files.sort()
    random.Random(shuffle).shuffle(files)
    if files:
        lists.append([root, files, 0, 0, 0])  # root, files, next, bytes taken, files taken
written = 0
with open(out, "wb") as sink:
    while written < size and lists:
        share = min(lists, key=lambda entry: entry[3])  # the root with the fewest bytes so far
        root, files, next_file, taken, count = share
        if next_file >= len(files):
            print(f"  {root}: {taken >> 20} MiB from {count} files (all it has)")
            lists.remove(share)
            continue
        share[2] += 1
        try:
            with open(files[next_file], "rb") as source:
                data = source.read(min(8 << 20, size - written))
        except OSError:
            continue
        sink.write(data)
        share[3] += len(data)
        share[4] += 1
        written += len(data)
for root, files, next_file, taken, count in lists:
    print(f"  {root}: {taken >> 20} MiB from {count} files")
PYTHON
fi
echo "  sha256 $(sha256sum "$mix" | cut -c1-16)..."
cat "$mix" >/dev/null
listing="$work/mix.listing"
"$kelto" --scan "$mix" >"$listing" 2>/dev/null || fail "the scan of the mix failed"
pair_times scan "$mix" read_file "$mix"
mix_ratio=$(awk -v s="$a_median" -v c="$b_median" 'BEGIN {printf "%.2f", s / c}')
printf '%-34s %s, cat %s, ratio %s (paired median %s), target <= 2: %s\n' \
    "real-file mix ($(($(stat -c %s "$mix") >> 20)) MiB)" "$(seconds "$a_median")" "$(seconds "$b_median")" \
    "$mix_ratio" "$paired_median" \
    "$(awk -v r="$mix_ratio" -v p="$paired_median" 'BEGIN {print (r <= 2 && p <= 2) ? "PASS" : "FAIL"}')"
printf '%-34s %s pieces:%s\n' "listed in the mix" "$(wc -l <"$listing")" \
    "$(cut -f3 "$listing" | sort | uniq -c | awk '{printf " %s %s", $1, $2}')"
# What no scan can spare: a compressed stream is listed once it has been decoded to its end.
# Python's lzma, zlib and bz2 modules (the libraries the scan decodes with) decode the listed
# xz, gzip and bzip2 pieces from memory; the scan less that time is what the search, the walks
# and the reading cost.
decode_us=$(python3 -B - "$mix" "$listing" <<'PYTHON'
import bz2, lzma, sys, time, zlib
mix, listing = sys.argv[1], sys.argv[2]
pieces = []
with open(listing) as lines, open(mix, "rb") as source:
    for line in lines:
        fields = line.split("\t")
        if fields[2] in ("xz", "gzip", "bzip2"):
            source.seek(int(fields[0]))
            pieces.append((fields[2], source.read(int(fields[1]))))
makers = {"xz": lambda: lzma.LZMADecompressor(lzma.FORMAT_XZ), "gzip": lambda: zlib.decompressobj(31),
          "bzip2": bz2.BZ2Decompressor}
started = time.perf_counter()
for kind, data in pieces:
    while data:
        if kind == "xz":
            data = data[len(data) - len(data.lstrip(b"\0")):]  # stream padding
            if not data:
                break
        decoder = makers[kind]()
        for at in range(0, len(data), 1 << 16):
            decoder.decompress(data[at:at + (1 << 16)])
            if decoder.eof:
                break
        data = decoder.unused_data + data[at + (1 << 16):]
print(round((time.perf_counter() - started) * 1e6))
PYTHON
)
printf '%-34s %s; the scan less that: %s, %s x cat\n' "decoding its xz, gzip, bzip2 alone" \
    "$(seconds "$decode_us")" "$(seconds "$((a_median > decode_us ? a_median - decode_us : 0))")" \
    "$(awk -v s="$a_median" -v d="$decode_us" -v c="$b_median" 'BEGIN {printf "%.2f", (s > d ? s - d : 0) / c}')"
if [ -n "$before" ]; then
    before_listing="$work/mix.before"
    before_scan() { "$before" --scan "$1"; }
    pair_times before_scan "$mix" read_file "$mix" 3
    printf '%-34s %s, ratio to cat %s (paired median %s; 3 rounds)\n' "the earlier build on the mix" \
        "$(seconds "$a_median")" "$(awk -v s="$a_median" -v c="$b_median" 'BEGIN {printf "%.2f", s / c}')" \
        "$paired_median"
    "$before" --scan "$mix" >"$before_listing" 2>/dev/null || fail "the earlier build's scan of the mix failed"
    if cmp -s "$listing" "$before_listing"; then
        echo "the mix lists exactly what the earlier build lists"
    else
        diff "$before_listing" "$listing" | head -20 >&2
        fail "the mix lists other pieces than the earlier build"
    fi
fi
