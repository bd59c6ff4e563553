; The per-user installer of the character app: no administrator rights,
; installed below %LOCALAPPDATA%\Programs, a Start-menu shortcut and an
; uninstall entry in HKCU. "/S" installs silently. scripts/make-installer.sh
; passes the defines:
;   NAME, BUNDLE_ID, VERSION, VERSION_DOTS (four numbers), PUBLISHER, EXE,
;   ICON, OUTFILE, and optionally CHARACTER_JSON (a character.json to place
;   beside the executable).
Unicode true
Target amd64-unicode
ManifestDPIAware true

!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVAL_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${BUNDLE_ID}"
!define PROGRAM "character-app.exe"

Name "${NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${NAME}"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_DOTS}"
VIAddVersionKey "ProductName" "${NAME}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "${NAME} installer"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "LegalCopyright" "${PUBLISHER}"

Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Asks a running instance to end (the program's own "--quit-running") and
; waits until its single-instance mutex is gone, at most 30 s.
!macro STOP_RUNNING PREFIX
Function ${PREFIX}StopRunning
  Exch $1 ; the program to ask
  Exch
  Exch $2 ; its arguments
  Push $0
  Push $3
  IfFileExists "$1" 0 wait
  ExecWait '"$1" --quit-running$2'
wait:
  StrCpy $3 0
again:
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\${BUNDLE_ID}") p .r0'
  IntPtrCmp $0 0 gone
  System::Call 'kernel32::CloseHandle(p r0)'
  IntOp $3 $3 + 1
  IntCmp $3 150 gone
  Sleep 200
  Goto again
gone:
  ; The mutex goes as the process ends; its image follows a moment later.
  Sleep 500
  Pop $3
  Pop $0
  Pop $2
  Pop $1
FunctionEnd
!macroend
!insertmacro STOP_RUNNING ""
!insertmacro STOP_RUNNING "un."

Section "Install"
  SetShellVarContext current
  ; The package's own copy asks: it knows the instance even when none is
  ; installed yet (a downloaded copy running elsewhere).
  InitPluginsDir
  File "/oname=$PLUGINSDIR\${PROGRAM}" "${EXE}"
  Push ""
  Push "$PLUGINSDIR\${PROGRAM}"
  Call StopRunning

  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "/oname=${PROGRAM}" "${EXE}"
!ifdef CHARACTER_JSON
  File "/oname=character.json" "${CHARACTER_JSON}"
!else
  Delete "$INSTDIR\character.json"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${PROGRAM}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  Exec '"$INSTDIR\${PROGRAM}" --installed'
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Push " uninstall"
  Push "$INSTDIR\${PROGRAM}"
  Call un.StopRunning

  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\character.json"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${NAME}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegValue HKCU "${RUN_KEY}" "${NAME}"
  DeleteRegValue HKCU "${APPROVAL_KEY}" "${NAME}"
  ; The user's data folder (settings, kept content) stays.
SectionEnd
