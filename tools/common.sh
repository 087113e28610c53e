# Shared steps of demo.sh and test.sh: packages, database server, build.
# Sourced, not run.

QUELVORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
FB_PASSWORD=quillsand
FB_ALIAS='C:\quelvora\dados\quelvora.bd'
FB_DATA=/var/lib/firebird/3.0/data
FB_CONF=/etc/firebird/3.0

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
    local wanted missing=()
    mapfile -t wanted < "$QUELVORA_ROOT/tools/packages.txt"
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "firebird3.0-server shared/firebird/sysdba_password/first_install password $FB_PASSWORD" | as_root debconf-set-selections
    echo "firebird3.0-server shared/firebird/enabled boolean true" | as_root debconf-set-selections
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

server_up() {
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

start_firebird() {
    # The Windows path of the suite resolves through an alias line; the server
    # rereads databases.conf on every attach.
    if ! grep -qF "$FB_ALIAS" "$FB_CONF/databases.conf"; then
        echo "$FB_ALIAS = $FB_DATA/quelvora.fdb" | as_root tee -a "$FB_CONF/databases.conf" >/dev/null
    fi
    if ! server_up; then
        as_root mkdir -p /var/run/firebird3.0
        as_root chown firebird:firebird /var/run/firebird3.0
        as_root setpriv --reuid=firebird --regid=firebird --init-groups \
            /usr/sbin/fbguard -daemon -forever -pidfile /var/run/firebird3.0/firebird.pid
        for _ in $(seq 50); do server_up && break; sleep 0.2; done
    fi
    server_up || { echo "the Firebird server did not start" >&2; return 1; }
}

# build_tree DIR BUILD_TYPE [--target T] [cmake options...]
build_tree() {
    local dir=$1 type=$2 target=()
    shift 2
    if [ "${1:-}" = --target ]; then target=(--target "$2"); shift 2; fi
    cmake -S "$QUELVORA_ROOT" -B "$QUELVORA_ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
    cmake --build "$QUELVORA_ROOT/$dir" "${target[@]}"
}
