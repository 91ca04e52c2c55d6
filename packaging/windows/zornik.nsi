; The Windows installer: the program for the current user, without
; elevation, under %LOCALAPPDATA%\Programs\Zornik; a Start menu entry and a
; start at log-on that run it in the user's data folder %APPDATA%\Zornik,
; prepared once with the times and a playlist that rings; an entry in the
; system's list of installed programs with an uninstaller.
;
; makensis -INPUTCHARSET UTF8 -DVERSION=1.2.3 -DVERSION4=1.2.3.0 -DARCH=x86_64
;   -DEXE=zornik.exe -DCLI=zornik-cli.exe -DICON=zornik.ico -DSOURCE=<repository>
;   -DOUTFILE=setup.exe
;
; A folder chosen with /D= (or on the folder page) that holds files of
; others gets a folder Zornik of its own inside it, so that no one else's
; zornik-cli.exe, README.txt, README.md or LICENSE.txt is overwritten or, at
; uninstall, deleted.
;
; Command line (besides NSIS' own /S for a silent run and /D=<folder>):
;   /AUTOSTART=0  no start at log-on (an existing one is removed);
;   /AUTOSTART=1  a start at log-on.
; Without it a new installation starts at log-on, and an upgrade keeps the
; choice the installed one has.

Unicode true
!if "${ARCH}" == "x86_64"
    Target amd64-unicode
!else
    Target x86-unicode
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinVer.nsh
!include Sections.nsh
!include WinMessages.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zornik"
!define PUBLISHER "Zornik maintainers"
!define COPYRIGHT "Copyright (c) 2026 Zornik maintainers. MIT License."
; Found by its Russian and its English name in the Start menu and in the
; list of installed programs.
!define SHORTCUT "Зорник (Zornik).lnk"
; The name of earlier versions' shortcuts, which an upgrade replaces.
!define OLD_SHORTCUT "Зорник.lnk"
; The program's main window class: how a running program is found.
!define FORM_CLASS "ZornikForm"

Name "Зорник (Zornik)"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Zornik"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "Зорник (Zornik) ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=0 "ProductName" "Зорник (Zornik)"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Зорник (Zornik) ${VERSION} (setup)"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!define MUI_COMPONENTSPAGE_NODESC
; Where the window is: it has no taskbar button to find it by.
!define MUI_FINISHPAGE_TEXT "$(FinishText)"

!insertmacro MUI_PAGE_LICENSE "${SOURCE}/LICENSE"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ConfirmEndingProgram
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE un.ConfirmEndingProgram
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one shown where the user's is not among them.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"

LangString NameProgram ${LANG_ENGLISH} "Zornik (the program)"
LangString NameProgram ${LANG_RUSSIAN} "Зорник (программа)"
LangString NameAutostart ${LANG_ENGLISH} "Start at log-on"
LangString NameAutostart ${LANG_RUSSIAN} "Запускать при входе в Windows"
LangString ShortcutComment ${LANG_ENGLISH} "Alarm clock: wakes the computer and opens the playlist"
LangString ShortcutComment ${LANG_RUSSIAN} "Будильник: будит компьютер и открывает плейлист"
LangString FinishText ${LANG_ENGLISH} "Zornik is installed.$\r$\n$\r$\nWhile it runs, its window is a small square at the bottom-left corner of the screen, with no taskbar button: click it to open the alarm clock.$\r$\n$\r$\nClick Finish to close Setup."
LangString FinishText ${LANG_RUSSIAN} "Зорник установлен.$\r$\n$\r$\nКогда он запущен, его окно — маленький квадрат в левом нижнем углу экрана, без кнопки на панели задач: щёлкните по нему, чтобы открыть будильник.$\r$\n$\r$\nНажмите «Готово», чтобы закрыть мастер."
LangString EndingUpgrade ${LANG_ENGLISH} "Zornik is running. Setup will close it and start it again when it is done.$\r$\n$\r$\nAn alarm that is ticked now will then be off: tick it again after the installation."
LangString EndingUpgrade ${LANG_RUSSIAN} "Зорник запущен. Установка закроет его и запустит снова, когда закончит.$\r$\n$\r$\nПоставленная сейчас галочка будильника после этого будет снята: поставьте её снова после установки."
LangString EndingUninstall ${LANG_ENGLISH} "Zornik is running. Uninstalling closes it: an alarm that is ticked now will not ring."
LangString EndingUninstall ${LANG_RUSSIAN} "Зорник запущен. Удаление закроет его: поставленный сейчас будильник не сработает."
LangString FolderTaken ${LANG_ENGLISH} "The folder holds files of other programs, and so does its Zornik folder:$\r$\n$0$\r$\nChoose an empty folder."
LangString FolderTaken ${LANG_RUSSIAN} "В папке лежат файлы других программ, как и в её папке Zornik:$\r$\n$0$\r$\nВыберите пустую папку."

Var DataDir
Var Ended

; Ends every running program started from $INSTDIR\zornik.exe: asked to
; close, it writes its times file and ends; one that refuses (its times file
; cannot be written) is ended after ten seconds. $Ended is 1 when one ran.
!macro EndRunningProgram un
Function ${un}EndRunningProgram
    StrCpy $Ended 0
    StrCpy $1 0
    StrCpy $7 0
    ${Do}
        FindWindow $1 "${FORM_CLASS}" "" 0 $1
        ${If} $1 P= 0
            ${Break}
        ${EndIf}
        System::Call 'user32::GetWindowThreadProcessId(p r1, *i 0 r2)'
        ; SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION, PROCESS_TERMINATE
        System::Call 'kernel32::OpenProcess(i 0x101001, i 0, i r2) p .r3'
        ${If} $3 P<> 0
            System::Call 'kernel32::QueryFullProcessImageNameW(p r3, i 0, w .r4, *i ${NSIS_MAX_STRLEN}) i .r5'
            ${If} $5 <> 0
            ${AndIf} $4 == "$INSTDIR\zornik.exe"
                System::Call 'user32::PostMessageW(p r1, i ${WM_CLOSE}, p 0, p 0)'
                System::Call 'kernel32::WaitForSingleObject(p r3, i 10000) i .r6'
                ${If} $6 <> 0
                    System::Call 'kernel32::TerminateProcess(p r3, i 0)'
                    System::Call 'kernel32::WaitForSingleObject(p r3, i 5000)'
                ${EndIf}
                StrCpy $Ended 1
                ; Its window is gone: search again from the first, a few
                ; times at most.
                StrCpy $1 0
                IntOp $7 $7 + 1
            ${EndIf}
            System::Call 'kernel32::CloseHandle(p r3)'
        ${EndIf}
    ${LoopUntil} $7 >= 8
FunctionEnd
!macroend
!insertmacro EndRunningProgram ""
!insertmacro EndRunningProgram "un."

; $R9 := 1 when a program started from $INSTDIR\zornik.exe runs, else 0.
!macro FindRunningProgram un
Function ${un}FindRunningProgram
    StrCpy $R9 0
    StrCpy $1 0
    ${Do}
        FindWindow $1 "${FORM_CLASS}" "" 0 $1
        ${If} $1 P= 0
            ${Break}
        ${EndIf}
        System::Call 'user32::GetWindowThreadProcessId(p r1, *i 0 r2)'
        ; PROCESS_QUERY_LIMITED_INFORMATION
        System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r2) p .r3'
        ${If} $3 P<> 0
            System::Call 'kernel32::QueryFullProcessImageNameW(p r3, i 0, w .r4, *i ${NSIS_MAX_STRLEN}) i .r5'
            System::Call 'kernel32::CloseHandle(p r3)'
            ${If} $5 <> 0
            ${AndIf} $4 == "$INSTDIR\zornik.exe"
                StrCpy $R9 1
                ${Break}
            ${EndIf}
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend
!insertmacro FindRunningProgram ""
!insertmacro FindRunningProgram "un."

