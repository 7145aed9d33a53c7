#!/usr/bin/env bash
# Takes the screenshot of the dialog in docs/dialog.png, with --about the one of the About box in
# docs/about.png, with --user-trial the one in docs/user-trial.png: a gzip member found in a
# tar with the panel's search and made the range, as the README walks through it, or with
# --insert the one in docs/dialog-insert.png: Insert chosen, to put a member cut out of a tar back
# at its place. kelto runs on
# a private Xvfb display, with the openbox window manager for the frame and caption when it is
# installed. Needs ImageMagick (import), xwininfo (x11-utils) and, for the About box and the
# trial, xdotool, which drives the dialog as a person would; scripts/install-deps installs them.
#
#   docs/screenshot.sh [--about | --user-trial | --insert] [OUTPUT.png]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
shot=()
default=dialog.png
case "${1:-}" in
--about) shot=(--about) default=about.png; shift ;;
--user-trial) shot=(--user-trial) default=user-trial.png; shift ;;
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
        xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -nolisten tcp" \
        env -u DBUS_SESSION_BUS_ADDRESS "$0" "${shot[@]}" "$output"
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
