#!/usr/bin/env bash
# Builds the work-station package quelvora-tabelas_<version>_amd64.deb from this tree and
# prints its path last. Install it with: apt-get install ./quelvora-tabelas_<version>_amd64.deb
set -euo pipefail
. "$(dirname "$0")/common.sh"

install_packages
# The build tree of tools/demo.sh; only the two installed programs are built, and the
# package is made from their files.
build_tree build Release --target tabelas --target dadevi-options --target dadevi-notice -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cd "$QUELVORA_ROOT/build"
rm -f quelvora-tabelas_*.deb
cpack -G DEB >cpack.log 2>&1 || { tail -n 30 cpack.log >&2; exit 1; }
ls "$PWD"/quelvora-tabelas_*_amd64.deb
