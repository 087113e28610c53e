# Shared steps of demo.sh, screenshots.sh and test.sh: packages, database server, build.
# Sourced, not run.

QUELVORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FB_PASSWORD=quillsand
FB_ALIAS='C:\quelvora\dados\quelvora.bd'
FB_DATA=/var/lib/firebird/3.0/data
FB_CONF=/etc/firebird/3.0

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

FB_PIDFILE=/var/run/firebird3.0/firebird.pid

install_packages() {
    local wanted missing=() log
    mapfile -t wanted < "$QUELVORA_ROOT/tools/packages.txt"
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $FB_PASSWORD" | as_root debconf-set-selections
    echo "firebird3.0-server shared/firebird/enabled boolean true" | as_root debconf-set-selections
    # apt's own output goes to a file; it is shown when apt fails.
    log=$(mktemp /tmp/quelvora-apt.XXXXXX)
    echo "installing ${#missing[@]} packages with apt-get: ${missing[*]}"
    echo "on a new machine this downloads several hundred megabytes and takes a few minutes"
    if ! as_root apt-get update -q >"$log" 2>&1 ||
        ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
            "${missing[@]}" >>"$log" 2>&1; then
        echo "apt-get failed; its last lines:" >&2
        tail -n 40 "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
    echo "packages installed"
}

# port_open ADDRESS: something accepts connections on port 3050 there.
port_open() {
    (exec 3<>"/dev/tcp/$1/3050") 2>/dev/null
}

# The program and the scripts connect to 127.0.0.1.
server_up() {
    port_open 127.0.0.1
}

# Process ids of the guard and the server, running or left behind by an earlier start.
# Only those of this machine's root: a server of a chroot or container beside it is
# none of ours.
firebird_pids() {
    local dir name
    for dir in /proc/[0-9]*; do
        name=$(cat "$dir/comm" 2>/dev/null) || continue
        case $name in fbguard | firebird) [ "$dir/root" -ef / ] && echo "${dir#/proc/}" ;; esac
    done
    return 0
}

stop_firebird() {
    local pids
    pids=$(firebird_pids)
    [ -n "$pids" ] || return 0
    # The guard restarts a server it loses, so it goes first; a server that ignores
    # SIGTERM is killed after a few seconds.
    # shellcheck disable=SC2086
    as_root kill -TERM $pids 2>/dev/null || true
    for _ in $(seq 25); do
        [ -n "$(firebird_pids)" ] || break
        sleep 0.2
    done
    pids=$(firebird_pids)
    # shellcheck disable=SC2086
    [ -z "$pids" ] || as_root kill -KILL $pids 2>/dev/null || true
    as_root rm -f "$FB_PIDFILE"
}

configure_firebird() {
    local conf=$FB_CONF/firebird.conf
    # The Windows path of the suite resolves through an alias line; the server
    # rereads databases.conf on every attach.
    if ! grep -qF "$FB_ALIAS" "$FB_CONF/databases.conf"; then
        echo "$FB_ALIAS = $FB_DATA/quelvora.fdb" | as_root tee -a "$FB_CONF/databases.conf" >/dev/null
    fi
    # Debian's configuration binds the server to "localhost", which is ::1 where
    # /etc/hosts names ::1 localhost (any ordinary install); bind where we connect.
    if ! grep -qx 'RemoteBindAddress = 127.0.0.1' "$conf"; then
        as_root sed -i 's/^[[:space:]]*RemoteBindAddress\b/#&/' "$conf"
        echo 'RemoteBindAddress = 127.0.0.1' | as_root tee -a "$conf" >/dev/null
    fi
}

start_firebird() {
    configure_firebird
    server_up && return 0
    # A server that runs but does not listen on 127.0.0.1 (bound to ::1 by the old
    # configuration, or still starting) is stopped: never a second one beside it.
    if [ -n "$(firebird_pids)" ] || port_open ::1; then
        echo "a Firebird server runs but does not accept connections on 127.0.0.1:3050; restarting it"
        stop_firebird
    fi
    as_root mkdir -p "$(dirname "$FB_PIDFILE")"
    as_root chown firebird:firebird "$(dirname "$FB_PIDFILE")"
    as_root setpriv --reuid=firebird --regid=firebird --init-groups \
        /usr/sbin/fbguard -daemon -forever -pidfile "$FB_PIDFILE"
    for _ in $(seq 75); do
        server_up && return 0
        sleep 0.2
    done
    if port_open ::1; then
        echo "the Firebird server is listening on ::1 only, not on 127.0.0.1:3050" >&2
    elif [ -n "$(firebird_pids)" ]; then
        echo "the Firebird server runs (pids $(firebird_pids | tr '\n' ' ')) but accepts no connection on 127.0.0.1:3050" >&2
    else
        echo "the Firebird server did not start; see /var/log/firebird/firebird3.0.log" >&2
    fi
    return 1
}

# build_tree DIR BUILD_TYPE [--target T]... [cmake options...]
build_tree() {
    local dir=$1 type=$2 targets=()
    shift 2
    while [ "${1:-}" = --target ]; do targets+=("$2"); shift 2; done
    cmake -S "$QUELVORA_ROOT" -B "$QUELVORA_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$QUELVORA_ROOT/$dir" ${targets[@]+--target "${targets[@]}"}
}

# demo_configuration: the configuration file beside the programs of build/bin, naming
# the local server, unless one is there already.
demo_configuration() {
    local ini="$QUELVORA_ROOT/build/bin/QUELVORA.INI"
    [ -e "$ini" ] && return 0
    mkdir -p "$(dirname "$ini")"
    # The work station's first configuration, as the package installs it.
    cp "$QUELVORA_ROOT/packaging/QUELVORA.INI" "$ini"
}
