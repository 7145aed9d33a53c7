#!/usr/bin/env bash
# Start-up of the dialog: the time from starting kelto until its dialog is on the screen and
# drawn, against the same time of zenity --info, a small GTK dialog program, in the same run on
# the same display. Prints both medians and their ratio; the target is kelto/zenity <= 1.5.
#
#   bench/startup.sh [--runs N]
#
# Runs on a private Xvfb display. Each program is started, its window waited for (mapped, with
# its title, and the first drawing into it reported by the display's DAMAGE extension), and then
# ended; the two programs alternate after one untimed warm-up each. Exits non-zero only when a
# window does not appear; a ratio over the target is reported as FAIL.
set -euo pipefail

runs=21
while [ $# -gt 0 ]; do
    case "$1" in
        --runs) [ $# -ge 2 ] || { echo "usage: bench/startup.sh [--runs N]" >&2; exit 2; }; runs=$2; shift 2 ;;
        *) echo "usage: bench/startup.sh [--runs N]   (default 21 runs)" >&2; exit 2 ;;
    esac
done
[[ "$runs" =~ ^[0-9]+$ ]] && [ "$runs" -ge 1 ] || { echo "--runs needs a positive number" >&2; exit 2; }

repo=$(cd "$(dirname "$0")/.." && pwd)
build="$repo/build/bench-startup"
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelto >/dev/null
c++ -O2 -std=c++17 -o "$build/window-start" "$repo/bench/window-start.cpp" -lX11 -lXdamage

if [ -z "${KELTO_STARTUP_DISPLAY:-}" ]; then
    # Once more on a private display, with a throwaway home so that no settings leak in.
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelto-startup-XXXXXX")
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_CACHE_HOME="$scratch/home/.cache" GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
    KELTO_STARTUP_DISPLAY=1 \
        xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
        env -u DBUS_SESSION_BUS_ADDRESS "$0" --runs "$runs"
    exit $?
fi

probe="$build/window-start"
kelto=("$build/app/kelto")
zenity=(zenity --info --text "Kelto start-up")
timeout_ms=20000

"$probe" Kelto "$timeout_ms" "${kelto[@]}" >/dev/null
"$probe" Information "$timeout_ms" "${zenity[@]}" >/dev/null 2>&1

kelto_times=()
zenity_times=()
for ((run = 1; run <= runs; run++)); do
    k=$("$probe" Kelto "$timeout_ms" "${kelto[@]}")
    z=$("$probe" Information "$timeout_ms" "${zenity[@]}" 2>/dev/null)
    kelto_times+=("$k")
    zenity_times+=("$z")
    printf 'run %2d: kelto %7.1f ms  zenity %7.1f ms\n' "$run" "$k" "$z"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
kelto_median=$(median "${kelto_times[@]}")
zenity_median=$(median "${zenity_times[@]}")
awk -v k="$kelto_median" -v z="$zenity_median" 'BEGIN {
    ratio = k / z
    printf "\n| case | kelto | zenity --info | ratio | target | result |\n| --- | --- | --- | --- | --- | --- |\n"
    printf "| start-up to the first drawn window (median) | %.1f ms | %.1f ms | %.2f | <= 1.50 | %s |\n",
           k, z, ratio, ratio <= 1.5 ? "PASS" : "FAIL"
}'
