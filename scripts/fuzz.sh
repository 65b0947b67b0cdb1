#!/usr/bin/env bash
# Builds the data access layer's libFuzzer targets with clang into build-fuzz/ and
# runs each briefly (KX_FUZZ_SECONDS, default 30). Findings land in build-fuzz/fuzz/.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KX_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${KX_FUZZ_SECONDS:-30}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed (apt-get install clang)" >&2; exit 1; }
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_FUZZ=ON
fi
cmake --build "$build" --target kx_fuzz_ConnectionString kx_fuzz_JetSql kx_fuzz_ReadingStatement
status=0
for target in ConnectionString JetSql ReadingStatement; do
  dir="$build/fuzz/$target"
  mkdir -p "$dir/corpus"
  echo "== kx_fuzz_$target for ${seconds}s"
  if ! (cd "$dir" && "$build/bin/kx_fuzz_$target" -max_total_time="$seconds" -max_len=4096 corpus >run.log 2>&1); then
    echo "fuzz: kx_fuzz_$target found a failure; see $dir/run.log and $dir/crash-*" >&2
    tail -20 "$dir/run.log" >&2
    status=1
  else
    tail -1 "$dir/run.log"
  fi
done
exit $status