; An interactive upgrade or uninstall says first that it will end the
; running program, whose ticked alarm does not survive that; Cancel stays on
; the page. A silent one (/S) shows no page and asks nothing.
Function ConfirmEndingProgram
    Call ChooseOwnFolder
    ${If} $R8 == 0
        Abort
    ${EndIf}
    Call FindRunningProgram
    ${If} $R9 == 1
        MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$(EndingUpgrade)" IDOK +2
        Abort
    ${EndIf}
FunctionEnd

Function un.ConfirmEndingProgram
    Call un.FindRunningProgram
    ${If} $R9 == 1
        MessageBox MB_OKCANCEL|MB_ICONINFORMATION "$(EndingUninstall)" IDOK +2
        Abort
    ${EndIf}
FunctionEnd

; $R8 := 1 when the folder $0 is this program's to use: missing, empty, or
; holding nothing but what this installer puts there, the program among it.
Function IsOwnFolder
    StrCpy $R8 1
    ${IfNot} ${FileExists} "$0\*.*"
        Return
    ${EndIf}
    StrCpy $R7 0
    FindFirst $R5 $R6 "$0\*.*"
    ${DoWhile} $R6 != ""
        ${If} $R6 == "zornik.exe"
            StrCpy $R7 1
        ${ElseIf} $R6 != "."
        ${AndIf} $R6 != ".."
        ${AndIf} $R6 != "uninstall.exe"
        ${AndIf} $R6 != "zornik-cli.exe"
        ${AndIf} $R6 != "README.txt"
        ${AndIf} $R6 != "README.md"
        ${AndIf} $R6 != "LICENSE.txt"
            StrCpy $R8 0
        ${EndIf}
        FindNext $R5 $R6
    ${Loop}
    FindClose $R5
    ; Files of ours without the program are another's README and licence.
    ${If} $R8 == 1
    ${AndIf} $R7 == 0
        FindFirst $R5 $R6 "$0\*.*"
        ${DoWhile} $R6 != ""
            ${If} $R6 != "."
            ${AndIf} $R6 != ".."
                StrCpy $R8 0
            ${EndIf}
            FindNext $R5 $R6
        ${Loop}
        FindClose $R5
    ${EndIf}
