# Sourced by scripts/test.sh: a throwaway PostgreSQL 15 cluster on 127.0.0.1 (trust
# authentication, fsync off) and its driver in the private ODBC driver list
# (scripts/lib/odbc.sh), for the data access tests. Exports KX_TEST_PG_ODBC (an ODBC
# connection string), ODBCSYSINI and ODBCINI; the cluster is stopped by its process id
# at exit, also when tests fail.
# shellcheck source=../lib/at-exit.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/at-exit.sh"
# shellcheck source=../lib/odbc.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/odbc.sh"
kx_postgres_start() {
    local bin=/usr/lib/postgresql/15/bin
    [ -x "$bin/initdb" ] || { echo "postgres service: $bin/initdb missing" >&2; return 0; }
    local dir
    dir=$(mktemp -d /tmp/kx-pg.XXXXXX)
    chmod 755 "$dir"
    kx_odbc_driver "PostgreSQL Unicode" "$KX_ODBC_LIB/psqlodbcw.so" Debug=0 CommLog=0
    kx_at_exit "kx_postgres_stop '$dir'"

    local as_pg=()
    if [ "$(id -u)" -eq 0 ]; then
        chown postgres: "$dir"
        as_pg=(runuser -u postgres --)
    fi
    if ! "${as_pg[@]}" "$bin/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C \
        --no-sync >"$dir/initdb.log" 2>&1; then
        echo "postgres service: initdb failed: $(tail -5 "$dir/initdb.log")" >&2
        return 0
    fi
    local port
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    if ! "${as_pg[@]}" "$bin/pg_ctl" -D "$dir/data" -w -t 30 -l "$dir/server.log" \
        -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
        start >/dev/null; then
        echo "postgres service: start failed: $(tail -5 "$dir/server.log")" >&2
        return 0
    fi
    KX_POSTGRES_PID=$(head -1 "$dir/data/postmaster.pid")
    export KX_POSTGRES_PID
    if ! "${as_pg[@]}" psql -q -h 127.0.0.1 -p "$port" -U postgres -d postgres \
        -c "CREATE DATABASE kxtest" >/dev/null 2>"$dir/psql.log"; then
        echo "postgres service: createdb failed: $(cat "$dir/psql.log")" >&2
        return 0
    fi
    export KX_TEST_PG_ODBC="Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$port;Database=kxtest;Uid=postgres;Pwd=;"
}
kx_postgres_stop() {
    local dir=$1
    if [ -n "${KX_POSTGRES_PID:-}" ]; then
        # SIGINT: PostgreSQL's fast shutdown.
        kill -INT "$KX_POSTGRES_PID" 2>/dev/null
        for _ in $(seq 1 100); do
            kill -0 "$KX_POSTGRES_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$KX_POSTGRES_PID" 2>/dev/null
    fi
    rm -rf "$dir"
}
kx_postgres_start
