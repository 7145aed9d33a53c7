#!/usr/bin/env bash
# Takes the screenshot of the dialog in docs/dialog.png, or with --about the one of the About box
# in docs/about.png: kelto on a private Xvfb display, with the openbox window manager for the
# frame and caption when it is installed. Needs ImageMagick (import), xwininfo (x11-utils) and,
# for the About box, xdotool, which opens it from the dialog's system menu as a person would;
# scripts/install-deps installs them.
#
#   docs/screenshot.sh [--about] [OUTPUT.png]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
about=()
if [ "${1:-}" = "--about" ]; then
    about=(--about)
    shift
fi
default=dialog.png
[ ${#about[@]} -eq 0 ] || default=about.png
output=$(realpath -m "${1:-$repo/docs/$default}")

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
        env -u DBUS_SESSION_BUS_ADDRESS "$0" "${about[@]}" "$output"
    exit $?
fi

# Waits until a window of that name is on the screen and prints its id.
window_named() {
    for _ in $(seq 50); do
        xwininfo -name "$1" >/dev/null 2>&1 && break
        sleep 0.1
    done
    sleep 1
    xwininfo -name "$1" | awk '/Window id:/ { print $4 }'
}

if command -v openbox >/dev/null; then
    openbox >/dev/null 2>&1 &
    sleep 1
fi
"$repo/build/release/app/kelto" &
kelto=$!
window=$(window_named Kelto)
if [ ${#about[@]} -ne 0 ]; then
    # A right-click on the dialog's free top-left corner shows the system menu; its last entry
    # is "About Kelto...".
    read -r x y < <(xwininfo -id "$window" |
        awk '/Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print x, y }')
    xdotool mousemove $((x + 4)) $((y + 4)) click 3
    sleep 0.5
    xdotool key Up Return mousemove 0 0
    window=$(window_named "About Kelto...")
fi
import -frame -window "$window" "$output"
kill "$kelto"
echo "$output"
