#!/usr/bin/env bash
# Draws docs/entropy-plot.png, the picture of `kelto-cli --scan --plot` in the README: a disk
# image with an MBR and three partitions, one of zeros, one holding a squashfs of text and one an
# xz of the same text, with plain text between them. Builds kelto-cli in build/docs first. Needs
# sfdisk (fdisk), mksquashfs (squashfs-tools) and xz (xz-utils); scripts/install-deps installs them.
#
#   docs/entropy-plot.sh [OUTPUT.png]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$repo/docs/entropy-plot.png}
build=$repo/build/docs
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKELTO_GUI=OFF >/dev/null
cmake --build "$build" -j4 --target kelto-cli >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The same text for all: the manual pages of the system, as plain text.
mkdir text
find /usr/share/man/man1 -name '*.gz' | sort >pages
sed -n 1,400p pages | while read -r page; do
    gzip -dc "$page" >"text/$(basename "$page" .gz)"
done
mksquashfs text squash.img -comp gzip -quiet -no-progress >/dev/null
cat text/* >all.txt
head -c 6M all.txt | xz -6 >text.xz
squash_sectors=$((($(stat -c %s squash.img) + 511) / 512))
xz_sectors=$((($(stat -c %s text.xz) + 511) / 512))
# 1 MiB for the table, 12 MiB of zeros, the squashfs, 2 MiB of text, the xz.
zeros_start=2048 zeros_sectors=$((12 * 2048))
squash_start=$((zeros_start + zeros_sectors))
text_start=$(((squash_start + squash_sectors + 2047) / 2048 * 2048))
xz_start=$((text_start + 4096))
total=$((xz_start + xz_sectors + 2048))
truncate -s $((total * 512)) disk.img
printf '%s\n' "$zeros_start,$zeros_sectors,83" "$squash_start,$squash_sectors,83" "$xz_start,$xz_sectors,83" |
    sfdisk -q disk.img >/dev/null
dd if=squash.img of=disk.img bs=512 seek="$squash_start" conv=notrunc status=none
head -c 2M all.txt | dd of=disk.img bs=512 seek="$text_start" conv=notrunc status=none
dd if=text.xz of=disk.img bs=512 seek="$xz_start" conv=notrunc status=none
"$build/cli/kelto-cli" --scan --gaps --plot "$output" disk.img
echo "wrote $output"
