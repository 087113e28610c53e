#!/usr/bin/env bash
# Installs what the project needs, starts the database server, builds, and runs
# the whole test suite twice: a normal build and one under ASan and UBSan.
set -euo pipefail
. "$(dirname "$0")/common.sh"

install_packages
start_firebird
mkdir -p /tmp/quelvora-xdg && chmod 700 /tmp/quelvora-xdg

build_tree build Release
(cd "$QUELVORA_ROOT/build" && ctest --output-on-failure -j2)

build_tree build-san Debug -DQUELVORA_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$QUELVORA_ROOT/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Tests labelled nosan exercise signal and unwinder hooks that the sanitizers own.
(cd "$QUELVORA_ROOT/build-san" && ctest --output-on-failure -j2 -LE nosan)
