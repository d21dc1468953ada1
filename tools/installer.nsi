; The per-user installer of Tarvelo, made by tools/dist.sh with makensis:
;   makensis -DVERSION=1.31 -DSTAGE=FOLDER -DICON=FILE -DOUTFILE=FILE tools/installer.nsi
; STAGE holds the release folder as the zip has it.
;
; It needs no administrator rights: everything goes where this user may write without asking,
; the program into %LOCALAPPDATA%\Programs\Tarvelo, the Start menu entry into this user's own
; Start menu, the entry among the installed apps into HKCU. The suggestion service is set up as
; `tarvelo-suggest install` sets it up (a value in the user's Run key). Installing again, or a
; newer version, replaces the files in place and keeps how the service was set up. The
; uninstaller keeps %LOCALAPPDATA%\Tarvelo: the user's own inventory is theirs.
;
; When the service does not start (another program holds its port, the inventory is refused),
; the files stay installed, the finish page says why, and the installer ends with exit status
; 3 (the port) or 4 (anything else), so a silent install (/S) fails visibly.

; 64-bit, as the programs are (and as Wine runs without its 32-bit part).
Target amd64-unicode
RequestExecutionLevel user
ManifestSupportedOS all
SetCompressor /SOLID lzma
; The time stamps of the files installed are those of the staged files (SOURCE_DATE_EPOCH);
; the installer's own build time is written nowhere.
SetDateSave on
CRCCheck on

!define APP "Tarvelo"
!define PUBLISHER "Tarvelo developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Tarvelo suggestion service"
!define SERVICE "$INSTDIR\tarvelo-suggest.exe"

Name "${APP} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
; An installed copy is upgraded where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!include "MUI2.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "This installs ${APP} ${VERSION} for you alone, into$\r$\n\
    $INSTDIR.$\r$\nNo administrator rights are needed.$\r$\n$\r$\n\
    The keyword suggestion service Tarvelo asks starts when setup ends and again each time \
    you log on to Windows. It serves your own inventory once you have imported keywords, \
    the WordNet sample until then.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
; What the finish page says: that all went well, or why the service did not start.
Var FinishText
!define MUI_FINISHPAGE_TEXT "$FinishText"
!define MUI_FINISHPAGE_RUN "$INSTDIR\tarvelo.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Open ${APP} now"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${APP} will be removed from your computer: the program, \
    its Start menu entry and the suggestion service, which stops now and no longer starts at \
    logon.$\r$\nYour own keyword inventory, %LOCALAPPDATA%\Tarvelo, is kept; delete that \
    folder yourself if you no longer want it."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The files of the release folder, installed and removed by the same list; the dictionaries
; are those the stage holds (tools/dist.sh puts them there).
!macro Files Command
    !insertmacro ${Command} "tarvelo.exe"
    !insertmacro ${Command} "tarvelo-suggest.exe"
    !insertmacro ${Command} "README.txt"
    !insertmacro ${Command} "THIRD-PARTY-NOTICES.txt"
    !insertmacro ${Command} "sample\wordnet.db"
    !insertmacro ${Command} "sample\WORDNET-LICENSE.txt"
!macroend
!macro InstallFile Name
    File "/oname=${Name}" "${STAGE}\${Name}"
!macroend
!macro RemoveFile Name
    Delete "$INSTDIR\${Name}"
!macroend

Section "Tarvelo" SecTarvelo
    SetShellVarContext current
    ; A running service holds its program and inventory open, so files could not be replaced.
    IfFileExists "${SERVICE}" 0 +2
        nsExec::ExecToLog '"${SERVICE}" stop'
    SetOutPath "$INSTDIR"
    CreateDirectory "$INSTDIR\sample"
    !insertmacro Files InstallFile
    SetOutPath "$INSTDIR\dictionaries"
    File "${STAGE}\dictionaries\*.aff"
    File "${STAGE}\dictionaries\*.dic"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\tarvelo.exe" "" "$INSTDIR\tarvelo.exe" 0 \
        SW_SHOWNORMAL "" "Find related keywords and their counts"

    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tarvelo.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    SectionGetSize ${SecTarvelo} $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

    Call StartService
SectionEnd

; Starts the service now and at logon. When this installation's service was set up before
; (an upgrade), its Run value is started as it is, so what the user chose stays; otherwise
; `install` sets it up to choose: the user's own inventory once it holds keywords, else the
; sample. Either command's exit status decides what the finish page says and the installer's.
Function StartService
    ReadRegStr $0 HKCU "${RUN_KEY}" "${RUN_VALUE}"
    StrCpy $1 '"${SERVICE}"'
    StrLen $2 $1
    StrCpy $3 $0 $2
    StrCmp $3 $1 0 install
        nsExec::ExecToLog $0
        Goto started
    install:
        nsExec::ExecToLog '"${SERVICE}" install'
    started:
    Pop $0
    StrCpy $FinishText "${APP} is installed, and its keyword suggestion service runs.$\r$\n\
        $\r$\nClick Finish to close Setup."
    StrCmp $0 0 done
    StrCmp $0 3 portTaken
        DetailPrint "The suggestion service did not start (exit status $0)."
        StrCpy $FinishText "${APP} is installed, but its keyword suggestion service did not \
            start (exit status $0): the inventory could not be served. Show details on the \
            previous page says why.$\r$\n$\r$\nOnce that is put right, double-click \
            tarvelo-suggest.exe in $INSTDIR to start it."
        SetErrorLevel 4
        Goto done
    portTaken:
        DetailPrint "The suggestion service did not start: another program uses its address."
        StrCpy $FinishText "${APP} is installed, but its keyword suggestion service did not \
            start: another program already uses its address, http://127.0.0.1:8631.\
            $\r$\n$\r$\nClose that program, then double-click tarvelo-suggest.exe in \
            $INSTDIR (or run setup again) to start the service."
        SetErrorLevel 3
    done:
FunctionEnd

Section "Uninstall"
    SetShellVarContext current
    ; uninstall waits (up to 60 s) for the server's process to end: a server stopping after a
    ; day's imports empties a large write-ahead log first, and holds its program until then.
    IfFileExists "${SERVICE}" 0 +3
        nsExec::ExecToLog '"${SERVICE}" uninstall'
        Pop $0
    ; Also when the program was already gone: no logon entry may name it any more.
    DeleteRegValue HKCU "${RUN_KEY}" "${RUN_VALUE}"
    ; A server of the program that uninstall did not stop (a `serve` in a Command Prompt) holds
    ; the program and the sample open until it ends: they are removed once they can be,
    ; waiting up to 60 s.
    StrCpy $1 0
    removeFiles:
        !insertmacro Files RemoveFile
        Delete "$INSTDIR\dictionaries\*.aff"
        Delete "$INSTDIR\dictionaries\*.dic"
        ; What serving the sample leaves beside it.
        Delete "$INSTDIR\sample\wordnet.db-wal"
        Delete "$INSTDIR\sample\wordnet.db-shm"
        IfFileExists "${SERVICE}" retryRemoving
        IfFileExists "$INSTDIR\sample\wordnet.db" retryRemoving removed
    retryRemoving:
        IntOp $1 $1 + 1
        IntCmp $1 120 removed
        Sleep 500
        Goto removeFiles
    removed:
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR\sample"
    RMDir "$INSTDIR\dictionaries"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${APP}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DetailPrint "Kept: your own keyword inventory in $LOCALAPPDATA\Tarvelo"
SectionEnd
