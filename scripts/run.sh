#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the main job: the statement
# application. Without a display it runs headless and writes the printed
# statement as PDF files.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh"
build=${KX_BUILD_DIR:-$top/build}
app="$build/bin/PenwickDemo"
if [ ! -x "$app" ]; then
  echo "The statement application is not built yet; the plug-in and tools in $build/bin are what exists." >&2
  ls "$build/bin" >&2 || true
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" --headless "$@"
fi
exec "$app" "$@"
