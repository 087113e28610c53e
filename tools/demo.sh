#!/usr/bin/env bash
# Installs, builds and starts the program on a ready demo database. Without a
# display it runs under Xvfb, saves a screenshot of the main window and prints its
# path. Running it again reuses the database, the folders and the configuration.
set -euo pipefail
. "$(dirname "$0")/common.sh"

install_packages
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/quelvora-xdg}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
build_tree build Release --target tabelas
start_firebird

if ! as_root test -e "$FB_DATA/quelvora.fdb"; then
    echo "creating the demo database $FB_DATA/quelvora.fdb"
    (cd /tmp && "$QUELVORA_ROOT/tools/create-database.sh" "127.0.0.1:$FB_ALIAS" --demo)
fi

drive_c=${QUELVORA_DRIVE_C:-$HOME/.quelvora/c}
# The suite's folder; with its skip marker SaltaTab.db the program opens without a login.
mkdir -p "$drive_c/quelvora"

demo_configuration

program="$QUELVORA_ROOT/build/bin/tabelas"
if [ -n "${DISPLAY:-}" ]; then
    exec "$program"
fi
shot="$QUELVORA_ROOT/build/tabelas-demo.png"
rm -f "$shot"
QUELVORA_SNAPSHOT="$shot" xvfb-run -a -s "-screen 0 1024x768x24" "$program"
[ -s "$shot" ] || { echo "no screenshot was made" >&2; exit 1; }
echo "$shot"
