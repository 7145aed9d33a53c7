#!/usr/bin/env bash
# What a screen reader reads of the hex view: kelto runs on the display with the desktop's
# accessibility bus (at-spi2-core) on a private session bus (dbus-run-session), the panel is
# unfolded and the view takes the focus with a selection, as a user does with the keyboard, and
# screen-reader-dump.py reads the window tree through AT-SPI (python3-pyatspi) as Orca would, prints
# it and checks the view's role, name and description and the pick buttons' names. Needs a display
# (run it under tests/platform/ui/run-gui-test), xdotool and xwininfo.
#
#   tests/app/screen-reader-dump.sh KELTO
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")
if [ "${1:-}" != --inside ]; then
    exec dbus-run-session -- "$0" --inside "$1"
fi
kelto=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelto-atspi-XXXXXX")
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; rm -rf "$scratch"' EXIT
# The toolkit connects to the accessibility bus only when it is asked to (run-gui-test leaves it
# off for the other tests).
unset NO_AT_BRIDGE
export GDK_BACKEND=x11
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$scratch/bus.log" 2>&1 &
pids+=($!)
printf 'Kelto reads this file. 0123456789 The quick brown fox jumps over the lazy dog.\n' >"$scratch/input.bin"
"$kelto" "$scratch/input.bin" >"$scratch/kelto.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xwininfo -name Kelto >/dev/null 2>&1 && break
    sleep 0.1
done
window=$(xwininfo -name Kelto | awk '/Window id:/ { print $4 }')
xdotool windowfocus --sync "$window"
# Keys reach the dialog in order, each handled before the next: Tab from the input field to
# "Hex view >>", Space unfolds the panel, Tab goes on to the view, Shift+Right selects.
keys=()
for _ in $(seq 10); do keys+=(Tab); done
xdotool key --clearmodifiers "${keys[@]}" space Tab shift+Right shift+Right shift+Right
# The reader waits until the view has the focus with that selection, or gives up after a while.
/usr/bin/python3 "$here/screen-reader-dump.py"
