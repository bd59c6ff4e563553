#!/usr/bin/env bash
# Builds the per-user NSIS installer from the Windows build:
#   scripts/make-installer.sh [--exe PATH] [--character FILE] [--out PATH]
# --exe defaults to build/windows/character-app.exe; --character places that
# character.json beside the executable (its name and version then name the
# installer); --out defaults to build/windows/<Name>-<version>-setup.exe.
# Prints the installer's path.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
top=$(dirname "$here")
. "$here/packages.sh"
need_packages nsis

exe="$top/build/windows/character-app.exe"
character=""
out=""
while [ $# -gt 0 ]; do
  case $1 in
    --exe) exe=$(readlink -f "$2"); shift 2 ;;
    --character) character=$(readlink -f "$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--exe PATH] [--character FILE] [--out PATH]" >&2; exit 2 ;;
  esac
done
[ -f "$exe" ] || { echo "no executable at $exe: build the windows preset first" >&2; exit 1; }

description=${character:-$top/character/character.json}
read -r name bundle version build < <(/usr/bin/python3 -c '
import json, sys
c = json.load(open(sys.argv[1], encoding="utf-8"))
print(c["name"], c["bundleId"], c["version"], c["build"])' "$description")
publisher=$(/usr/bin/python3 -c '
import json, sys
c = json.load(open(sys.argv[1], encoding="utf-8"))
print(c.get("owner", {}).get("handle", c["name"]))' "$description")
[ -n "$out" ] || out="$(dirname "$exe")/$name-$version-setup.exe"
out=$(readlink -f "$(dirname "$out")")/$(basename "$out")
# VIProductVersion wants four numbers; a pre-release suffix is dropped there.
dots="$(printf '%s' "${version%%[-+]*}" | cut -d. -f1-3).$build"

defines=(-DNAME="$name" -DBUNDLE_ID="$bundle" -DVERSION="$version+$build" -DVERSION_DOTS="$dots"
         -DPUBLISHER="$publisher" -DEXE="$exe" -DICON="$top/character/nork.ico" -DOUTFILE="$out")
[ -n "$character" ] && defines+=(-DCHARACTER_JSON="$character")
makensis -V2 -NOCD "${defines[@]}" "$top/installer/character-app.nsi" >&2
echo "$out"
