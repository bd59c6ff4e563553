#!/usr/bin/env bash
# Fails when a file outside src/win/ includes a Windows header.
set -euo pipefail
cd "$1"
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*/)?(windows|win[a-z0-9_]*|wtsapi32|shellapi|shlobj|shobjidl|shlwapi|objbase|combaseapi|ole2|oleauto|mmdeviceapi|audioclient|audiopolicy|avrt|ksmedia|functiondiscoverykeys_devpkey|dwmapi|uxtheme|commctrl|bcrypt|ncrypt|wincrypt|dbghelp|psapi|tlhelp32|processthreadsapi|synchapi|fileapi|handleapi|libloaderapi|sysinfoapi|errhandlingapi|versionhelpers|powrprof|ntstatus|winternl|direct|io|process|conio)\.h[>"]'
hits=$(grep -rInE --include='*.c' --include='*.cc' --include='*.cpp' --include='*.h' --include='*.hpp' \
  "$pattern" src tests tools fuzz bench 2>/dev/null | grep -v '^src/win/' || true)
if [ -n "$hits" ]; then
  printf 'Windows headers outside src/win/:\n%s\n' "$hits"
  exit 1
fi
echo "no Windows header outside src/win/"
