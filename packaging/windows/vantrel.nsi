; vantrel-setup.exe: installs vantrel.exe for the user who runs it (no administrator rights),
; a Start menu entry and an uninstaller. The export script travels inside vantrel.exe, which
; puts it into each Saved Games folder it finds at start and takes its hook out of Export.lua
; at exit, as on Linux.
;
; The uninstaller first asks a running vantrel.exe to end (through its notification-icon window),
; so that the program's own teardown puts the simulator's files back; it never ends it by force.
; It removes what was installed, the log folder and the "start with Windows" value pointing here,
; and leaves the pilot's files as they were: Saved Games (Export.lua included) is not touched,
; and the settings the pilot made (HKCU\Software\Morvane\Vantrel) stay for a later install.
;
; Defined by the build (cmake/windows/Installer.cmake): VERSION, PROGRAM, ICON, OUTFILE.

Target amd64-unicode
Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define PRODUCT "Vantrel"
!define PUBLISHER "Morvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define LOG_FOLDER "$LOCALAPPDATA\Morvane\Vantrel"
; The class of vantrel.exe's notification-icon window (src/platform/windows/NotifyIcon.h).
!define WINDOW_CLASS "VantrelNotifyIcon"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\vantrel.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Korean"

LangString StillRunning ${LANG_ENGLISH} "${PRODUCT} is still running. End it (Exit in its notification-area menu, or Ctrl+C in its console), then try again."
LangString StillRunning ${LANG_KOREAN} "${PRODUCT}이(가) 아직 실행 중입니다. 알림 영역 메뉴의 종료 또는 콘솔의 Ctrl+C로 끝낸 뒤 다시 시도하세요."

; Asks a running vantrel.exe to end and waits for it (20 s): its teardown restores the
; simulator's files. Then vantrel.exe must be free to replace or remove; if not (a run without the
; icon, in a console), the pilot is told and nothing is changed. The process is never killed.
!macro END_RUNNING_PROGRAM UN
Function ${UN}EndRunningProgram
  StrCpy $R1 0
  ${Do}
    FindWindow $R0 "${WINDOW_CLASS}"
    ${If} $R0 == 0
      ${Break}
    ${EndIf}
    ${If} $R1 == 0
      SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${EndIf}
    Sleep 250
    IntOp $R1 $R1 + 1
  ${LoopUntil} $R1 >= 80
  StrCpy $R1 0
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\vantrel.exe"
      ${Break}
    ${EndIf}
    ; Opening it for appending fails while the program runs from it.
    ClearErrors
    FileOpen $R0 "$INSTDIR\vantrel.exe" a
    ${IfNot} ${Errors}
      FileClose $R0
      ${Break}
    ${EndIf}
    IntOp $R1 $R1 + 1
    ${If} $R1 >= 40
      MessageBox MB_OK|MB_ICONSTOP "$(StillRunning)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    Sleep 250
  ${Loop}
FunctionEnd
!macroend
!insertmacro END_RUNNING_PROGRAM ""
!insertmacro END_RUNNING_PROGRAM "un."

Section "Install"
  SetShellVarContext current
  Call EndRunningProgram
  SetOutPath "$INSTDIR"
  File "/oname=vantrel.exe" "${PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vantrel.exe" "" "$INSTDIR\vantrel.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantrel.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.EndRunningProgram
  Delete "$INSTDIR\vantrel.exe"
  ; What an update may leave: the updater copy (hidden) and a replacement that was not moved in.
  SetFileAttributes "$INSTDIR\vantrel-updater.exe" NORMAL
  Delete "$INSTDIR\vantrel-updater.exe"
  Delete "$INSTDIR\vantrel.exe.new"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the pilot put here keep the folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; "Start with Windows" pointing at the program just removed would fail at every sign-in.
  ReadRegStr $R0 HKCU "${RUN_KEY}" "${PRODUCT}"
  ${If} $R0 == '"$INSTDIR\vantrel.exe"'
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  Delete "${LOG_FOLDER}\vantrel.log"
  Delete "${LOG_FOLDER}\vantrel.log.1"
  RMDir "${LOG_FOLDER}"
  RMDir "$LOCALAPPDATA\Morvane"
SectionEnd
