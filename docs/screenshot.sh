#!/usr/bin/env bash
# Takes the screenshot of the dialog in docs/dialog.png, with --about the one of the About box in
# docs/about.png, or with --user-trial the one in docs/user-trial.png: a gzip member found in a
# tar with the panel's search and made the range, as the README walks through it. With --insert,
# the one in docs/dialog-insert.png: Insert chosen, to put a member cut out of a tar back at its
# place. With --unfolded, the dialog with its panel unfolded, a file shown and a few bytes
# selected. kelto
# runs on a private Xvfb display, with the openbox window manager for the frame and caption when
# it is installed. --scale 2 runs it as on a HiDPI screen (GDK_SCALE=2, on a 2560x1600 display),
# --dark under the dark theme (GTK_THEME=Adwaita:dark). --looks takes the pictures of the looks
# at scale 1 and 2, light and dark, folded and unfolded: docs/looks-scale{1,2}-{light,dark}-
# {folded,unfolded}.png. Needs ImageMagick (import), xwininfo (x11-utils) and, for the About box,
# the trial and the unfolded panel, xdotool, which drives the dialog as a person would;
# scripts/install-deps installs them.
#
#   docs/screenshot.sh [--scale 2] [--dark] [--about | --user-trial | --unfolded | --insert] [OUTPUT.png]
#   docs/screenshot.sh --looks
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --looks ]; then
    for scale in 1 2; do
        for theme in light dark; do
            dark=()
            [ "$theme" = light ] || dark=(--dark)
            "$0" --scale "$scale" "${dark[@]}" "$repo/docs/looks-scale$scale-$theme-folded.png"
            "$0" --scale "$scale" "${dark[@]}" --unfolded "$repo/docs/looks-scale$scale-$theme-unfolded.png"
        done
    done
    exit 0
fi
looks=()
scale=1
while :; do
    case "${1:-}" in
    --scale) scale=$2; looks+=(--scale "$2"); shift 2 ;;
    --dark) looks+=(--dark); export GTK_THEME=Adwaita:dark; shift ;;
    *) break ;;
    esac
done
export GDK_SCALE=$scale
screen=1024x768
[ "$scale" = 1 ] || screen=2560x1600
shot=()
default=dialog.png
case "${1:-}" in
--about) shot=(--about) default=about.png; shift ;;
--user-trial) shot=(--user-trial) default=user-trial.png; shift ;;
--unfolded) shot=(--unfolded) default=dialog-unfolded.png; shift ;;
--insert) shot=(--insert) default=dialog-insert.png; shift ;;
esac
about=()
[ "${shot[*]}" != --about ] || about=(--about)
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
        xvfb-run --auto-servernum --server-args="-screen 0 ${screen}x24 -nolisten tcp" \
        env -u DBUS_SESSION_BUS_ADDRESS "$0" "${looks[@]}" "${shot[@]}" "$output"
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
if [ "${shot[*]}" = --user-trial ]; then
    # A tar whose second member is a .tar.gz: its gzip header begins at 0x600, after the first
    # member's header and data and the second's header.
    trial=$(mktemp -d "${TMPDIR:-/tmp}/kelto-trial-XXXXXX")
    trap 'rm -rf "$trial"' EXIT
    mkdir "$trial/logs"
    seq 1 40000 | sed 's/^/kelto trial line /' > "$trial/logs/trial.log"
    tar -C "$trial" -czf "$trial/member.tar.gz" logs
    printf 'A firmware bundle: the logs are the second member.\n' > "$trial/README"
    tar -C "$trial" -cf "$trial/container.tar" README member.tar.gz
    length=$(stat -c %s "$trial/member.tar.gz")
    # The range the picture shows is the member, whole: gzip accepts it.
    tail -c +$((0x600 + 1)) "$trial/container.tar" | head -c "$length" | gzip -t
    rm -r "$trial/logs" "$trial/member.tar.gz" "$trial/README"
    cd "$trial"
    "$repo/build/release/app/kelto" container.tar &
elif [ "${shot[*]}" = --unfolded ]; then
    # A folder of a fixed name, which the picture shows in the input field.
    sample=${TMPDIR:-/tmp}/kelto-screenshot
    mkdir -p "$sample"
    trap 'rm -rf "$sample"' EXIT
    # Text and bytes of every value: all three columns have something to show.
    { head -c 400 "$repo/README.md"; seq 0 255 | LC_ALL=C awk '{ printf "%c", $1 }'; } > "$sample/sample.bin"
    "$repo/build/release/app/kelto" "$sample/sample.bin" &
elif [ "${shot[*]}" = --insert ]; then
    # The member of the tar above cut out of it: its 512-byte header stays at 0x400, and the
    # member's bytes, cut at 0x600, lie in member.tar.gz, ready to go back.
    trial=$(mktemp -d "${TMPDIR:-/tmp}/kelto-trial-XXXXXX")
    trap 'rm -rf "$trial"' EXIT
    mkdir "$trial/logs"
    seq 1 40000 | sed 's/^/kelto trial line /' > "$trial/logs/trial.log"
    tar -C "$trial" -czf "$trial/member.tar.gz" logs
    printf 'A firmware bundle: the logs are the second member.\n' > "$trial/README"
    tar -C "$trial" -cf "$trial/whole.tar" README member.tar.gz
    length=$(stat -c %s "$trial/member.tar.gz")
    { head -c $((0x600)) "$trial/whole.tar"; tail -c +$((0x600 + length + 1)) "$trial/whole.tar"; } \
        > "$trial/container.tar"
    rm -r "$trial/logs" "$trial/README" "$trial/whole.tar"
    cd "$trial"
    "$repo/build/release/app/kelto" container.tar &
else
    "$repo/build/release/app/kelto" &
fi
kelto=$!
window=$(window_named Kelto)
if [ "${shot[*]}" = --user-trial ]; then
    # As the README tells it: unfold the panel (the input named on the command line is shown),
    # find the gzip header, make the match the range with Ctrl+R, choose Offset and type the
    # member's length, then name the output.
    # The unfolded dialog must fit on the screen.
    xdotool windowmove "$window" 0 0
    xdotool windowfocus --sync "$window"
    key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
    for _ in $(seq 10); do key Tab; done  # from the input field to "Hex view >>"
    key space
    sleep 1
    key Tab Tab  # the view, then the search text
    xdotool type --delay 50 '\x1f\x8b\x08'
    key Return
    key ctrl+r
    # "O&ffset" shares its letter with "&Find next": the first Alt+F goes to Offset, Space
    # chooses it, and Tab goes on to its field.
    key alt+f space Tab ctrl+a
    xdotool type --delay 50 "$length"
    key alt+o
    xdotool type --delay 50 member.tar.gz
    sleep 1
fi
if [ "${shot[*]}" = --unfolded ]; then
    xdotool windowmove "$window" 0 0
    xdotool windowfocus --sync "$window"
    key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
    for _ in $(seq 10); do key Tab; done  # from the input field to "Hex view >>"
    key space
    sleep 1
    key Tab shift+Right shift+Right shift+Right  # the view, its first two bytes selected
    sleep 0.5
fi
if [ "${shot[*]}" = --insert ]; then
    # Alt+N chooses "I&nsert range from file", Alt+L goes to the "Piece fi&le" field, Alt+A to
    # the start address.
    xdotool windowfocus --sync "$window"
    key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
    key alt+n alt+l
    xdotool type --delay 50 member.tar.gz
    key alt+a
    xdotool type --delay 50 0x600
    sleep 1
fi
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
