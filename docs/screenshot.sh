#!/usr/bin/env bash
# Takes the screenshot of the dialog in docs/dialog.png: kelto on a private Xvfb display, with
# the openbox window manager for the frame and caption when it is installed. Needs ImageMagick
# (import) and xwininfo (x11-utils).
#
#   docs/screenshot.sh [OUTPUT.png]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${1:-$repo/docs/dialog.png}")

if [ -z "${KELTO_SCREENSHOT_DISPLAY:-}" ]; then
    cmake -S "$repo" -B "$repo/build/release" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$repo/build/release" -j"$(nproc)" --target kelto >/dev/null
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelto-shot-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
    GSETTINGS_BACKEND=memory KELTO_SCREENSHOT_DISPLAY=1 \
        xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" \
        env -u DBUS_SESSION_BUS_ADDRESS "$0" "$output"
    exit $?
fi

if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    sleep 1
fi
"$repo/build/release/app/kelto" &
kelto=$!
for _ in $(seq 50); do
    xwininfo -name Kelto >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1
window=$(xwininfo -name Kelto | awk '/Window id:/ { print $4 }')
import -frame -window "$window" "$output"
kill "$kelto"
echo "$output"
