; The per-user installer of Tarvelo, made by tools/dist.sh with makensis:
;   makensis -DVERSION=1.31 -DSTAGE=FOLDER -DICON=FILE -DOUTFILE=FILE tools/installer.nsi
; STAGE holds the release folder as the zip has it.
;
; It needs no administrator rights: everything goes where this user may write without asking,
; the program into %LOCALAPPDATA%\Programs\Tarvelo, the Start menu entries into a folder
; Tarvelo of this user's own Start menu, the entry among the installed apps into HKCU. The
; suggestion service is set up as `tarvelo-suggest install` sets it up (a value in the user's
; Run key). Installing again, or a newer version, replaces the files in place and keeps how the
; service was set up. The uninstaller keeps %LOCALAPPDATA%\Tarvelo: the user's own inventory is
; theirs.
;
; Exit status, for a silent run (/S) above all:
;   0  done.
;   3  setup: installed, but the service did not start: another program holds its port.
;   4  setup: installed, but the service did not start for another reason (the finish page and
;      the details say why).
;   5  setup or uninstall: this installation's tarvelo.exe is open. Nothing was changed: no file,
;      and the service runs on as it ran. (With a window, the box "Tarvelo is open" asks to
;      close it and Retry; Cancel ends the same way.)
;   6  uninstall: some files could not be removed; the entry among the installed apps and
;      uninstall.exe are kept, so that uninstalling can be tried again.
; The uninstaller runs as a copy of itself and its first process ends at once, with status 0:
; `uninstall.exe /S _?=FOLDER` runs it in place, waits for it and gives its status.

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

; The welcome page, or, over an installed copy, the upgrade page (.onInit chooses).
Var WelcomeTitle
Var WelcomeText
!define MUI_WELCOMEPAGE_TITLE "$WelcomeTitle"
!define MUI_WELCOMEPAGE_TEXT "$WelcomeText"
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

; The confirm page's text has room for three short lines.
!define MUI_UNCONFIRMPAGE_TEXT_TOP "${APP}, its Start menu entries and its suggestion service \
    will be removed.$\r$\nKept: the Tarvelo folder in your AppData\Local folder, with your \
    keywords."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; What the uninstaller's finish page says: removed, and what was kept; or what stayed.
Var UnFinishTitle
Var UnFinishText
!define MUI_FINISHPAGE_TITLE "$UnFinishTitle"
!define MUI_FINISHPAGE_TEXT "$UnFinishText"
!insertmacro MUI_UNPAGE_FINISH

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
; Jumps to the label when the file is still there.
!macro IfStays Name
    IfFileExists "$INSTDIR\${Name}" stays
!macroend

; The Start menu entries, in a folder of their own; the single entry of earlier versions too.
!define MENU "$SMPROGRAMS\${APP}"
!define OLD_ENTRY "$SMPROGRAMS\${APP}.lnk"
!define KEYWORD_PAGES "http://127.0.0.1:8631/"

; Whether this installation's tarvelo.exe runs: Windows (and Wine) let no program open the
; file of a running program for writing. Opening it so writes nothing. Until it is closed, a
; box asks to close it; Cancel, or a silent run, ends setup or the uninstaller at once with
; exit status 5, before anything was changed. Used by setup and by the uninstaller.
!macro CheckTarveloClosed Prefix
Function ${Prefix}CheckTarveloClosed
    check:
        IfFileExists "$INSTDIR\tarvelo.exe" 0 closed
        ClearErrors
        FileOpen $0 "$INSTDIR\tarvelo.exe" a
        IfErrors open
        FileClose $0
        Goto closed
    open:
        IfSilent quit
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${APP} is open. Close ${APP}, then click \
            Retry.$\r$\nCancel leaves ${APP} as it is." IDRETRY check
    quit:
        SetErrorLevel 5
        Quit
    closed:
FunctionEnd
!macroend
!insertmacro CheckTarveloClosed ""
!insertmacro CheckTarveloClosed "un."

