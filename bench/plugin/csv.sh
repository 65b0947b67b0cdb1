#!/usr/bin/env bash
# CSV export and import of a large table (default 100000 rows) through the
# plug-in: seconds for each and the file's size.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${KX_BUILD_DIR:-$top/build}
bench=$build/bin/kx_csv_bench
[ -x "$bench" ] || cmake --build "$build" --target kx_csv_bench
rows=${KX_BENCH_ROWS_CSV:-100000}
QT_QPA_PLATFORM=offscreen "$bench" "$rows" | awk -v n="$rows" '
  $1 == "export" { printf "vrnExportToCSV  %d rows  %.2f s  %.1f MB\n", n, $2, $3 }
  $1 == "import" { printf "vrnImportFromCSV %d rows  %.2f s\n", n, $2 }'
