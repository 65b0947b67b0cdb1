#!/bin/sh
# The module exports exactly the seven kx* entry points and nothing else.
set -eu
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort)
expected=$(printf '%s\n' kxExecAction kxInitPlugIn kxMessage kxRegisterInterfaceAccess \
  kxRegisterPlugIn kxRegisterScriptProcessor kxRegisterStreamAccess | sort)
if [ "$actual" != "$expected" ]; then
  echo "exported symbols differ:"
  echo "$actual"
  exit 1
fi
