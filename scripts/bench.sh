#!/usr/bin/env bash
# Builds and runs every benchmark script under bench/ (bench/*/run.sh), printing
# each figure beside its anchor from the same run.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" --tests
"$top/scripts/build.sh"
export KX_BUILD_DIR=${KX_BUILD_DIR:-$top/build}
for s in "$top"/bench/*/run.sh; do
  [ -e "$s" ] || continue
  echo "== $s"
  bash "$s"
done
