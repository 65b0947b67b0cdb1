#!/usr/bin/env bash
# Sets up the machine, builds what the main job needs and runs it: the statement
# application PenwickDemo from its folder <build>/app, where the launcher, the
# player KXPlay5 and the database PenwickDB.mdb stand side by side.
#
# With a display the launcher starts the player on its own package and the
# application's window opens. Without one the application runs headless: a
# batch fills in a new statement through the field variables, saves it, moves
# between statements and prints the three report pages as PDF files.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$top/scripts/setup.sh"
# Only what the statement application needs; scripts/test.sh builds the rest.
# A first build here leaves out debug information (Release), which saves a
# quarter of the compile time; an existing build folder keeps its type.
KX_BUILD_TYPE=${KX_BUILD_TYPE:-Release} "$top/scripts/build.sh" --target statement_app
build=${KX_BUILD_DIR:-$top/build}
app="$build/app"
for f in PenwickDemo KXPlay5 PenwickDB.mdb; do
  if [ ! -e "$app/$f" ]; then
    echo "run.sh: $app/$f is missing; the statement application was not assembled." >&2
    echo "run.sh: see the build output above (its target is statement_app)." >&2
    exit 1
  fi
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting $app/PenwickDemo"
  exec "$app/PenwickDemo" "$@"
fi

# Headless. The run uses copies in its own folder with a fresh sample
# database, so the installed database keeps the user's statements. The player
# is started as the launcher starts it ("/R" and the launcher's path), but
# directly: the launcher starts it detached and always ends with 0, and this
# script waits for the batch and reads its exit code.
run=${KX_STATEMENT_RUN_DIR:-$build/statement-run}
batch="$build/statement/statement-demo.batch"
pdfs=(PenwickDEMO.pdf StatementDetailsDEMO.pdf StatementDetailsCntndDEMO.pdf)
mkdir -p "$run"
for f in PenwickDemo KXPlay5 PenwickDB.mdb run.log "${pdfs[@]}"; do
  rm -f "$run/$f"
done
cp "$app/PenwickDemo" "$app/KXPlay5" "$run/"
cp "$build/statement/PenwickDB.mdb" "$run/"

echo "No display: running the statement application headless in $run"
echo "Batch: $batch"
set +e
QT_QPA_PLATFORM=offscreen timeout 600 "$run/KXPlay5" --batch "$batch" /R "$run/PenwickDemo" \
  >"$run/run.log" 2>&1
status=$?
set -e
sed 's/^/  /' "$run/run.log"

written=() missing=()
for f in "${pdfs[@]}"; do
  if [ -s "$run/$f" ]; then written+=("$run/$f"); else missing+=("$f"); fi
done
if [ ${#written[@]} -gt 0 ]; then
  echo "The printed statement pages:"
  printf '  %s\n' "${written[@]}"
fi
if [ "$status" -ne 0 ] || [ ${#missing[@]} -gt 0 ]; then
  if [ "$status" -eq 124 ]; then
    echo "run.sh: the batch did not finish within 10 minutes." >&2
  elif [ "$status" -ne 0 ]; then
    echo "run.sh: the batch stopped (exit code $status) at: $(tail -n 1 "$run/run.log")" >&2
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "run.sh: not written: ${missing[*]} (expected in $run)" >&2
  fi
  echo "run.sh: the whole output is in $run/run.log" >&2
  exit 1
fi
echo "Done: the statement was saved in $run/PenwickDB.mdb and printed to the PDF files above."
