#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" --tests
"$top/scripts/build.sh"
# Services the tests need (throwaway database servers and the like); each script
# starts its service and exports what the tests read to find it.
for s in "$top"/scripts/services/*.sh; do
  [ -e "$s" ] || continue
  # shellcheck disable=SC1090
  source "$s"
done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "${KX_BUILD_DIR:-$top/build}" --output-on-failure -j2 "$@"
