# shellcheck shell=bash
# Helpers shared by scripts/test, scripts/demo and friends. Source it after
# `set -euo pipefail`; it installs the exit trap that runs registered cleanups
# and names the step that failed.

KEST_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
KEST_BUILD_DIR="${KEST_BUILD_DIR:-build}"
# Relative build folders are taken from the repository root, whatever the caller's cwd.
[[ "$KEST_BUILD_DIR" = /* ]] || KEST_BUILD_DIR="$KEST_ROOT/$KEST_BUILD_DIR"

# The Debian python, never a pyenv shim: aiosmtpd and the port helpers live there.
KEST_PYTHON=/usr/bin/python3

# The stack of DESIGN.md, plus what the fuzz build and the raw-database benchmarks need.
KEST_PACKAGES=(
    cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
    qt6-charts-dev libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc libgl-dev xvfb xauth
    fonts-dejavu-core poppler-utils libcurl4-openssl-dev pxlib-dev python3-aiosmtpd postgresql-15
    ccache sqlite3
    libsqlite3-dev libpq-dev clang libclang-rt-14-dev
)

KEST_STEP="start"
KEST_AT_EXIT=()

kest_log() { printf '==> %s\n' "$*"; }
kest_warn() { printf 'warning: %s\n' "$*" >&2; }
kest_die() {
    printf 'error: %s\n' "$*" >&2
    exit 1
}

# Names the step now running, so a failure anywhere below says where it happened.
kest_step() {
    KEST_STEP="$1"
    kest_log "$1"
}

# Registers a function to run on exit (last registered runs first).
kest_at_exit() { KEST_AT_EXIT+=("$1"); }

_kest_on_exit() {
    local rc=$?
    trap - EXIT INT TERM HUP
    set +e
    local i
    for ((i = ${#KEST_AT_EXIT[@]} - 1; i >= 0; i--)); do
        "${KEST_AT_EXIT[i]}"
    done
    if ((rc != 0)); then
        printf '\nFAILED in step "%s" (exit code %d)\n' "$KEST_STEP" "$rc" >&2
    fi
    exit "$rc"
}
trap _kest_on_exit EXIT
# Signals end the script through the EXIT trap, so cleanups run on Ctrl-C too.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

kest_is_root() { [[ "$(id -u)" -eq 0 ]]; }

kest_install_packages() {
    kest_step "check packages"
    local missing=() pkg status
    for pkg in "${KEST_PACKAGES[@]}"; do
        status="$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)"
        [[ "$status" == ii* ]] || missing+=("$pkg")
    done
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    if ! kest_is_root; then
        printf 'Missing packages; install them with:\n  sudo apt-get install -y --no-install-recommends %s\n' \
            "${missing[*]}" >&2
        exit 1
    fi
    kest_step "install packages: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# Compiler cache and runtime folder for everything the scripts start.
kest_setup_environment() {
    export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/ccache}"
    export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
    # Paths are rewritten relative to the checkout and the working folder is left out of
    # the hash, so a fresh clone elsewhere (CI) reuses what a developer build compiled.
    export CCACHE_BASEDIR="$KEST_ROOT"
    export CCACHE_NOHASHDIR=true
    mkdir -p "$CCACHE_DIR"

    # Qt warns about (and some parts refuse) a missing or shared runtime folder.
    XDG_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kest-xdg.XXXXXX")"
    chmod 0700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    kest_at_exit _kest_remove_runtime_dir
}
_kest_remove_runtime_dir() { rm -rf "$XDG_RUNTIME_DIR"; }

# Configures (cheap when nothing changed) and builds; extra arguments name targets.
# KEST_BUILD_TYPE (default RelWithDebInfo) lets a build folder kept for benchmarks stay Release.
kest_build() {
    kest_step "configure ($KEST_BUILD_DIR)"
    cmake -S "$KEST_ROOT" -B "$KEST_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${KEST_BUILD_TYPE:-RelWithDebInfo}"
    kest_step "build ($KEST_BUILD_DIR)"
    local targets=()
    local target
    for target in "$@"; do
        targets+=(--target "$target")
    done
    cmake --build "$KEST_BUILD_DIR" "${targets[@]}"
}

# A TCP port on 127.0.0.1 that was free a moment ago.
kest_free_port() {
    "$KEST_PYTHON" -c '
import socket
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    print(s.getsockname()[1])
'
}

# Waits until host:port accepts connections; gives up after the timeout, or at once
# when the given server process has died.
kest_wait_for_port() {
    local host="$1" port="$2" timeout="$3" pid="${4:-}"
    local deadline=$((SECONDS + timeout))
    while ((SECONDS < deadline)); do
        if "$KEST_PYTHON" -c '
import socket, sys
try:
    socket.create_connection((sys.argv[1], int(sys.argv[2])), timeout=1).close()
except OSError:
    sys.exit(1)
' "$host" "$port"; then
            return 0
        fi
        if [[ -n "$pid" ]] && ! kill -0 "$pid" 2>/dev/null; then
            printf 'error: the server process (pid %s) exited before listening on %s:%s\n' \
                "$pid" "$host" "$port" >&2
            return 1
        fi
        sleep 0.2
    done
    printf 'error: nothing accepted connections on %s:%s within %ss\n' "$host" "$port" "$timeout" >&2
    return 1
}

# A random password of URL-safe characters (safe inside SQL quotes and connection strings).
kest_random_password() {
    "$KEST_PYTHON" -c 'import secrets; print(secrets.token_urlsafe(24))'
}