FunctionEnd

; A folder that holds others' files gets a folder Zornik of its own inside
; it. When that one is taken as well, the user is told and $R8 is 0: the
; installation does not go on there rather than overwrite or later delete
; their files.
Function ChooseOwnFolder
    StrCpy $0 "$INSTDIR"
    Call IsOwnFolder
    ${If} $R8 == 1
        Return
    ${EndIf}
    StrCpy $0 "$INSTDIR\Zornik"
    Call IsOwnFolder
    ${If} $R8 == 1
        StrCpy $INSTDIR "$0"
        Return
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "$(FolderTaken)" /SD IDOK
FunctionEnd

; Provide <name> <text>: writes the data folder's file whole or not at all,
; and never over a file that is there: the rename fails when the name
; exists, and the file found is left as it is.
!macro Provide name text
    ${IfNot} ${FileExists} "$DataDir\${name}"
        ClearErrors
        FileOpen $0 "$DataDir\${name}.new" w
        ${IfNot} ${Errors}
            FileWrite $0 "${text}"
            FileClose $0
            Rename "$DataDir\${name}.new" "$DataDir\${name}"
        ${EndIf}
        Delete "$DataDir\${name}.new"
    ${EndIf}
!macroend

Function un.onInit
    SetShellVarContext current
FunctionEnd

; Started as from the Start menu: in the data folder.
Function StartProgram
    SetOutPath "$DataDir"
    Exec '"$INSTDIR\zornik.exe"'
FunctionEnd

