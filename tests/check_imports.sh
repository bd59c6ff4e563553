#!/usr/bin/env bash
# Fails when the executable imports a DLL that Windows itself does not ship.
set -euo pipefail
allowed='^(kernel32|user32|gdi32|shell32|advapi32|ole32|oleaut32|shlwapi|comctl32|comdlg32|bcrypt|crypt32|ncrypt|secur32|ws2_32|wtsapi32|dwmapi|uxtheme|winmm|version|shcore|powrprof|userenv|msvcrt|ntdll|mmdevapi|avrt|dbghelp|iphlpapi|normaliz|wldap32|rpcrt4|setupapi|imm32)\.dll$'
dlls=$(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "no imports read from $1"; exit 1; }
bad=$(grep -vE "$allowed" <<<"$dlls" || true)
echo "imports: $(tr '\n' ' ' <<<"$dlls")"
if [ -n "$bad" ]; then
  printf 'not a Windows system DLL: %s\n' $bad
  exit 1
fi
