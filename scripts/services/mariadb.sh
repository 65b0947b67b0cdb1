# Sourced by scripts/test.sh: a throwaway MariaDB server on 127.0.0.1 (a free port, its
# own data folder in a temporary folder, no binary log, no durable flushes) and its
# driver in the private ODBC driver list (scripts/lib/odbc.sh), for the data access
# tests. Exports KX_TEST_MARIADB_ODBC (an ODBC connection string for user kx on
# database kxtest, which may create tables, views, indexes and procedures there, and
# databases of its own named kx_... for tests that want one to themselves); the
# server is stopped by its process id at exit, also when tests fail.
# shellcheck source=../lib/at-exit.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/at-exit.sh"
# shellcheck source=../lib/odbc.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/odbc.sh"
kx_mariadb_start() {
    local server=/usr/sbin/mariadbd
    if [ ! -x "$server" ] || ! command -v mariadb-install-db >/dev/null; then
        echo "mariadb service: mariadbd or mariadb-install-db missing (mariadb-server)" >&2
        return 0
    fi
    local dir
    dir=$(mktemp -d /tmp/kx-mariadb.XXXXXX)
    chmod 755 "$dir"
    kx_odbc_driver "MariaDB Unicode" "$KX_ODBC_LIB/libmaodbc.so"
    kx_at_exit "kx_mariadb_stop '$dir'"

    # The server refuses to run as root; under root it runs as mysql.
    local user
    user=$(id -un)
    if [ "$(id -u)" -eq 0 ]; then
        user=mysql
        chown "$user": "$dir"
    fi
    # --no-defaults: nothing from the machine's /etc/mysql; root is reached through
    # the socket without a password.
    if ! mariadb-install-db --no-defaults --user="$user" --datadir="$dir/data" \
        --auth-root-authentication-method=normal --skip-test-db \
        >"$dir/install.log" 2>&1; then
        echo "mariadb service: mariadb-install-db failed: $(tail -5 "$dir/install.log")" >&2
        return 0
    fi
    local port
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$server" --no-defaults --user="$user" --datadir="$dir/data" --socket="$dir/mysqld.sock" \
        --pid-file="$dir/mysqld.pid" --log-error="$dir/server.log" --bind-address=127.0.0.1 \
        --port="$port" --skip-name-resolve --skip-log-bin --innodb-flush-log-at-trx-commit=0 \
        --innodb-doublewrite=0 --innodb-buffer-pool-size=32M --character-set-server=utf8mb4 \
        --collation-server=utf8mb4_general_ci >"$dir/server.out" 2>&1 &
    KX_MARIADB_PID=$!
    export KX_MARIADB_PID
    local ready=""
    for _ in $(seq 1 300); do
        if mariadb-admin --no-defaults --socket="$dir/mysqld.sock" -u root ping >/dev/null 2>&1; then
            ready=1
            break
        fi
        kill -0 "$KX_MARIADB_PID" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$ready" ]; then
        echo "mariadb service: start failed: $(tail -5 "$dir/server.log")" >&2
        return 0
    fi
    if ! mariadb --no-defaults --socket="$dir/mysqld.sock" -u root >"$dir/setup.log" 2>&1 <<'SQL'; then
CREATE DATABASE kxtest;
CREATE USER 'kx'@'%' IDENTIFIED BY 'kx';
GRANT ALL PRIVILEGES ON kxtest.* TO 'kx'@'%';
GRANT ALL PRIVILEGES ON `kx\_%`.* TO 'kx'@'%';
SQL
        echo "mariadb service: setup failed: $(cat "$dir/setup.log")" >&2
        return 0
    fi
    export KX_TEST_MARIADB_ODBC="Driver={MariaDB Unicode};Server=127.0.0.1;Port=$port;Database=kxtest;Uid=kx;Pwd=kx;"
}
kx_mariadb_stop() {
    local dir=$1
    if [ -n "${KX_MARIADB_PID:-}" ]; then
        # SIGTERM: a normal shutdown.
        kill -TERM "$KX_MARIADB_PID" 2>/dev/null
        for _ in $(seq 1 100); do
            kill -0 "$KX_MARIADB_PID" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$KX_MARIADB_PID" 2>/dev/null
        wait "$KX_MARIADB_PID" 2>/dev/null
    fi
    rm -rf "$dir"
}
kx_mariadb_start
