#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
# --sanitize: builds with clang, AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (KX_SANITIZE_BUILD_DIR) and runs the suite there; any report fails the test.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh" --tests
if [ "${1:-}" = "--sanitize" ]; then
  shift
  build=${KX_SANITIZE_BUILD_DIR:-$top/build-asan}
  if [ ! -f "$build/build.ninja" ]; then
    # -O1 and line tables only: quicker to build, and enough for the reports' stacks.
    CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" -DKX_SANITIZE=ON
  fi
  cmake --build "$build" -j2
  # Leaks are real findings too; the suppressions name only libraries outside the
  # project that keep memory for the life of the process.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1}
  export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/scripts/sanitize/lsan.supp:print_suppressions=0}
  # libgomp (linked by libb2, Qt's hashing library) keeps a block from its load to the
  # end of the process. In a host without Qt it is unloaded with the plug-in, and the
  # block is then reported with no module name to suppress it by; loaded from the
  # start, it stays and is not lost.
  gomp=$(ldconfig -p | awk '/libgomp\.so\.1 /{print $NF; exit}')
  [ -n "$gomp" ] && export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$gomp"
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$top/scripts/sanitize/ubsan.supp}
else
  build=${KX_BUILD_DIR:-$top/build}
  KX_BUILD_DIR=$build "$top/scripts/build.sh"
fi
# Services the tests need (throwaway database servers and the like); each script
# starts its service and exports what the tests read to find it.
for s in "$top"/scripts/services/*.sh; do
  [ -e "$s" ] || continue
  # shellcheck disable=SC1090
  source "$s"
done
# The services were started above: a server case that finds none fails here
# rather than skipping.
export KX_REQUIRE_SERVICES=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build" --output-on-failure -j2 "$@"
