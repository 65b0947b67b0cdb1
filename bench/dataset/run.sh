#!/usr/bin/env bash
# Data-set scans beside the same scan of the bare record set, in one run:
#   values: every field's value through the data set  vs  the record set alone
#           (target: at most 2 times)
#   display: every field's display text (formats applied), reported per row
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
bench=$build/bin/kx_dataset_bench
[ -x "$bench" ] || cmake --build "$build" --target kx_dataset_bench
rows=${KX_BENCH_ROWS:-200000}
declare -A t
while read -r name secs; do t[$name]=$secs; done < <("$bench" "$rows")
ratio() { echo "$1 / $2" | bc -l | xargs printf '%.2f'; }
echo "rows: $rows, 6 columns"
printf 'values (data set)   %7.3f s   record set alone %7.3f s   ratio %s (target <= 2)\n' \
    "${t[values]}" "${t[raw]}" "$(ratio "${t[values]}" "${t[raw]}")"
printf 'display texts       %7.3f s   %s us per row\n' "${t[display]}" \
    "$(echo "${t[display]} * 1000000 / $rows" | bc -l | xargs printf '%.2f')"
