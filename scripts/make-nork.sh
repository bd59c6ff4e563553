#!/usr/bin/env bash
# Draws and encodes the sample character Nork into a character folder in
# the cache and prints that folder as its last line:
#   ${TORVA_CACHE:-$HOME/.cache/torva}/nork-<sha256 of the generator files>/
# The folder appears only when it is complete (it is made under another
# name and renamed), so an interrupted run never leaves a folder that looks
# done; runs at the same time wait for each other on a lock, and a later
# run with the same generator finds the folder and returns at once.
# Needs: ffmpeg (with libaom), python3-cairo, python3-numpy (scripts/setup.sh).
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
cache=${TORVA_CACHE:-$HOME/.cache/torva}

key=$(cd "$here" && sha256sum make-nork.sh nork/*.py | sha256sum | cut -d" " -f1)
final="$cache/nork-$key"
mkdir -p "$cache"

exec 9>"$final.lock"
flock 9
if [ ! -f "$final/delivery.json" ]; then
  tmp="$final.tmp.$$"
  trap 'rm -rf "$tmp"' EXIT
  rm -rf "$final" "$final".tmp.*
  mkdir "$tmp"
  /usr/bin/python3 -B "$here/nork/make_nork.py" "$tmp" "nork-$key" >&2
  mv "$tmp" "$final"
  trap - EXIT
fi
echo "$final"
