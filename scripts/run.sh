#!/usr/bin/env bash
# Builds character-app.exe and runs it under Wine, on a private Xvfb display
# when there is no DISPLAY. The Wine prefix is kept between runs (settings,
# content) in ${TORVA_CACHE:-~/.cache/torva}/wine-run. Extra arguments go to
# the program; APP_* variables pass through.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
top=$(dirname "$here")
deps=$("$here/setup.sh" | tail -n 1)
cd "$top"
cmake --preset windows -DTORVA_WIN_DEPS="$deps" >/dev/null
cmake --build build/windows -j "$(nproc)" --target character-app

export WINEPREFIX=${WINEPREFIX:-${TORVA_CACHE:-$HOME/.cache/torva}/wine-run}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${DISPLAY:-}" ]; then
  exec 5< <(Xvfb -displayfd 6 -screen 0 1280x800x24 -nolisten tcp 6>&1 >/dev/null 2>&1)
  read -r number <&5
  export DISPLAY=:$number
  echo "running on the virtual display $DISPLAY (screenshot: import -display $DISPLAY -window root shot.png)" >&2
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
fi
exec /usr/lib/wine/wine64 "$top/build/windows/character-app.exe" "$@"
