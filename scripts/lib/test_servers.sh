# shellcheck shell=bash
# Throwaway servers for the tests: a PostgreSQL 15 cluster and an SMTP sink, both
# on 127.0.0.1 at free ports, in temporary folders removed on exit. Source after
# common.sh. Each start function exports the KEST_TEST_* variables the tests read.

KEST_PG_BIN=/usr/lib/postgresql/15/bin
KEST_PG_DIR=""
KEST_PG_PID=""
KEST_SMTP_DIR=""
KEST_SMTP_PID=""

# initdb, pg_ctl and postgres refuse to run as root: there they run as the
# postgres system user, in a folder it owns.
_kest_pg_tool() {
    local tool="$1"
    shift
    if kest_is_root; then
        (cd "$KEST_PG_DIR" && runuser -u postgres -- "$KEST_PG_BIN/$tool" "$@")
    else
        "$KEST_PG_BIN/$tool" "$@"
    fi
}

_kest_pg_show_log() {
    local log
    for log in "$KEST_PG_DIR/initdb.log" "$KEST_PG_DIR/server.log"; do
        if [[ -f "$log" ]]; then
            printf -- '--- %s (last lines)\n' "$log" >&2
            tail -n 40 "$log" >&2
        fi
    done
}

kest_start_postgres() {
    kest_step "start PostgreSQL"
    [[ -x "$KEST_PG_BIN/postgres" ]] || kest_die "PostgreSQL 15 is not installed at $KEST_PG_BIN"
    if kest_is_root; then
        # /tmp, not $TMPDIR: the postgres user must be able to reach the folder.
        KEST_PG_DIR="$(mktemp -d /tmp/kest-pg.XXXXXX)"
    else
        KEST_PG_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kest-pg.XXXXXX")"
    fi
    kest_at_exit kest_stop_postgres

    local port superPassword
    port="$(kest_free_port)"
    superPassword="$(kest_random_password)"
    KEST_TEST_PG_PASSWORD="$(kest_random_password)"
    (umask 077 && printf '%s\n' "$superPassword" >"$KEST_PG_DIR/superuser.pw")
    mkdir -m 0700 "$KEST_PG_DIR/socket"
    if kest_is_root; then
        id postgres >/dev/null 2>&1 || kest_die "the postgres system user is missing (package postgresql-15)"
        chown -R postgres:postgres "$KEST_PG_DIR"
    fi

    if ! _kest_pg_tool initdb -D "$KEST_PG_DIR/data" -U postgres --pwfile="$KEST_PG_DIR/superuser.pw" \
        --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$KEST_PG_DIR/initdb.log" 2>&1; then
        _kest_pg_show_log
        kest_die "initdb failed"
    fi
    rm -f "$KEST_PG_DIR/superuser.pw"

    # Durability costs time and buys nothing in a cluster that lives for one run.
    cat >>"$KEST_PG_DIR/data/postgresql.conf" <<EOF

listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$KEST_PG_DIR/socket'
fsync = off
synchronous_commit = off
full_page_writes = off
EOF

    # A child of this script rather than a daemon from pg_ctl: its exit is reaped here
    # instead of being left to init.
    _kest_pg_tool postgres -D "$KEST_PG_DIR/data" >"$KEST_PG_DIR/server.log" 2>&1 </dev/null &
    KEST_PG_PID=$!
    local deadline=$((SECONDS + 60))
    until "$KEST_PG_BIN/pg_isready" -q -h 127.0.0.1 -p "$port"; do
        if ! kill -0 "$KEST_PG_PID" 2>/dev/null || ((SECONDS >= deadline)); then
            _kest_pg_show_log
            kest_die "PostgreSQL did not start"
        fi
        sleep 0.2
    done

    # Passwords reach psql through a password file, never the command line.
    (umask 077 && printf '127.0.0.1:%s:*:postgres:%s\n127.0.0.1:%s:*:kest:%s\n' \
        "$port" "$superPassword" "$port" "$KEST_TEST_PG_PASSWORD" >"$KEST_PG_DIR/pgpass")

    # The server would log a failing statement with its text; keep the password out of the log.
    if ! PGPASSFILE="$KEST_PG_DIR/pgpass" "$KEST_PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 \
        -h 127.0.0.1 -p "$port" -U postgres -d postgres >/dev/null <<EOF; then
SET log_min_error_statement = panic;
-- CREATEROLE: the tests make client roles as kest-setup --client-role does.
CREATE ROLE kest LOGIN CREATEDB CREATEROLE PASSWORD '$KEST_TEST_PG_PASSWORD';
CREATE DATABASE kest_test OWNER kest ENCODING 'UTF8';
EOF
        _kest_pg_show_log
        kest_die "could not create the role kest and the database kest_test"
    fi
    if ! PGPASSFILE="$KEST_PG_DIR/pgpass" "$KEST_PG_BIN/psql" -X -q -t -v ON_ERROR_STOP=1 \
        -h 127.0.0.1 -p "$port" -U kest -d kest_test -c 'SELECT 1' >/dev/null; then
        _kest_pg_show_log
        kest_die "the role kest cannot log in to kest_test with its password"
    fi

    export KEST_TEST_PG_HOST=127.0.0.1
    export KEST_TEST_PG_PORT="$port"
    export KEST_TEST_PG_USER=kest
    export KEST_TEST_PG_PASSWORD
    export KEST_TEST_PG_DATABASE=kest_test
    kest_log "PostgreSQL 15 on 127.0.0.1:$port (database kest_test, role kest)"
}

