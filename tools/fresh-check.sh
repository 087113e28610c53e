#!/usr/bin/env bash
# Tries the README's two commands as a new user would: builds a minimal Debian 12
# tree with debootstrap, clones the current commit into it, and runs tools/demo.sh
# (twice: the second run must reuse everything) and then tools/test.sh inside it
# with a clean environment; then builds the work-station package there and installs
# and tries it (tools/package-check.sh) in a second, untouched copy of the minimal
# tree. Prints each command's time and result, then tidies up.
# Needs root, the package registry and a few GiB of disk; not part of CI.
#
#   tools/fresh-check.sh [--keep]     --keep leaves the tree for a look afterwards
set -euo pipefail
. "$(dirname "$0")/common.sh"

keep=no
[ "${1:-}" = --keep ] && keep=yes
[ "$(id -u)" = 0 ] || { echo "fresh-check.sh runs as root (debootstrap, chroot, mounts)" >&2; exit 1; }

work=$(mktemp -d /var/tmp/quelvora-fresh.XXXXXX)
tree=$work/tree
station=$work/station
logs=$work/logs
mkdir -p "$logs"
stopped_outside=no
results=()

# The demo runs in this machine's network (it installs from the registry), so its
# server takes port 3050: one already running here is stopped for those runs and
# started again after them. The test runs need no registry once the demo installed
# everything; they run in a network of their own with only a loopback.
processes_in_tree() {
    local dir
    for dir in /proc/[0-9]*; do
        [ "$(readlink "$dir/root" 2>/dev/null)" = "$tree" ] && echo "${dir#/proc/}"
    done
    return 0
}

stop_tree_processes() {
    local pids
    pids=$(processes_in_tree)
    # shellcheck disable=SC2086
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
    sleep 1
}

# mount_system ROOT and unmount_system ROOT: what a chroot needs of this machine.
mount_system() {
    mount -t proc proc "$1/proc"
    mount -t sysfs sys "$1/sys"
    mount --bind /dev "$1/dev"
    mount -t devpts devpts "$1/dev/pts" 2>/dev/null || true
    mount -t tmpfs tmpfs "$1/dev/shm"
}

unmount_system() {
    local mount
    for mount in dev/shm dev/pts dev sys proc; do
        mountpoint -q "$1/$mount" 2>/dev/null && umount -l "$1/$mount"
    done
    return 0
}

tidy() {
    stop_tree_processes
    unmount_system "$tree"
    unmount_system "$station"
    if [ "$keep" = yes ]; then
        echo "the trees stay in $tree and $station; logs in $logs"
    elif grep -qF -e " $tree/" -e " $station/" /proc/mounts; then
        # Deleting through a mount left in place would delete this machine's /dev.
        echo "the tree $tree or $station still has mounts; they are left in place" >&2
    else
        rm -rf --one-file-system "$tree" "$station"
        echo "logs in $logs"
    fi
    if [ "$stopped_outside" = yes ]; then
        echo "starting this machine's Firebird server again"
        start_firebird || true
    fi
}
trap tidy EXIT

# The mirror and the settings apt uses here.
mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $3 == "bookworm" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[ -n "$mirror" ] || { echo "no Debian mirror found in apt's sources" >&2; exit 1; }

command -v debootstrap >/dev/null || {
    echo "installing debootstrap"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >"$logs/debootstrap-install.log" 2>&1
}

echo "building a minimal Debian 12 tree in $tree"
start=$SECONDS
debootstrap --variant=minbase bookworm "$tree" "$mirror" >"$logs/debootstrap.log" 2>&1 || {
    tail -n 20 "$logs/debootstrap.log" >&2
    exit 1
}
echo "  done in $((SECONDS - start)) s"

