#!/usr/bin/env bash
# Report engine: pages per second preparing and writing a banded report to PDF
# for 20,000 and 40,000 rows; the second run may cost at most 2.2 times the first.
set -euo pipefail
build=${KX_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/report_bench" 20000 40000