kest_stop_postgres() {
    [[ -n "$KEST_PG_DIR" && -d "$KEST_PG_DIR" ]] || return 0
    if [[ -n "$KEST_PG_PID" ]] && kill -0 "$KEST_PG_PID" 2>/dev/null; then
        if ! _kest_pg_tool pg_ctl -D "$KEST_PG_DIR/data" -m fast -w -t 30 stop >/dev/null 2>&1; then
            local pid
            pid="$(head -n 1 "$KEST_PG_DIR/data/postmaster.pid" 2>/dev/null || true)"
            if [[ "$pid" =~ ^[0-9]+$ ]]; then
                kest_warn "PostgreSQL did not stop in time; sending SIGQUIT to $pid"
                kill -QUIT "$pid" 2>/dev/null || true
            fi
        fi
        _kest_wait_for_exit "$KEST_PG_PID" 10
    fi
    KEST_PG_PID=""
    rm -rf "$KEST_PG_DIR"
    KEST_PG_DIR=""
}

kest_start_smtp_sink() {
    kest_step "start SMTP sink"
    KEST_SMTP_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kest-smtp.XXXXXX")"
    kest_at_exit kest_stop_smtp_sink
    local port
    port="$(kest_free_port)"
    # -n: stay the current user (as root it would switch to nobody and lose the maildir).
    "$KEST_PYTHON" -m aiosmtpd -n -l "127.0.0.1:$port" -c aiosmtpd.handlers.Mailbox \
        "$KEST_SMTP_DIR/maildir" >"$KEST_SMTP_DIR/sink.log" 2>&1 </dev/null &
    KEST_SMTP_PID=$!
    if ! kest_wait_for_port 127.0.0.1 "$port" 20 "$KEST_SMTP_PID"; then
        printf -- '--- SMTP sink output\n' >&2
        cat "$KEST_SMTP_DIR/sink.log" >&2
        kest_die "the SMTP sink did not start"
    fi
    export KEST_TEST_SMTP_HOST=127.0.0.1
    export KEST_TEST_SMTP_PORT="$port"
    export KEST_TEST_SMTP_MAILDIR="$KEST_SMTP_DIR/maildir"
    kest_log "SMTP sink on 127.0.0.1:$port (maildir $KEST_TEST_SMTP_MAILDIR)"
}

kest_stop_smtp_sink() {
    if [[ -n "$KEST_SMTP_PID" ]] && kill -0 "$KEST_SMTP_PID" 2>/dev/null; then
        kill -TERM "$KEST_SMTP_PID" 2>/dev/null || true
        _kest_wait_for_exit "$KEST_SMTP_PID" 5
    fi
    KEST_SMTP_PID=""
    [[ -z "$KEST_SMTP_DIR" ]] || rm -rf "$KEST_SMTP_DIR"
    KEST_SMTP_DIR=""
}

# Waits a bounded time for a child of this script to end, then kills and reaps it.
_kest_wait_for_exit() {
    local pid="$1" seconds="$2"
    local deadline=$((SECONDS + seconds))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
