#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the native unit tests and
# fuzzers, and the end-to-end tests of character-app.exe under Wine.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
"$here/build.sh"
cd "$(dirname "$here")"
# Three tests a core, 16 at most: most of the end-to-end checks wait far more
# than they compute; the busy ones ask for two slots, and the timed ones run
# alone.
jobs=$(( $(nproc) * 3 ))
[ "$jobs" -le 16 ] || jobs=16
exec ctest --test-dir build/native -j "$jobs" --output-on-failure --timeout 600
