#!/usr/bin/env bash
# Takes the screenshots of the map beside the hex view, docs/map-light.png and docs/map-dark.png
# (GTK_THEME=Adwaita:dark), and draws its legend, docs/map-legend.png. The file shown is a small
# disk image as a user meets one: a boot sector, a partition of zeros, a squashfs, a log in
# plain text, an xz and 0xFF padding. Each runs kelto on a private Xvfb display under openbox;
# xdotool unfolds the panel, makes the dialog taller as a user drags its frame, and clicks the
# strip at the squashfs, which brings it to the view's top row (the frame on the strip), after
# "Pieces..." (Ctrl+P) found the squashfs and the xz, which the strip marks. Needs what docs/screenshot.sh
# needs, and mksquashfs (squashfs-tools) and xz (xz-utils); scripts/install-deps installs them.
#
#   docs/map-screenshots.sh [FOLDER]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${KELTO_SCREENSHOT_DISPLAY:-}" ]; then
    folder=$(realpath -m "${1:-$repo/docs}")
    cmake -S "$repo" -B "$repo/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$repo/build/release" -j"$(nproc)" --target kelto >/dev/null
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelto-shot-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/runtime" "$scratch/tree"
    chmod 700 "$scratch/runtime"
    # The disk image: 1 MiB of a boot sector and zeros, 8 MiB of a zeroed partition, a squashfs
    # of a log and random bytes, 4.2 MB of plain text, an xz of text, and 2 MiB of 0xFF.
    seq 1 200000 | sed 's/^/line of the squashfs /' >"$scratch/tree/log.txt"
    head -c 3000000 /dev/urandom >"$scratch/tree/random.bin"
    mksquashfs "$scratch/tree" "$scratch/fs.squashfs" -noappend -quiet >/dev/null
    seq 1 300000 | sed 's/^/xz text /' | xz -6 >"$scratch/text.xz"
    image=$scratch/disk.img
    {
        head -c 512 /dev/urandom
        head -c $(((1 << 20) - 512)) /dev/zero
        head -c $((8 << 20)) /dev/zero
        cat "$scratch/fs.squashfs"
        head -c 4200000 < <(yes 'plain text of a log file, line after line')
        cat "$scratch/text.xz"
        head -c $((2 << 20)) /dev/zero | tr '\0' '\377'
    } >"$image"
    squashfs_at=$((9 << 20))
    for theme in light dark; do
        theme_env=()
        [ "$theme" = light ] || theme_env=(GTK_THEME=Adwaita:dark)
        env "${theme_env[@]}" HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" GDK_BACKEND=x11 \
            NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory KELTO_SCREENSHOT_DISPLAY=1 \
            xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
            env -u DBUS_SESSION_BUS_ADDRESS "$0" "$folder/map-$theme.png" "$image" "$squashfs_at"
    done
    # The legend: the scale from 0 to 8 bits per byte with the stops of MapEntropyColor
    # (hexview/HexMap.cpp), then the colours of constant and of unreadable slices.
    convert -size 16x256 \
        gradient:'rgb(253,231,37)-rgb(110,206,88)' gradient:'rgb(110,206,88)-rgb(53,183,121)' \
        gradient:'rgb(53,183,121)-rgb(31,158,137)' gradient:'rgb(31,158,137)-rgb(38,130,142)' \
        gradient:'rgb(38,130,142)-rgb(49,104,142)' gradient:'rgb(49,104,142)-rgb(62,74,137)' \
        gradient:'rgb(62,74,137)-rgb(72,40,120)' gradient:'rgb(72,40,120)-rgb(68,1,84)' \
        -append -resize 24x256\! "$scratch/scale.png"
    convert -size 380x330 xc:white "$scratch/scale.png" -geometry +16+16 -composite \
        -font DejaVu-Sans -pointsize 14 -fill black \
        -draw "text 48,24 '8 bits per byte: random or compressed data'" \
        -draw "text 48,88 '6: machine code, rich text'" \
        -draw "text 48,152 '4: plain text, tables'" \
        -draw "text 48,216 '2: few values'" \
        -draw "text 48,276 '0: almost one value'" \
        -fill 'rgb(160,160,160)' -draw 'rectangle 16,290 40,302' \
        -fill 'rgb(200,30,120)' -draw 'rectangle 16,310 40,322' \
        -fill black -draw "text 48,302 'constant: all one value (zeros, 0xFF padding)'" \
        -draw "text 48,322 'bytes that cannot be read'" \
        "$folder/map-legend.png"
    echo "$folder/map-legend.png"
    exit 0
fi

output=$1
image=$2
target=$3
scratch_shot=$(mktemp --suffix=.png)
trap 'rm -f "$scratch_shot"' EXIT
window_named() {
    for _ in $(seq 50); do
        xwininfo -name "$1" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    xwininfo -name "$1" | awk '/Window id:/ { print $4 }'
}
openbox >/dev/null 2>&1 &
sleep 1
"$repo/build/release/app/kelto" "$image" &
kelto=$!
window=$(window_named Kelto)
xdotool windowmove "$window" 0 0
xdotool windowfocus --sync "$window"
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
for _ in $(seq 10); do key Tab; done  # from the input field to "Hex view >>"
key space
sleep 1
xdotool windowsize "$window" 760 900
sleep 1.5
# Ctrl+P scans the file and opens the pieces list beside the dialog: the map marks the pieces.
# Esc closes the list again, so that it covers nothing of the picture.
xdotool windowfocus --sync "$window"
key ctrl+p
sleep 2
key Escape  # the list closes; its pieces stay marked
xdotool windowfocus --sync "$window"
sleep 0.5
# The strip: the column of the window, near its right edge, whose pixels go from the zeros'
# grey to other colours; its rows run from its first to its last coloured pixel. A click at the
# squashfs's row brings it to the view's top row.
import -window "$window" "$scratch_shot"
width=$(identify -format %w "$scratch_shot")
x=$((width - 30))
read -r top bottom < <(convert "$scratch_shot" -crop 1x10000+$x+0 txt:- |
    awk -F'[,:]' '/srgb\(160,160,160\)/ { if (!first) first = $2; if (!done) last = $2; next }
                  first { done = 1 } END { print first, last }')
size=$(stat -c %s "$image")
# The zeros run from 512 bytes in to the squashfs: the first grey row is about 1/size of the way
# in, the last one just above the squashfs.
rows=$(((bottom - top + 1) * size / (target - 512)))
y=$((top + target * rows / size + 2))
xdotool mousemove --window "$window" "$x" "$y" click 1
sleep 0.3
xdotool mousemove --window "$window" 20 20  # away, so that no tooltip covers the picture
sleep 1
import -frame -window "$window" "$output"
kill "$kelto"
echo "$output"