Function .onInit
    SetShellVarContext current
    Call CheckTarveloClosed
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    StrCmp $0 "" 0 upgrade
        StrCpy $WelcomeTitle "Welcome to ${APP} ${VERSION}"
        StrCpy $WelcomeText "${APP} finds the keywords that go with a word you type, and how \
            often each is searched: from your own keyword exports (Google Keyword Planner, \
            Semrush, Ahrefs, Search Console) once you import them, from a sample of English \
            words until then.$\r$\n$\r$\nSetup installs ${APP} for you alone, into \
            $INSTDIR. It needs no administrator rights.$\r$\n$\r$\n${APP}'s search helper \
            (its suggestion service) starts when setup ends and each time you log on to \
            Windows.$\r$\n$\r$\n$_CLICK"
        Return
    upgrade:
        StrCmp $0 "${VERSION}" 0 older
        StrCpy $WelcomeTitle "Install ${APP} ${VERSION} again"
        StrCpy $WelcomeText "${APP} ${VERSION} is installed in $INSTDIR already: setup \
            installs its files again.$\r$\n$\r$\nYour keywords, and how ${APP}'s search \
            helper (its suggestion service) was set up, are kept.$\r$\n$\r$\n$_CLICK"
        Return
    older:
        StrCpy $WelcomeTitle "Upgrade ${APP} $0 to ${VERSION}"
        StrCpy $WelcomeText "This is an upgrade: ${APP} $0 is installed in $INSTDIR, and \
            setup replaces it with ${APP} ${VERSION}.$\r$\n$\r$\nYour keywords, and how \
            ${APP}'s search helper (its suggestion service) was set up, are kept. The helper \
            stops while the files are replaced and starts again when setup ends.\
            $\r$\n$\r$\n$_CLICK"
FunctionEnd

Section "Tarvelo" SecTarvelo
    SetShellVarContext current
    ; Tarvelo may have been opened since setup started.
    Call CheckTarveloClosed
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

    Delete "${OLD_ENTRY}"
    CreateDirectory "${MENU}"
    CreateShortcut "${MENU}\${APP}.lnk" "$INSTDIR\tarvelo.exe" "" "$INSTDIR\tarvelo.exe" 0 \
        SW_SHOWNORMAL "" "Find related keywords and their counts"
    CreateShortcut "${MENU}\${APP} README.lnk" "$INSTDIR\README.txt" "" "" 0 SW_SHOWNORMAL "" \
        "How to use ${APP}, where its files are, how to import your keywords"
    ; Files dropped on it are imported into the user's own inventory; opened, it shows the
    ; service's Import page.
    CreateShortcut "${MENU}\Import keywords into ${APP}.lnk" "${SERVICE}" "drop" "${SERVICE}" \
        0 SW_SHOWNORMAL "" "Drop keyword exports here to import them into ${APP}"
    ; The service's pages, in the default browser.
    WriteINIStr "${MENU}\${APP} keywords.url" "InternetShortcut" "URL" "${KEYWORD_PAGES}"
    WriteINIStr "${MENU}\${APP} keywords.url" "InternetShortcut" "IconFile" \
        "$INSTDIR\tarvelo.exe"
    WriteINIStr "${MENU}\${APP} keywords.url" "InternetShortcut" "IconIndex" "0"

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
        $\r$\n${APP} is in the Start menu, with its README and its keyword pages.$\r$\n\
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

Function un.onInit
    SetShellVarContext current
    Call un.CheckTarveloClosed
FunctionEnd

; The uninstaller shows what it did, also where the details are hidden on other installers.
ShowUninstDetails show

Section "Uninstall"
    SetShellVarContext current
    ; Tarvelo may have been opened since the uninstaller started.
    Call un.CheckTarveloClosed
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
    !insertmacro Files IfStays
    IfFileExists "$INSTDIR\dictionaries\*.aff" stays
    IfFileExists "$INSTDIR\dictionaries\*.dic" stays
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR\sample"
    RMDir "$INSTDIR\dictionaries"
    RMDir "$INSTDIR"
    Delete "${MENU}\${APP}.lnk"
    Delete "${MENU}\${APP} README.lnk"
    Delete "${MENU}\Import keywords into ${APP}.lnk"
    Delete "${MENU}\${APP} keywords.url"
    RMDir "${MENU}"
    Delete "${OLD_ENTRY}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DetailPrint "Kept: your keywords, in the Tarvelo folder in your AppData\Local folder \
        ($LOCALAPPDATA\Tarvelo)."
    StrCpy $UnFinishTitle "${APP} is removed"
    StrCpy $UnFinishText "${APP} is removed from your computer, and its suggestion service \
        no longer runs.$\r$\n$\r$\nKept: your keywords, in the Tarvelo folder in your \
        AppData\Local folder ($LOCALAPPDATA\Tarvelo). Delete that folder yourself if you no \
        longer want them.$\r$\n$\r$\nClick Finish to close this window."
    Return
    stays:
    DetailPrint "Some of ${APP}'s files in $INSTDIR could not be removed: another program \
        holds them."
    StrCpy $UnFinishTitle "${APP} was not removed completely"
    StrCpy $UnFinishText "Some of ${APP}'s files in $INSTDIR could not be removed: another \
        program holds them open. ${APP} stays among your installed apps: close the other \
        programs (or restart Windows), then uninstall ${APP} again.$\r$\n$\r$\nKept: your \
        keywords, in the Tarvelo folder in your AppData\Local folder."
    MessageBox MB_OK|MB_ICONEXCLAMATION "$UnFinishText" /SD IDOK
    SetErrorLevel 6
SectionEnd
