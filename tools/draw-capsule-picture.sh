#!/usr/bin/env bash
# Draws resources/capsulas.jpg, the capsule volume picture of the capsules editor, with
# a small Qt program (fonts-liberation2 and Qt's JPEG writer, both among the packages).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC "$root/tools/capsule_picture.cpp" $(pkg-config --cflags --libs Qt6Gui) -o "$work/draw"
QT_QPA_PLATFORM=offscreen "$work/draw" "$root/resources/capsulas.jpg"
echo "resources/capsulas.jpg"
