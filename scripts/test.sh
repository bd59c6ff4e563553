#!/usr/bin/env bash
# Builds everything and runs the whole test suite: the native unit tests and
# fuzzers, and the end-to-end tests of character-app.exe under Wine.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
"$here/build.sh"
cd "$(dirname "$here")"
exec ctest --test-dir build/native -j "$(nproc)" --output-on-failure --timeout 600
