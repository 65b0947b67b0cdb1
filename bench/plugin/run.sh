#!/usr/bin/env bash
# vrnNext on a 121-column table like the statement application's transactions
# table, through the plug-in on a minimal host, beside the SetVariable calls the
# move makes, replayed on the same host (target: the move at most 3 times those
# calls). Medians per move.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
bench=$build/bin/kx_plugin_bench
[ -x "$bench" ] || cmake --build "$build" --target kx_plugin_bench
rows=${KX_BENCH_ROWS_PLUGIN:-1000}
declare -A t
while read -r name a b; do t[$name]="$a${b:+ $b}"; done < <(QT_QPA_PLATFORM=offscreen "$bench" "$rows")
read -r sets gets <<<"${t[calls]}"
printf 'vrnNext (121 columns)  %7.2f us per move   %d SetVariable calls %7.2f us   ratio %s (target <= 3)   (%d GetVariable calls in the move)\n' \
    "${t[move]}" "$sets" "${t[setvariable]}" \
    "$(awk -v a="${t[move]}" -v b="${t[setvariable]}" 'BEGIN { printf "%.2f", a / b }')" "$gets"

# CSV export and import of a large table.
bash "$top/bench/plugin/csv.sh"
