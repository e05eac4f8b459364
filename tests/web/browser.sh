#!/usr/bin/env bash
# The service with its web console on 127.0.0.1, driven by a real browser (browser_test.cjs), which
# starts and restarts the service itself. Sound goes to SDL's disk driver, never to a real device.
# Usage: browser.sh RINGVALE NODE_MODULES DATA
set -euo pipefail
exe="$(realpath "$1")" modules="$(realpath "$2")" data="$(realpath "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export RINGVALE_HOME="$work/home" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
mkdir -p "$RINGVALE_HOME"
cp "$data/square_a.wav" "$RINGVALE_HOME/bell.wav"
cp "$data/square_b.wav" "$RINGVALE_HOME/alarm.wav"
cp "$data/square_a.wav" "$work/上课铃.wav"
# A bell an hour ahead (the page shows it as the next), on every day.
next=$(date -d "+1 hour" +%H:%M:00)
[ "$(date -d "+1 hour" +%F)" = "$(date +%F)" ] || next=23:59:00
printf '*{%s;1;1;1;1;1;1;1;1;%s;;;;;;;;;;;;;;;;;;;;;}\r\n' "$RINGVALE_HOME/bell.wav" "$next" > "$RINGVALE_HOME/春季作息表.INI"
echo "$next" > "$RINGVALE_HOME/next-bell.txt"
for user in op:operator viewer:viewer admin:admin; do
    echo "correct horse battery" | "$exe" --web-user "${user%%:*}" "${user##*:}" >/dev/null
done
source "$(dirname "$0")/../app/waitfor.sh"
port=$(free_port)
feed_port=$(free_port)
NODE_PATH="$modules" node "$(dirname "$0")/browser_test.cjs" "$exe" "$port" "$RINGVALE_HOME" "$work/上课铃.wav" \
    "$modules/axe-core/axe.min.js" "$feed_port" "${RINGVALE_SCREENSHOTS:-}"
