#!/usr/bin/env bash
# Tries the work-station package as a technician would, on a machine without the build
# tools: installs it with apt, starts the installed program, makes it fault and reads its
# report, upgrades and removes it. Run as root: tools/package-check.sh PACKAGE.deb
# (tools/fresh-check.sh runs it in a fresh minimal Debian 12 tree).
set -euo pipefail
deb=$(realpath "$1")
step() { echo "package check: $*"; }
fail() { echo "package check failed: $*" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
apt-get update -q >/dev/null
apt-get install -y -q --no-install-recommends "$deb" >/tmp/package-install.log 2>&1 ||
    { tail -n 30 /tmp/package-install.log >&2; fail "apt-get could not install $deb"; }
step "installed $(dpkg-query -W -f='${Package} ${Version}' quelvora-tabelas)"
for tool in g++ cmake ninja-build qt6-base-dev firebird-dev; do
    ! dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q 'install ok installed' ||
        fail "the package pulled in the build tool $tool"
done
for file in /opt/quelvora/tabelas /opt/quelvora/dadevi-options /opt/quelvora/dadevi-notice \
    /opt/quelvora/QUELVORA.INI /usr/share/applications/quelvora-tabelas.desktop; do
    [ -e "$file" ] || fail "$file is missing"
done
command -v tabelas >/dev/null || fail "tabelas is not on the PATH"
dadevi-options /opt/quelvora/tabelas show | grep -q '^ProgramVersion=1\.' ||
    fail "the program's stored version is missing"

export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/package-check-xdg HOME=/tmp/package-check-home
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$HOME"
QUELVORA_QUIT_WHEN_SHOWN=1 timeout 60 tabelas || fail "the installed program did not start and quit"
step "the installed program starts"

# A fault in a running program: the report must name the program's source lines. No
# dialog here, nobody would answer it.
dadevi-options /opt/quelvora/tabelas set DialogKind=0
tabelas &
pid=$!
sleep 3
kill -SEGV "$pid"
{ wait "$pid"; } 2>/dev/null || true
log=$HOME/DadeviLog/tabelas.dlf
[ -s "$log" ] || fail "no report in $log"
grep -Eq 'main\.cpp.*[0-9]' "$log" || fail "the report in $log names no source line of main.cpp"
step "a fault of the installed program is reported with source lines"

# The technician's configuration outlives an upgrade and a removal.
sed -i 's/127\.0\.0\.1/192.0.2.10/' /opt/quelvora/QUELVORA.INI
apt-get install -y -q --reinstall "$deb" >/dev/null 2>&1 || fail "the reinstall failed"
grep -q 192.0.2.10 /opt/quelvora/QUELVORA.INI || fail "the reinstall replaced the edited QUELVORA.INI"
apt-get remove -y -q quelvora-tabelas >/dev/null 2>&1 || fail "the removal failed"
[ ! -e /opt/quelvora/tabelas ] && ! command -v tabelas >/dev/null || fail "the removal left the program"
grep -q 192.0.2.10 /opt/quelvora/QUELVORA.INI || fail "the removal lost the edited QUELVORA.INI"
step "the edited configuration outlives a reinstall and the removal"
