#!/usr/bin/env bash
# kxmigrate beside its anchor, in the same run on the same rows: a 200,000-row,
# 8-column table of an embedded database file copied to PostgreSQL through ODBC
#   kxmigrate (prepared inserts, one transaction)  vs  psql \copy of the same rows
#   as CSV (PostgreSQL's own bulk load), and kxmigrate's peak memory beside the
#   file's size (rows are streamed: memory does not grow with the table).
# The cluster is a throwaway one from scripts/services/postgres.sh unless
# KX_TEST_PG_ODBC names one (then PSQL_PORT must name its port for psql).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
tool=$build/bin/kxmigrate
[ -x "$tool" ] || cmake --build "$build" --target kxmigrate
rows=${KX_BENCH_ROWS:-200000}
work=$(mktemp -d /tmp/kx-migratebench.XXXXXX)
# shellcheck source=../../scripts/lib/at-exit.sh
source "$top/scripts/lib/at-exit.sh"
kx_at_exit "rm -rf '$work'"
if [ -z "${KX_TEST_PG_ODBC:-}" ]; then
    # shellcheck source=../../scripts/services/postgres.sh
    source "$top/scripts/services/postgres.sh"
fi
if [ -z "${KX_TEST_PG_ODBC:-}" ]; then
    echo "kxmigrate              no PostgreSQL cluster"
    exit 0
fi
port=${PSQL_PORT:-$(sed -n 's/.*Port=\([0-9]*\).*/\1/p' <<<"$KX_TEST_PG_ODBC")}
psql_run() { psql -q -h 127.0.0.1 -p "$port" -U postgres -d kxtest -v ON_ERROR_STOP=1 "$@"; }

schema="CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(50), city VARCHAR(30), amount DOUBLE, qty INTEGER, price CURRENCY, added DATETIME, note TEXT);"
sqlite3 "$work/t.db" "$schema
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO t SELECT i, 'name ' || i, 'city ' || (i % 1000), i * 1.25, i % 97, (i % 10000) / 100.0,
  printf('2024-%02d-%02d 12:%02d:00', 1 + i % 12, 1 + i % 28, i % 60), 'note number ' || i FROM n;"
sqlite3 -csv "$work/t.db" "SELECT * FROM t" >"$work/t.csv"
size_kib=$(( $(stat -c %s "$work/t.db") / 1024 ))
kx_at_exit "psql -q -h 127.0.0.1 -p '$port' -U postgres -d kxtest -c 'DROP TABLE IF EXISTS t, t_anchor' >/dev/null 2>&1"

seconds() { # runs "$@" and prints its wall seconds and peak resident KiB
    /usr/bin/time -o "$work/time" -f '%e %M' "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; return 1; }
    tail -1 "$work/time"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "rows: $rows, file: $size_kib KiB"
psql_run -c "DROP TABLE IF EXISTS t, t_anchor" 2>/dev/null
psql_run -c "CREATE TABLE t_anchor (id INTEGER PRIMARY KEY, name VARCHAR(50), city VARCHAR(30), amount DOUBLE PRECISION, qty INTEGER, price NUMERIC(19,4), added TIMESTAMP, note TEXT)"
read -r anchor _ < <(seconds psql -q -h 127.0.0.1 -p "$port" -U postgres -d kxtest -c "\\copy t_anchor FROM '$work/t.csv' WITH (FORMAT csv)")
read -r copy peak < <(seconds "$tool" "$work/t.db" "$KX_TEST_PG_ODBC")
copied=$(psql_run -At -c "SELECT count(*) FROM t")
printf 'kxmigrate %d rows %.2f s   anchor psql \\copy %.2f s   ratio %s\n' "$copied" "$copy" "$anchor" "$(ratio "$copy" "$anchor")"
printf 'kxmigrate peak %d KiB   file %d KiB\n' "$peak" "$size_kib"
