#!/usr/bin/env bash
# File exports and the CSV import of a large table through the plug-in, beside
# the sqlite3 shell doing the same on the same files in the same run:
#   vrnExportToCSV    vs  sqlite3 -csv -header writing the table   (target <= 1.5)
#   vrnImportFromCSV  vs  sqlite3 .import of the same file into the same schema
#                         (target <= 2)
# and vrnExportToHTML / vrnExportToXML of KX_BENCH_ROWS_MARKUP rows with the
# process's peak resident size before (table open) and after the export.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
bench=$build/bin/kx_csv_bench
[ -x "$bench" ] || cmake --build "$build" --target kx_csv_bench
rows=${KX_BENCH_ROWS_CSV:-1000000}
markup_rows=${KX_BENCH_ROWS_MARKUP:-100000}
work=$(mktemp -d /tmp/kx-csvbench.XXXXXX)
# shellcheck source=../../scripts/lib/at-exit.sh
source "$top/scripts/lib/at-exit.sh"
kx_at_exit "rm -rf '$work'"
export QT_QPA_PLATFORM=offscreen

seconds() { # runs "$@" and prints its wall and CPU (user + system) seconds
    local TIMEFORMAT='%R %U %S' t
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f %.3f\n", a[1], a[2] + a[3] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

"$bench" make "$rows" "$work"
declare -A t
while read -r name a b; do t[$name]="$a${b:+ $b}"; done < <("$bench" csv "$work")
read -r export_s export_cpu <<<"${t[export]}"
read -r import_s import_cpu <<<"${t[import]}"

# Wall times suffer most when the machine is busy, so CPU times are shown as well.
read -r anchor anchor_cpu < <(seconds sqlite3 -csv -header "$work/bench.mdb" ".output $work/anchor.csv" "SELECT * FROM Source")
printf 'vrnExportToCSV   %d rows %7.3f s   sqlite3 -csv %7.3f s   ratio %s, CPU %.3f / %.3f s = %s (target <= 1.5)   %.1f MB\n' \
    "$rows" "$export_s" "$anchor" "$(ratio "$export_s" "$anchor")" "$export_cpu" "$anchor_cpu" \
    "$(ratio "$export_cpu" "$anchor_cpu")" "${t[size]}"

sqlite3 "$work/bench.mdb" ".schema Target" | sqlite3 "$work/anchor.mdb"
read -r anchor anchor_cpu < <(seconds sqlite3 "$work/anchor.mdb" ".import --csv --skip 1 $work/rows.csv Target")
printf 'vrnImportFromCSV %d rows %7.3f s   sqlite3 .import %6.3f s   ratio %s, CPU %.3f / %.3f s = %s (target <= 2)   %s rows imported, sqlite3 %s\n' \
    "$rows" "$import_s" "$anchor" "$(ratio "$import_s" "$anchor")" "$import_cpu" "$anchor_cpu" \
    "$(ratio "$import_cpu" "$anchor_cpu")" "${t[rows]}" \
    "$(sqlite3 "$work/anchor.mdb" "SELECT count(*) FROM Target")"

rm -f "$work"/*.mdb "$work"/*.csv
"$bench" make "$markup_rows" "$work"
for kind in html xml; do
    unset t; declare -A t
    while read -r name a b; do t[$name]="$a${b:+ $b}"; done < <("$bench" "$kind" "$work")
    read -r s mb <<<"${t[$kind]}"
    read -r opened after <<<"${t[peak]}"
    printf 'vrnExportTo%-5s %d rows %7.3f s   %.1f MB   peak %d KiB with the table open, %d KiB after the export (+%d KiB)\n' \
        "${kind^^}" "$markup_rows" "$s" "$mb" "$opened" "$after" "$((after - opened))"
done
