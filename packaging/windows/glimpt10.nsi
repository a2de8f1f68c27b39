; The Glimpt 10 installer: the program and the screen saver for 64-bit
; Windows, a Start menu entry, an uninstaller, and the offer (a checkbox on
; the last page) to make the saver the current one; /S /CURRENT: silently,
; and make it current. The uninstaller puts back the saver chosen before.
; makensis -DVERSION=... -DBUILD=<build folder> -DICON=<.ico> -DOUT=<installer>
; A 64-bit installer, as the programs are: no file-system redirection to undo.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

Name "Glimpt 10"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Glimpt 10"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "Glimpt 10"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Glimpt 10 installer"
VIAddVersionKey "LegalCopyright" "See the licences folder"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Glimpt10"
; What the installer keeps for the uninstaller: the saver chosen before.
!define KEEP_KEY "Software\Glimpt10"
!define DESKTOP_KEY "Control Panel\Desktop"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!insertmacro MUI_PAGE_LICENSE "${BUILD}\package\licences\LICENSE-fonts.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The question, as a checkbox on the last page.
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Make Glimpt 10 my screen saver"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION MakeCurrentSaver
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; /CURRENT makes the saver the current one without asking (for silent installs).
Var MakeCurrent

Function .onInit
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENT" $1
  ${IfNot} ${Errors}
    StrCpy $MakeCurrent 1
  ${EndIf}
FunctionEnd

; Makes glimpt10.scr the user's screen saver, first keeping the one chosen
; before (none: an empty value) unless that is this one already.
Function MakeCurrentSaver
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != "$SYSDIR\glimpt10.scr"
    WriteRegStr HKCU "${KEEP_KEY}" "PreviousScreenSaver" $0
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    WriteRegStr HKCU "${KEEP_KEY}" "PreviousScreenSaveActive" $0
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\glimpt10.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Windows takes the change now, not at the next sign-in
  ; (SPI_SETSCREENSAVEACTIVE, SPIF_UPDATEINIFILE | SPIF_SENDCHANGE).
  System::Call "user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)"
FunctionEnd

Section "Glimpt 10"
  SetOutPath "$INSTDIR"
  File "${BUILD}\package\glimpt10.exe"
  File "${BUILD}\package\glimpt10.scr"
  File "${BUILD}\package\README.md"
  SetOutPath "$INSTDIR\licences"
  File "${BUILD}\package\licences\*.*"
  ; The screen-saver settings list shows the savers in the system folder.
  SetOutPath "$SYSDIR"
  File "${BUILD}\package\glimpt10.scr"
  ; The program reads SAVEDELA.Y in its working folder: from the Start menu
  ; that is the one the screen saver uses, made with the shipped values.
  SetShellVarContext current
  CreateDirectory "$APPDATA\Glimpt10"
  ${IfNot} ${FileExists} "$APPDATA\Glimpt10\SAVEDELA.Y"
    FileOpen $0 "$APPDATA\Glimpt10\SAVEDELA.Y" w
    FileWrite $0 "1000,20,5$\r$\n"
    FileClose $0
  ${EndIf}
  SetOutPath "$APPDATA\Glimpt10"
  CreateShortCut "$SMPROGRAMS\Glimpt 10.lnk" "$INSTDIR\glimpt10.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Glimpt 10"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\glimpt10.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Glimpt 10 developers"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; Only with the user's yes (the last page's checkbox); a silent install
  ; leaves the current saver alone unless /CURRENT asks.
  ${If} $MakeCurrent == 1
    Call MakeCurrentSaver
  ${EndIf}
SectionEnd

Section "Uninstall"
  SetRegView 64
  ; When this is the current saver, the one chosen before comes back (if it
  ; is still there); else the choice is left as the user made it.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\glimpt10.scr"
    ReadRegStr $1 HKCU "${KEEP_KEY}" "PreviousScreenSaver"
    ${If} $1 != ""
    ${AndIf} ${FileExists} $1
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
    ${Else}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
    ReadRegStr $2 HKCU "${KEEP_KEY}" "PreviousScreenSaveActive"
    ${If} $2 != ""
      WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $2
      System::Call "user32::SystemParametersInfoW(i 17, i $2, p 0, i 3)"
    ${Else}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${KEEP_KEY}"
  Delete "$SYSDIR\glimpt10.scr"
  Delete "$SMPROGRAMS\Glimpt 10.lnk"
  Delete "$INSTDIR\glimpt10.exe"
  Delete "$INSTDIR\glimpt10.scr"
  Delete "$INSTDIR\README.md"
  RMDir /r "$INSTDIR\licences"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
