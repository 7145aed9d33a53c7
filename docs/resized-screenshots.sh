#!/usr/bin/env bash
# Takes the screenshots of the main dialog made larger by the user, its panel unfolded and the
# view showing README.md: docs/dialog-resized.png at scale 1 on a 1600x1000 screen,
# docs/dialog-resized-scale2.png at GDK_SCALE=2 on a 2560x1600 screen, and
# docs/dialog-small-screen-scale2.png at GDK_SCALE=2 on a 1920x1200 screen, which is lower than
# the dialog's template: there the dialog opens as tall as the screen, with a lower view, and is
# not resized. Each runs kelto on a private Xvfb display under openbox, which frames the window
# and keeps its size limits; xdotool unfolds the panel and resizes the window as a user drags its
# frame. Needs what docs/screenshot.sh needs; scripts/install-deps installs it.
#
#   docs/resized-screenshots.sh [FOLDER]
# KELTO_SCREENSHOT_SERVER=N takes display :N instead of the first free one.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)

if [ -z "${KELTO_SCREENSHOT_DISPLAY:-}" ]; then
    folder=$(realpath -m "${1:-$repo/docs}")
    cmake -S "$repo" -B "$repo/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$repo/build/release" -j"$(nproc)" --target kelto >/dev/null
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelto-shot-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    server=(--auto-servernum)
    [ -z "${KELTO_SCREENSHOT_SERVER:-}" ] || server=(--server-num="$KELTO_SCREENSHOT_SERVER")
    # name, screen, scale, and the client size to drag the window to in the screen's pixels
    # (none: as it opens)
    while read -r name screen scale size; do
        HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
        GSETTINGS_BACKEND=memory KELTO_SCREENSHOT_DISPLAY=1 GDK_SCALE="$scale" \
            xvfb-run "${server[@]}" --server-args="-screen 0 ${screen}x24 -nolisten tcp" \
            env -u DBUS_SESSION_BUS_ADDRESS "$0" "$folder/$name.png" "$size"
    done <<'EOF'
dialog-resized 1600x1000 1 900x760
dialog-resized-scale2 2560x1600 2 2200x1500
dialog-small-screen-scale2 1920x1200 2 none
EOF
    exit 0
fi

output=$1
size=$2
# Waits until a window of that name is on the screen and prints its id.
window_named() {
    for _ in $(seq 50); do
        xwininfo -name "$1" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    xwininfo -name "$1" | awk '/Window id:/ { print $4 }'
}
# The window's client size, as xwininfo tells it.
size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

openbox >/dev/null 2>&1 &
sleep 1
cd "$repo"
"$repo/build/release/app/kelto" README.md &
kelto=$!
window=$(window_named Kelto)
xdotool windowmove "$window" 0 0
xdotool windowfocus --sync "$window"
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
for _ in $(seq 10); do key Tab; done  # from the input field to "Hex view >>"
key space
sleep 1
echo "$(basename "$output"): unfolded $(size_of "$window")" >&2
if [ "$size" != none ]; then
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    sleep 1
    echo "$(basename "$output"): resized to $(size_of "$window")" >&2
fi
import -frame -window "$window" "$output"
kill "$kelto"
echo "$output"
