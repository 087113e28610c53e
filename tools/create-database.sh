#!/usr/bin/env bash
# create-database.sh DATABASE [--demo]
# Creates DATABASE (a server path such as 127.0.0.1:/tmp/x.fdb or an alias) with
# every table of the program, and with --demo the demo rows too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
db=$1
# isql reads a file given with -i byte for byte; what comes on its standard input
# passes its line editor, which drops the accented letters when LANG is unset or C.
script=$(mktemp /tmp/quelvora-create.XXXXXX.sql)
trap 'rm -f "$script"' EXIT
{
    echo "create database '$db' user 'SYSDBA' password '${FB_PASSWORD:-quillsand}' default character set WIN1252;"
    cat "$here/schema.sql"
    if [ "${2:-}" = --demo ]; then cat "$here/demo-data.sql"; fi
} > "$script"
isql-fb -q -ch UTF8 -b -i "$script"