Section "!$(NameProgram)" SecProgram
    SectionIn RO
    ; A silent installation shows no folder page: its /D= folder is checked here.
    ${If} ${Silent}
        Call ChooseOwnFolder
        ${If} $R8 == 0
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
    ; A running program holds its file; it is started again afterwards.
    Call EndRunningProgram

    SetOutPath "$INSTDIR"
    File "/oname=zornik.exe" "${EXE}"
    File "/oname=zornik-cli.exe" "${CLI}"
    File "/oname=README.txt" "${SOURCE}/packaging/windows/README.txt"
    ; An earlier version's README, for developers, is not the users'.
    Delete "$INSTDIR\README.md"
    File "/oname=LICENSE.txt" "${SOURCE}/LICENSE"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    ; The data folder, prepared once: the times of day the window is designed
    ; with, in the 24-hour form that every locale reads back, and a playlist
    ; naming an alarm sound this Windows has (Alarm01.wav from Windows 8 on,
    ; tada.wav before).
    StrCpy $DataDir "$APPDATA\Zornik"
    CreateDirectory "$DataDir"
    !insertmacro Provide "Times.dyx" "07:45:00$\r$\n08:55:00$\r$\n"
    StrCpy $R0 "$WINDIR\Media\Alarm01.wav"
    ${IfNot} ${FileExists} "$R0"
        ${If} ${FileExists} "$WINDIR\Media\tada.wav"
        ${OrIfNot} ${AtLeastWin8}
            StrCpy $R0 "$WINDIR\Media\tada.wav"
        ${EndIf}
    ${EndIf}
    !insertmacro Provide "PlayList.m3u" "$R0$\r$\n"

    ; Shortcuts take the output folder as their working directory.
    SetOutPath "$DataDir"
    ; Ctrl+Alt+Z starts the program, or brings the running one to the front:
    ; it has no taskbar button to get back to it by.
    CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\zornik.exe" "" "$INSTDIR\zornik.exe" 0 \
        SW_SHOWNORMAL "ALT|CONTROL|Z" "$(ShortcutComment)"

    ; Earlier versions' shortcuts, under the name they had.
    Delete "$SMPROGRAMS\${OLD_SHORTCUT}"
    Delete "$SMSTARTUP\${OLD_SHORTCUT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Зорник (Zornik)"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zornik.exe,0"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "$(NameAutostart)" SecAutostart
    SetOutPath "$DataDir"
    CreateShortcut "$SMSTARTUP\${SHORTCUT}" "$INSTDIR\zornik.exe" "" "$INSTDIR\zornik.exe" 0 \
        SW_SHOWNORMAL "" "$(ShortcutComment)"
SectionEnd

Section "-Finish"
    ${IfNot} ${SectionIsSelected} ${SecAutostart}
        Delete "$SMSTARTUP\${SHORTCUT}"
    ${EndIf}
    ${If} $Ended == 1
        Call StartProgram
    ${EndIf}
SectionEnd

Function .onInit
    SetShellVarContext current
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/AUTOSTART=" $R1
    ${If} ${Errors}
        ; An upgrade keeps the installed program's choice.
        ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "UninstallString"
        ${If} $R2 != ""
        ${AndIfNot} ${FileExists} "$SMSTARTUP\${SHORTCUT}"
        ${AndIfNot} ${FileExists} "$SMSTARTUP\${OLD_SHORTCUT}"
            StrCpy $R1 0
        ${EndIf}
    ${EndIf}
    ${If} $R1 == 0
        !insertmacro UnselectSection ${SecAutostart}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    Call un.EndRunningProgram
    Delete "$INSTDIR\zornik.exe"
    Delete "$INSTDIR\zornik-cli.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\${SHORTCUT}"
    Delete "$SMSTARTUP\${SHORTCUT}"
    Delete "$SMPROGRAMS\${OLD_SHORTCUT}"
    Delete "$SMSTARTUP\${OLD_SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; The data folder holds the user's own times and playlist: it stays.
SectionEnd