# apt inside the tree reads the same sources and the same access settings; nothing
# else of this machine goes in.
cp /etc/apt/sources.list.d/*.sources "$tree/etc/apt/sources.list.d/" 2>/dev/null && : >"$tree/etc/apt/sources.list"
for conf in /etc/apt/apt.conf.d/*; do
    grep -q '^Acquire::' "$conf" && cp "$conf" "$tree/etc/apt/apt.conf.d/"
done
cp /etc/resolv.conf "$tree/etc/resolv.conf"
# An installed system has the hosts file its installer writes; debootstrap leaves it out.
printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$tree/etc/hosts"
# A work station without the build tools, for the package.
cp -a "$tree" "$station"

mount_system "$tree"

git clone -q "$QUELVORA_ROOT" "$tree/root/quelvora"
commit=$(git -C "$QUELVORA_ROOT" rev-parse --short HEAD)
git -C "$tree/root/quelvora" checkout -q "$commit"
echo "cloned $(git -C "$tree/root/quelvora" log -1 --format='%h %s')"

if [ -n "$(firebird_pids)" ] || port_open 127.0.0.1 || port_open ::1; then
    echo "stopping this machine's Firebird server for the check (port 3050 is shared with the tree)"
    stop_firebird
    stopped_outside=yes
fi

# enter_tree COMMAND: the command line that runs COMMAND in the tree's clone with a
# clean environment.
enter_tree() {
    echo chroot "$tree" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        TERM=dumb /bin/bash -c "'cd /root/quelvora && $1'"
}

# run_twice NAME NETWORK COMMAND: runs COMMAND twice in a row in the tree, in this
# machine's network (shared) or in one network of its own for both runs (own), each
# run's output in logs/NAME.log and logs/NAME-again.log.
run_twice() {
    local name=$1 network=$2 command=$3 run status seconds
    local script="
        for run in $name $name-again; do
            start=\$SECONDS
            $(enter_tree "$command") </dev/null >$logs/\$run.log 2>&1
            echo \$? \$((SECONDS - start)) >$logs/\$run.status
        done"
    if [ "$network" = own ]; then
        unshare --net /bin/bash -c "ip link set lo up && $script"
    else
        /bin/bash -c "$script"
    fi
    for run in "$name" "$name-again"; do
        read -r status seconds <"$logs/$run.status"
        results+=("$(printf '%-22s exit %3d  %5d s' "$run" "$status" "$seconds")")
        echo "${results[-1]}"
        [ "$status" = 0 ] || tail -n 30 "$logs/$run.log"
    done
}

count_servers() {
    local guards=0 servers=0 pid
    for pid in $(processes_in_tree); do
        case $(cat "/proc/$pid/comm" 2>/dev/null) in
            fbguard) guards=$((guards + 1)) ;;
            firebird) servers=$((servers + 1)) ;;
        esac
    done
    echo "$guards guard, $servers server"
}

echo "running tools/demo.sh in the tree, twice"
run_twice demo shared 'tools/demo.sh'
tail -n 1 "$logs/demo.log" | sed 's/^/  printed: /'
servers_after_demo=$(count_servers)
echo "  Firebird processes after two demo runs: $servers_after_demo"
stop_tree_processes
if [ "$stopped_outside" = yes ]; then
    echo "starting this machine's Firebird server again"
    start_firebird || true
    stopped_outside=no
fi
echo "running tools/test.sh in the tree, twice"
run_twice test own 'tools/test.sh'
grep -E '^([0-9]+% tests passed|The following tests FAILED)' "$logs/test.log" "$logs/test-again.log" | sed 's/^/  /' || true
servers_after_test=$(count_servers)
echo "  Firebird processes after two test runs: $servers_after_test"

echo "building the package in the tree and trying it on a work station without build tools"
start=$SECONDS
status=0
/bin/bash -c "$(enter_tree 'tools/package.sh')" </dev/null >"$logs/package.log" 2>&1 || status=$?
if [ "$status" = 0 ]; then
    deb=$tree$(tail -n 1 "$logs/package.log")
    cp "$deb" "$station/root/" && cp "$tree/root/quelvora/tools/package-check.sh" "$station/root/"
    mount_system "$station"
    chroot "$station" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
        /bin/bash /root/package-check.sh "/root/$(basename "$deb")" </dev/null >"$logs/package-check.log" 2>&1 || status=$?
    unmount_system "$station"
    echo "  package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"
fi
results+=("$(printf '%-22s exit %3d  %5d s' package "$status" $((SECONDS - start)))")
echo "${results[-1]}"
[ "$status" = 0 ] || tail -n 30 "$logs/package.log" "$logs/package-check.log" 2>/dev/null
warnings=$(cat "$logs/demo.log" "$logs/test.log" | grep -c ': warning: ' || true)
echo "compiler warnings in the builds: $warnings"

echo
echo "summary ($commit):"
printf '  %s\n' "${results[@]}"
echo "  warnings: $warnings"
echo "  Firebird after two demo runs: $servers_after_demo; after two test runs: $servers_after_test"
failed=no
[ "$servers_after_demo" = "1 guard, 1 server" ] && [ "$servers_after_test" = "1 guard, 1 server" ] || failed=yes
for line in "${results[@]}"; do
    [[ $line == *"exit   0"* ]] || failed=yes
done
[ "$failed" = no ] && [ "$warnings" = 0 ]
