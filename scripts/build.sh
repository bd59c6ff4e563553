#!/usr/bin/env bash
# Sets everything up and builds the Windows program and the native tests.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
top=$(dirname "$here")
cd "$top"

deps=$("$here/setup.sh" | tail -n 1)
jobs=$(nproc)

cmake --preset windows -DTORVA_WIN_DEPS="$deps" >/dev/null
cmake --build build/windows -j "$jobs"

cmake --preset native -DTORVA_WIN_EXE="$top/build/windows/character-app.exe" \
  -DTORVA_WIN_PROBE="$top/build/windows/winprobe.exe" \
  -DTORVA_WIN_TEST_EXE="$top/build/windows/character-app-test.exe" >/dev/null
cmake --build build/native -j "$jobs"
