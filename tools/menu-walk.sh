#!/usr/bin/env bash
# Walks through the whole table menu as a new user does, under Xvfb with real key
# presses and mouse clicks: logs in as DEMO, then opens and leaves each editor of
# tools/menu-walk.list, and at last leaves the program with "Sair"; once in milligram
# and once in gram conversion mode. A step fails when its editor doesn't open or
# doesn't close, or when any other window comes up (a message box, a crash dialog).
# Uses the demo database of tools/demo.sh (made when missing), whose rows it leaves
# as they are (in gram mode the program rebuilds the milligram conversions from the
# gram ones as it ends); a copy of the program with a configuration of its own and a
# private folder for drive C leave the demo's files alone.
#
#     tools/menu-walk.sh [LIST]
set -euo pipefail
. "$(dirname "$0")/common.sh"

list=${1:-$QUELVORA_ROOT/tools/menu-walk.list}

if [ -z "${MENU_WALK_DISPLAY:-}" ]; then
    install_packages
    build_tree build Release --target tabelas >/dev/null
    start_firebird
    if ! as_root test -e "$FB_DATA/quelvora.fdb"; then
        echo "creating the demo database $FB_DATA/quelvora.fdb"
        (cd /tmp && "$QUELVORA_ROOT/tools/create-database.sh" "127.0.0.1:$FB_ALIAS" --demo)
    fi
    export MENU_WALK_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$list"
fi

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/quelvora-xdg}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
work=$(mktemp -d /tmp/quelvora-walk.XXXXXX)
export QUELVORA_DRIVE_C=$work/c QUELVORA_WALK_LOG=$work/walk.log
mkdir -p "$QUELVORA_DRIVE_C/quelvora" "$work/bin" # without the skip marker: the login opens
cp "$QUELVORA_ROOT/build/bin/tabelas" "$work/bin/"
log=$QUELVORA_WALK_LOG
program=""
trap 'stop_program; rm -rf "$work"' EXIT

mark=0
# Starts watching the log for what the next action brings.
mark() { mark=$(wc -l <"$log"); }
since() { tail -n +"$((mark + 1))" "$log"; }
# wait_for PATTERN [SECONDS]: a line after the mark matches.
wait_for() {
    local deadline=$((SECONDS + ${2:-5}))
    while [ "$SECONDS" -lt "$deadline" ]; do
        since | grep -qE "$1" && return 0
        kill -0 "$program" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
focused() { grep '^focus ' "$log" | tail -n 1 | cut -d' ' -f2; }
# Windows that came up since the mark are failures; each is answered with Enter.
other_windows() {
    local windows
    windows=$(since | grep '^window ' | cut -d' ' -f2- || true)
    [ -z "$windows" ] && return 1
    echo "$windows"
    xdotool key --clearmodifiers Return
    sleep 0.3
    return 0
}

# The program left behind by a walk that stopped: SIGTERM, then SIGKILL.
stop_program() {
    [ -n "$program" ] || return 0
    kill "$program" 2>/dev/null || true
    for _ in $(seq 30); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    program=""
}

failures=0
fail() {
    echo "FAILED $1"
    failures=$((failures + 1))
}

# Tab moves through the menu until `button` has the keyboard; then Enter presses it.
press_by_tab() {
    local button=$1 tries=0
    while [ "$(focused)" != "$button" ] && [ "$tries" -lt 40 ]; do
        xdotool key --clearmodifiers Tab
        sleep 0.1
        tries=$((tries + 1))
    done
    [ "$(focused)" = "$button" ] || return 1
    xdotool key --clearmodifiers Return
}

# walk MODE: one walk with the conversion mode MODE (UI/MG or UI/G).
walk() {
    echo "conversion mode $1:"
    # Labels in 1 to 48, values from 50, CR LF ends, as the suite writes the file.
    printf '%-48s %s\r\n' \
        "IP DO SERVIDOR CENTRAL.........................:" "127.0.0.1" \
        "COR DE FUNDO DAS TELAS.........................:" "-16777201" \
        "TIT.COL 4 F.FARMACEUTICA..(Preco Min./% Lucro).:" "Preco Min." \
        "USAR TABELA CONVERSAO DE UI PARA G OU PARA MG..:" "$1" >"$work/bin/QUELVORA.INI"
    : >"$log"
    mark=0
    "$work/bin/tabelas" >"$work/program.out" 2>&1 &
    program=$!
    wait_for '^(shown PainelLogin|focus EditNome)' 20 || { echo "the login did not open" >&2; return 1; }
    sleep 0.5
    mark
    # The box offers the account's name: typed over.
    xdotool key ctrl+a
    xdotool type --delay 60 DEMO
    xdotool key Tab
    xdotool type --delay 60 1234
    xdotool key Return
    wait_for '^hidden PainelLogin' 10 || { echo "the login did not close: $(since | tail -n 3)" >&2; return 1; }
    sleep 0.3

    while read -r button open leave; do
        case $button in '' | '#'*) continue ;; esac
        mark
        case $open in
        tab) press_by_tab "$button" || {
            fail "$button: it never took the keyboard"
            continue
        } ;;
        keys:*) xdotool key --clearmodifiers "${open#keys:}" ;;
        *) echo "unknown way to open: $open" >&2; return 2 ;;
        esac
        if ! wait_for '^shown Painel' 5; then
            windows=$(other_windows) || windows=""
            fail "$button: no editor opened${windows:+; came up: $windows}"
            continue
        fi
        panel=$(since | grep -m1 '^shown Painel' | cut -d' ' -f2)
        wait_for '^button ' 3 || true
        target=""
        for exit_button in $(echo "${leave#click:}" | tr ',' ' '); do
            target=$(since | grep "^button $exit_button " | tail -n 1 | cut -d' ' -f3-) && [ -n "$target" ] && break
        done
        if [ -z "$target" ]; then
            fail "$button: $panel shows none of ${leave#click:}"
            continue
        fi
        if windows=$(other_windows); then
            fail "$button: opening $panel brought up: $windows"
            continue
        fi
        mark
        # shellcheck disable=SC2086
        xdotool mousemove $target click 1
        if ! wait_for "^hidden $panel\$" 5; then
            windows=$(other_windows) || windows=""
            fail "$button: $panel did not close${windows:+; came up: $windows}"
            continue
        fi
        sleep 0.2
        if windows=$(other_windows); then
            fail "$button: leaving $panel brought up: $windows"
            continue
        fi
        echo "ok     $button opens and leaves $panel"
    done <"$list"

    # "Sair" ends the program.
    mark
    press_by_tab BotSair || fail "BotSair never took the keyboard"
    for _ in $(seq 50); do
        kill -0 "$program" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$program" 2>/dev/null; then
        windows=$(other_windows) || windows=""
        fail "the program did not end on Sair${windows:+; came up: $windows}"
    elif ! wait "$program"; then
        fail "the program ended with a failure: $(tail -n 5 "$work/program.out")"
    fi
}

for mode in UI/MG UI/G; do
    walk "$mode" || fail "the walk in mode $mode stopped"
    stop_program
done
[ "$failures" -eq 0 ] && echo "the walk went through the whole menu" || echo "$failures steps failed"
[ "$failures" -eq 0 ]
