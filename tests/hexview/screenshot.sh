#!/usr/bin/env bash
# Takes docs/hexview.png: the hex view in a dialog (hexview_showcase) on a private Xvfb display,
# with bytes, a selection and the caret, as a person would see it. Needs ImageMagick (import),
# which scripts/install-deps installs.
#
#   tests/hexview/screenshot.sh [OUTPUT.png]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
output=$(realpath -m "${1:-$repo/docs/hexview.png}")
folder="$repo/build/showcase"

if [ -z "${KELTO_SHOWCASE_DISPLAY:-}" ]; then
    "$repo/scripts/install-deps"
    cmake -S "$repo" -B "$folder" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
    cmake --build "$folder" -j"$(nproc)" --target hexview_showcase >/dev/null
    KELTO_SHOWCASE_DISPLAY=1 "$repo/tests/platform/ui/run-gui-test" "$0" "$output"
    echo "$output"
    exit 0
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelto-showcase-XXXXXX")
trap 'touch "$scratch/done"; rm -rf "$scratch"' EXIT
"$folder/tests/hexview/hexview_showcase" --until "$scratch/done" >"$scratch/out" &
showcase=$!
for _ in $(seq 100); do
    grep -q '^ready' "$scratch/out" && break
    kill -0 "$showcase" 2>/dev/null || { echo "hexview_showcase ended early" >&2; exit 1; }
    sleep 0.1
done
read -r _ x y width height < <(grep '^ready' "$scratch/out")
mkdir -p "$(dirname "$output")"
import -window root -crop "${width}x${height}+${x}+${y}" +repage "$output"
touch "$scratch/done"
wait "$showcase"
