#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ and runs each for KX_FUZZ_SECONDS (default 30), starting from its
# committed seeds. Findings (crash-*, timeout-*) and the grown corpus land in
# build-fuzz/fuzz/<target>/. Names given as arguments run only those targets.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${KX_FUZZ_BUILD_DIR:-$top/build-fuzz}
seconds=${KX_FUZZ_SECONDS:-30}
command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed (apt-get install clang)" >&2; exit 1; }
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DKX_FUZZ=ON
fi
# target, seed folder, longest input.
targets=(
  "ConnectionString|platform/data/fuzz/corpus/ConnectionString|4096"
  "JetSql|platform/data/fuzz/corpus/JetSql|4096"
  "ReadingStatement|platform/data/fuzz/corpus/ReadingStatement|4096"
  "AccessKeys|../shared/fixtures/access|262144"
  "PluginTexts|tests/fuzz/corpus/PluginTexts|1024"
  "CsvText|tests/fuzz/corpus/CsvText|4096"
  "ReportFile|tests/fuzz/corpus/ReportFile|16384"
  "PubScript|tests/fuzz/corpus/PubScript|8192"
  "RtfText|tests/fuzz/corpus/RtfText|4096"
  "EditMask|tests/fuzz/corpus/EditMask|512"
  "Formats|tests/fuzz/corpus/Formats|512"
  "Picture|tests/fuzz/corpus/Picture|16384"
  "PackageReader|tests/package/fuzz-corpus|4096"
  "Actions|tests/fuzz/corpus/Actions|512"
)
wanted=("$@")
selected=()
for t in "${targets[@]}"; do
  name=${t%%|*}
  if [ ${#wanted[@]} -eq 0 ] || printf '%s\n' "${wanted[@]}" | grep -qx "$name"; then
    selected+=("$t")
  fi
done
cmake --build "$build" -j2 --target $(for t in "${selected[@]}"; do echo "kx_fuzz_${t%%|*}"; done)
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# The libraries that keep caches for the life of the process (fontconfig, met
# by targets that draw text) are the same as in the sanitizer suite.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/sanitize/lsan.supp:print_suppressions=0}
status=0
for t in "${selected[@]}"; do
  IFS='|' read -r name seeds maxlen <<<"$t"
  dir="$build/fuzz/$name"
  mkdir -p "$dir/corpus"
  extra=()
  # The plug-in keeps Qt's caches for the life of the process: leaks are the
  # sanitizer suite's business there.
  # Its resident size climbs in steps to about 1 GB as Qt's font, glyph and pixmap caches
  # and the sanitizer's quarantine fill, then levels off; libFuzzer's 2 GB default would cut
  # long runs short.
  [ "$name" = Actions ] && extra=(-detect_leaks=0 -timeout=60 -rss_limit_mb=4096)
  echo "== kx_fuzz_$name for ${seconds}s"
  if ! (cd "$dir" && "$build/bin/kx_fuzz_$name" -max_total_time="$seconds" -max_len="$maxlen" \
        -print_final_stats=1 "${extra[@]}" corpus "$top/$seeds" >run.log 2>&1); then
    echo "fuzz: kx_fuzz_$name found a failure; see $dir/run.log and $dir/crash-*" >&2
    grep -A25 -m1 "ERROR\|runtime error" "$dir/run.log" >&2 || tail -25 "$dir/run.log" >&2
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$dir/run.log" | tr '\n' ' '
    echo
  fi
done
exit $status
