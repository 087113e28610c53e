#!/usr/bin/env bash
# Makes the pictures of docs/ from a fresh demo database: the login, the table menu
# after logging in as DEMO, and every editor screen built so far. The program
# screen-tour of the build drives the real window and editors as a user would and
# grabs each screen on Qt's offscreen platform, so neither a display nor an X server
# is needed. The user's own demo database and folders are left alone.
set -euo pipefail
. "$(dirname "$0")/common.sh"

install_packages
start_firebird
build_tree build Release --target screen-tour
demo_configuration

export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-/tmp/quelvora-xdg}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# The server writes the database as its own user: a file of its own under /tmp.
database=/tmp/quelvora-screens-$$.fdb
work=$(mktemp -d /tmp/quelvora-screens.XXXXXX)
trap 'as_root rm -f "$database"; rm -rf "$work"' EXIT
(cd /tmp && "$QUELVORA_ROOT/tools/create-database.sh" "127.0.0.1:$database" --demo)

# The suite's folder without the skip marker, so that the login opens.
export QUELVORA_DRIVE_C=$work/c
mkdir -p "$QUELVORA_DRIVE_C/quelvora"

mkdir -p "$QUELVORA_ROOT/docs"
cd "$QUELVORA_ROOT"
QT_QPA_PLATFORM=offscreen build/bin/screen-tour docs "127.0.0.1:$database"
