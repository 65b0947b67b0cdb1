#!/usr/bin/env bash
# The data grid over a 10,000,000-row table through a server cursor of the
# embedded engine, offscreen, 800 x 600 pixels, beside the same grid over a
# 1,000-row table measured in the same run (the anchor: what painting costs
# when the table's size plays no part):
#   open:  record set and data set opened with the exact row count, beside
#          sqlite3 counting the same table (every row is visited either way)
#   frame: paint of one frame after a page down, median (target: <= 16 ms,
#          one 60 Hz frame) and 90th percentile
#   jump:  a thumb drag released anywhere from top to bottom, to the repainted
#          rows, median (target: <= 16 ms)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
bench=$build/bin/kx_grid_bench
[ -x "$bench" ] || cmake --build "$build" --target kx_grid_bench
rows=${KX_BENCH_GRID_ROWS:-10000000}
work=$(mktemp -d /tmp/kx-gridbench.XXXXXX)
# shellcheck source=../../scripts/lib/at-exit.sh
source "$top/scripts/lib/at-exit.sh"
kx_at_exit "rm -rf '$work'"
make_table() { # file rows
    sqlite3 "$1" "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(50), city VARCHAR(30),
  amount DOUBLE, qty INTEGER, price CURRENCY, added DATETIME, note TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2)
INSERT INTO t SELECT i, 'name ' || i, 'city ' || (i % 1000), i * 1.25, i % 97, (i % 10000) / 100.0,
  printf('2024-%02d-%02d 12:%02d:00', 1 + i % 12, 1 + i % 28, i % 60), 'note number ' || i FROM n;"
}
make_table "$work/big.db" "$rows"
make_table "$work/small.db" 1000
run() { # file -> name=values lines
    QT_QPA_PLATFORM=offscreen "$bench" "$1" 200 2>/dev/null
}
declare -A big small
while read -r name a b c; do big[$name]="$a${b:+ $b}${c:+ $c}"; done < <(run "$work/big.db")
while read -r name a b c; do small[$name]="$a${b:+ $b}${c:+ $c}"; done < <(run "$work/small.db")
read -r fm fp fx <<<"${big[frame]}"
read -r jm jp jx <<<"${big[jump]}"
read -r sfm sfp sfx <<<"${small[frame]}"
read -r sjm sjp sjx <<<"${small[jump]}"
# What an exact count costs the engine itself: the least any grid showing it can pay.
count_s=$( { TIMEFORMAT=%R; time sqlite3 "$work/big.db" "SELECT count(*) FROM t" >/dev/null; } 2>&1 )
echo "rows: ${big[count]} (exact count), 8 columns, grid 800 x 600"
printf 'open (server cursor)  %7.3f s   sqlite3 count(*) %7.3f s   1,000 rows %7.3f s\n' \
    "${big[open]}" "$count_s" "${small[open]}"
printf 'frame paint           %7.3f ms median, p90 %7.3f ms   1,000 rows %7.3f ms median   (target <= 16 ms)\n' \
    "$fm" "$fp" "$sfm"
printf 'thumb jump to paint   %7.3f ms median, p90 %7.3f ms   1,000 rows %7.3f ms median   (target <= 16 ms)\n' \
    "$jm" "$jp" "$sjm"
