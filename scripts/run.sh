#!/usr/bin/env bash
# Builds character-app.exe and runs it under Wine, on a private Xvfb display
# when there is no DISPLAY, with its content from the local content service
# (tools/content-service) serving the sample character Nork: the folder that
# scripts/make-nork.sh prints last, or the tests' tiny character folder while
# that script is not there. The service stops when the program ends.
#
# The Wine prefix is kept between runs (settings, content) in
# ${TORVA_CACHE:-~/.cache/torva}/wine-run. Extra arguments go to the program;
# APP_* variables pass through. With APP_API_BASE already set, no local
# service is started and the program talks to that service instead.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
top=$(dirname "$here")
deps=$("$here/setup.sh" | tail -n 1)
cd "$top"
cmake --preset windows -DTORVA_WIN_DEPS="$deps" >/dev/null
cmake --build build/windows -j "$(nproc)" --target character-app

service_pid=
xvfb_pid=
stop_helpers() {
  for pid in $service_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
  done
}
trap stop_helpers EXIT
trap 'exit 130' INT TERM

if [ -z "${APP_API_BASE:-}" ]; then
  if [ -x "$here/make-nork.sh" ]; then
    folder=$("$here/make-nork.sh" | tail -n 1)
  else
    folder="$top/tests/fixtures/character"
  fi
  # The service prints "port N" and then its API base URL.
  exec 7< <(exec python3 "$top/tools/content-service/content_service.py" "$folder")
  service_pid=$!
  read -r _ port <&7
  read -r base <&7
  export APP_API_BASE=$base
  echo "content from $folder, served at $APP_API_BASE (port $port)" >&2
fi

export WINEPREFIX=${WINEPREFIX:-${TORVA_CACHE:-$HOME/.cache/torva}/wine-run}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${DISPLAY:-}" ]; then
  exec 5< <(exec Xvfb -displayfd 6 -screen 0 1280x800x24 -nolisten tcp 6>&1 >/dev/null 2>&1)
  xvfb_pid=$!
  read -r number <&5
  export DISPLAY=:$number
  echo "running on the virtual display $DISPLAY (screenshot: import -display $DISPLAY -window root shot.png)" >&2
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
fi
status=0
/usr/lib/wine/wine64 "$top/build/windows/character-app.exe" "$@" || status=$?
exit "$status"
