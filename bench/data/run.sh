#!/usr/bin/env bash
# Data access benchmarks beside their anchors, measured in the same run on the same
# files: a 1,000,000-row, 8-column table.
#   open:   client cursor over all rows  vs  sqlite3 db "SELECT * FROM t" > /dev/null
#           (target: at most 1.5 times; peak memory at most 2.5 times the file size)
#   insert: the rows through a record set in one transaction  vs  sqlite3 .import
#           (target: at most 2 times)
#   server: first row through a server cursor (target: within 50 ms, under 64 MiB)
# and the same table on PostgreSQL through ODBC (a throwaway cluster from
# scripts/services/postgres.sh unless KX_TEST_PG_ODBC names one): the first row
# through a server cursor; a walk over every field of every row through a server
# cursor and the client cursor's open of all rows, each beside psql writing the
# same rows to /dev/null (target: at most 2 times), and the client cursor's peak
# memory beside the size of that text (target: at most 2.5 times).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
bench=$build/bin/kx_data_bench
[ -x "$bench" ] || cmake --build "$build" --target kx_data_bench
rows=${KX_BENCH_ROWS:-1000000}
work=$(mktemp -d /tmp/kx-databench.XXXXXX)
# shellcheck source=../../scripts/lib/at-exit.sh
source "$top/scripts/lib/at-exit.sh"
kx_at_exit "rm -rf '$work'"
schema="CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(50), city VARCHAR(30), amount DOUBLE, qty INTEGER, price CURRENCY, added DATETIME, note TEXT);"
sqlite3 "$work/t.db" "$schema
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO t SELECT i, 'name ' || i, 'city ' || (i % 1000), i * 1.25, i % 97, (i % 10000) / 100.0,
  printf('2024-%02d-%02d 12:%02d:00', 1 + i % 12, 1 + i % 28, i % 60), 'note number ' || i FROM n;"
sqlite3 -csv "$work/t.db" "SELECT * FROM t" >"$work/t.csv"
size_kib=$(( $(stat -c %s "$work/t.db") / 1024 ))

seconds() { # runs "$@" and prints its wall and CPU (user + system) seconds
    local TIMEFORMAT='%R %U %S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f %.3f\n", a[1], a[2] + a[3] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# Wall times suffer most when the machine is busy, so CPU times are shown as well.
echo "rows: $rows, file: $size_kib KiB"
read -r anchor anchor_cpu < <(seconds sqlite3 "$work/t.db" "SELECT * FROM t")
read -r ours ours_cpu peak < <("$bench" open "$work/t.db" 2>/dev/null)
printf 'open (client cursor)   %7.3f s   sqlite3 SELECT %7.3f s   ratio %s, CPU %.3f / %.3f s = %s (target <= 1.5)   peak %d KiB = %s x file (target <= 2.5)\n' \
    "$ours" "$anchor" "$(ratio "$ours" "$anchor")" "$ours_cpu" "$anchor_cpu" \
    "$(ratio "$ours_cpu" "$anchor_cpu")" "$peak" "$(ratio "$peak" "$size_kib")"

sqlite3 "$work/import.db" "$schema"
read -r anchor anchor_cpu < <(seconds sqlite3 "$work/import.db" ".mode csv" ".import $work/t.csv t")
sqlite3 "$work/ours.db" "$schema"
read -r ours ours_cpu peak < <("$bench" insert "$work/ours.db" "$work/t.csv" 2>/dev/null)
printf 'insert (record set)    %7.3f s   sqlite3 .import %6.3f s   ratio %s, CPU %.3f / %.3f s = %s (target <= 2)\n' \
    "$ours" "$anchor" "$(ratio "$ours" "$anchor")" "$ours_cpu" "$anchor_cpu" \
    "$(ratio "$ours_cpu" "$anchor_cpu")"

if read -r ours ours_cpu peak < <("$bench" server "$work/t.db" 2>/dev/null); then
    printf 'server cursor          first row %.3f s (target <= 0.050)   peak %d KiB (target < 65536)\n' "$ours" "$peak"
else
    echo "server cursor          failed"
fi

# PostgreSQL through ODBC.
if [ -z "${KX_TEST_PG_ODBC:-}" ]; then
    # shellcheck source=../../scripts/services/postgres.sh
    source "$top/scripts/services/postgres.sh"
fi
if [ -z "${KX_TEST_PG_ODBC:-}" ]; then
    echo "postgres (ODBC)        no PostgreSQL cluster"
    exit 0
fi
"$bench" load "$KX_TEST_PG_ODBC" "$rows" 2>/dev/null >/dev/null || { echo "postgres (ODBC)        loading failed"; exit 0; }
kx_at_exit "'$bench' drop '$KX_TEST_PG_ODBC' >/dev/null 2>&1"
if read -r first first_cpu first_peak < <("$bench" server "$KX_TEST_PG_ODBC" 2>/dev/null) &&
    read -r again again_cpu again_peak < <("$bench" reopen "$KX_TEST_PG_ODBC" 2>/dev/null); then
    printf 'postgres server cursor first row %.3f s, again on the same connection %.3f s (target <= 0.050)   peak %d KiB (target < 65536)\n' \
        "$first" "$again" "$first_peak"
else
    echo "postgres server cursor failed"
fi
# The anchor: psql writing the same query's rows to /dev/null, with the server and
# the database taken from the ODBC connection string.
odbc_item() { # the value of item $1 in the connection string
    tr ';' '\n' <<<"$KX_TEST_PG_ODBC" | awk -F= -v k="$1" 'tolower($1) == tolower(k) { print $2; exit }'
}
psql_args=(-X -q -At -h "$(odbc_item Server)" -p "$(odbc_item Port)" -U "$(odbc_item Uid)" -d "$(odbc_item Database)")
query="SELECT * FROM kx_bench_t"
text_kib=$(( $(psql "${psql_args[@]}" -c "$query" | wc -c) / 1024 ))
read -r anchor anchor_cpu < <(seconds psql "${psql_args[@]}" -c "$query")
echo "postgres rows as psql writes them: $text_kib KiB; psql -At $query > /dev/null: $anchor s (CPU $anchor_cpu s)"
if read -r scan scan_cpu scan_peak < <("$bench" scan "$KX_TEST_PG_ODBC" 2>/dev/null); then
    printf 'postgres server cursor every field of every row %7.3f s   psql %7.3f s   ratio %s (target <= 2), CPU %.3f / %.3f s = %s   peak %d KiB\n' \
        "$scan" "$anchor" "$(ratio "$scan" "$anchor")" "$scan_cpu" "$anchor_cpu" \
        "$(ratio "$scan_cpu" "$anchor_cpu")" "$scan_peak"
else
    echo "postgres server cursor scan failed"
fi
if read -r client client_cpu client_peak < <("$bench" open "$KX_TEST_PG_ODBC" 2>/dev/null); then
    printf 'postgres client cursor all rows %7.3f s   psql %7.3f s   ratio %s (target <= 2), CPU %.3f / %.3f s = %s   peak %d KiB = %s x text (target <= 2.5)\n' \
        "$client" "$anchor" "$(ratio "$client" "$anchor")" "$client_cpu" "$anchor_cpu" \
        "$(ratio "$client_cpu" "$anchor_cpu")" "$client_peak" "$(ratio "$client_peak" "$text_kib")"
else
    echo "postgres client cursor failed"
fi
