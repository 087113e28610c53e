#!/usr/bin/env bash
# Makes the pictures of the crash reporter's dialogs in docs/ from real faults of
# dadevi-demo under Xvfb: the classic dialog (dialog kind 2), and the detailed dialog
# (kind 3, opened expanded) on each of its pages. Each dialog is closed by its default
# button, and the fault's report must then be in the log.
set -euo pipefail
. "$(dirname "$0")/common.sh"

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xdotool imagemagick >/dev/null
build_tree build Release --target dadevi-demo
build_tree build Release --target dadevi-options
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/quelvora-xdg}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

work=$(mktemp -d)
display=:$((80 + RANDOM % 9))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp &
xvfb=$!
demo=""
trap '[ -z "$demo" ] || kill $demo 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"; true' EXIT
export DISPLAY=$display
export HOME=$work # the dialogs' window state file starts afresh
sleep 1
unset QT_QPA_PLATFORM

# fault KIND CAPTION [OPTION...]: runs the demo's access violation with that dialog kind and
# prints the dialog's window once it shows.
fault() {
    local kind=$1 caption=$2
    shift 2
    cp "$QUELVORA_ROOT/build/bin/dadevi-demo" "$work/dadevi-demo"
    "$QUELVORA_ROOT/build/bin/dadevi-options" "$work/dadevi-demo" set "DialogKind=$kind" \
        "LogLocation=$work/dadevi-demo.dlf" "$@" >/dev/null
    "$work/dadevi-demo" access-violation >"$work/output-$kind" 2>&1 &
    demo=$!
    window=""
    for _ in $(seq 100); do
        window=$(xdotool search --name "^$caption\$" 2>/dev/null | head -1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no window titled \"$caption\" for dialog kind $kind" >&2; exit 1; }
}

shot() { sleep 0.7; import -window "$window" "$QUELVORA_ROOT/docs/$1"; echo "docs/$1"; }

# close_and_check KIND KEY: the key of the dialog's OK button ends it; the process ends with
# the fault's exit code and the report is in the log.
close_and_check() {
    xdotool key --window "$window" "$2" 2>/dev/null || true # the window is gone before the key is up
    local status=0
    wait $demo || status=$?
    demo=""
    [ "$status" = 1 ] || { echo "dadevi-demo ended with $status" >&2; cat "$work/output-$1" >&2; exit 1; }
    grep -qs "EAccessViolation" "$work/dadevi-demo.dlf" || { echo "no report in the log" >&2; exit 1; }
    rm -f "$work/dadevi-demo.dlf"
}

mkdir -p "$QUELVORA_ROOT/docs"
fault 2 dadevi-demo
shot crash-classic-dialog.png
close_and_check 2 Return

fault 3 "Error occurred" DialogFlags=415 # expanded
for page in general call-stack modules processes assembler cpu; do
    shot "crash-detailed-$page.png"
    xdotool key --window "$window" ctrl+Tab
done
close_and_check 3 alt+o
