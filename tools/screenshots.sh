#!/usr/bin/env bash
# Makes the pictures of docs/ from the demo database: the login, the table menu after
# logging in as DEMO, and the unit conversions editor. Runs the real program under
# Xvfb and drives it with the keyboard as a user would.
set -euo pipefail
. "$(dirname "$0")/common.sh"

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xdotool imagemagick >/dev/null
"$QUELVORA_ROOT/tools/demo.sh" >/dev/null # builds, starts the server, prepares the demo

drive_c=${QUELVORA_DRIVE_C:-$HOME/.quelvora/c}
rm -f "$drive_c/quelvora/SaltaTab.db" # the login must open
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/quelvora-xdg}

display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
program=""
trap 'kill $program 2>/dev/null; wait $program 2>/dev/null; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
"$QUELVORA_ROOT/build/bin/tabelas" &
program=$!

window=""
for _ in $(seq 50); do
    window=$(xdotool search --name "QUELVORA" 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "the main window did not appear" >&2; exit 1; }

shot() { sleep 0.7; import -window "$window" "$QUELVORA_ROOT/docs/$1"; echo "docs/$1"; }

mkdir -p "$QUELVORA_ROOT/docs"
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" --delay 30 "DEMO"
shot login.png
xdotool key --window "$window" Return
xdotool type --window "$window" --delay 30 "1234"
xdotool key --window "$window" Return
shot table-menu.png
xdotool key --window "$window" alt+o # "C&onversão de Unidades"
shot unit-conversions.png
