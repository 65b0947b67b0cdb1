#!/usr/bin/env bash
# Pictures: milliseconds to decode each type, beside Qt's PNG reader on the
# same pixels in the same run.
set -euo pipefail
build=${KX_BUILD_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build}
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bin/picture_bench"
