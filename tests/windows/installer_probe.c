/* What the installer test asks of Windows itself, under Wine:
 *   installer_probe env NAME        an environment variable's value
 *   installer_probe lnk FILE        a shortcut's target, working directory,
 *                                   arguments, icon and hot key, as the shell
 *                                   reads it
 *   installer_probe start EXE DIR   starts EXE in DIR without waiting
 *   installer_probe run EXE DIR     starts EXE in DIR, waits at most 30 s and
 *                                   ends with its exit code (259: still running)
 *   installer_probe windows         after a second, the visible top-level
 *                                   windows of programs named zornik.exe:
 *                                   process id, class, position and size,
 *                                   title
 *   installer_probe close           asks every program window to close and
 *                                   waits until those programs have ended
 *   installer_probe press TEXT [SAYS]  waits up to 30 s for a visible window
 *                                   titled with "Zornik" that has an enabled
 *                                   button TEXT (#N: the one whose control
 *                                   id is N, as a message box's OK, whose
 *                                   text is in the system's language),
 *                                   and, with SAYS, a control whose text
 *                                   holds SAYS (a page still being built
 *                                   lacks it), prints its title and its
 *                                   controls' texts, and clicks the button
 * Output is UTF-8. */
#define COBJMACROS
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

static void print(const wchar_t* label, const wchar_t* text) {
    char utf8[8192];
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    printf("%ls%s\n", label, utf8);
}

static int lnk(const wchar_t* file) {
    IShellLinkW* link = NULL;
    IPersistFile* persist = NULL;
    wchar_t text[MAX_PATH];
    int status = 1;
    CoInitialize(NULL);
    if (SUCCEEDED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW,
                                   (void**)&link)) &&
        SUCCEEDED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void**)&persist)) &&
        SUCCEEDED(IPersistFile_Load(persist, file, STGM_READ))) {
        int icon = 0;
        WORD hotkey = 0;
        IShellLinkW_GetPath(link, text, MAX_PATH, NULL, 0);
        print(L"target=", text);
        IShellLinkW_GetWorkingDirectory(link, text, MAX_PATH);
        print(L"workdir=", text);
        IShellLinkW_GetArguments(link, text, MAX_PATH);
        print(L"arguments=", text);
        IShellLinkW_GetIconLocation(link, text, MAX_PATH, &icon);
        print(L"icon=", text);
        IShellLinkW_GetHotkey(link, &hotkey);
        printf("hotkey=0x%04x\n", hotkey);
        status = 0;
    }
    if (persist)
        IPersistFile_Release(persist);
    if (link)
        IShellLinkW_Release(link);
    return status;
}

static int start(const wchar_t* exe, const wchar_t* dir, DWORD wait) {
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi;
    wchar_t commandLine[MAX_PATH + 2];
    DWORD code = STILL_ACTIVE;
    swprintf(commandLine, MAX_PATH + 2, L"\"%ls\"", exe);
    if (!CreateProcessW(exe, commandLine, NULL, NULL, FALSE, 0, NULL, dir, &si, &pi))
        return 2;
    if (wait) {
        WaitForSingleObject(pi.hProcess, wait);
        GetExitCodeProcess(pi.hProcess, &code);
    } else {
        code = 0;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return (int)code;
}

/* Is the window's process a zornik.exe? */
static BOOL ofProgram(HWND hwnd, DWORD* pid) {
    wchar_t image[MAX_PATH];
    DWORD size = MAX_PATH;
    BOOL found = FALSE;
    HANDLE process;
    GetWindowThreadProcessId(hwnd, pid);
    process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid);
    if (process) {
        if (QueryFullProcessImageNameW(process, 0, image, &size)) {
            const wchar_t* name = wcsrchr(image, L'\\');
            found = _wcsicmp(name ? name + 1 : image, L"zornik.exe") == 0;
        }
        CloseHandle(process);
    }
    return found;
}

static BOOL CALLBACK listWindow(HWND hwnd, LPARAM unused) {
    wchar_t cls[64], title[128], line[320];
    RECT r;
    DWORD pid;
    (void)unused;
    if (!IsWindowVisible(hwnd) || !ofProgram(hwnd, &pid))
        return TRUE;
    GetClassNameW(hwnd, cls, 64);
    GetWindowTextW(hwnd, title, 128);
    GetWindowRect(hwnd, &r);
    swprintf(line, 320, L"%lu %ls %ld %ld %ld %ld ", pid, cls, r.left, r.top, r.right - r.left,
             r.bottom - r.top);
    print(line, title);
    return TRUE;
}

static BOOL CALLBACK closeWindow(HWND hwnd, LPARAM unused) {
    wchar_t cls[64];
    DWORD pid;
    HANDLE process;
    (void)unused;
    GetClassNameW(hwnd, cls, 64);
    if (wcscmp(cls, L"ZornikForm") != 0 || !ofProgram(hwnd, &pid))
        return TRUE;
    process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (process) {
        WaitForSingleObject(process, 15000);
        CloseHandle(process);
    }
    return TRUE;
}

typedef struct {
    const wchar_t* button;
    const wchar_t* says;
    HWND dialog, found;
    BOOL said;
} TPress;

static BOOL CALLBACK findSaying(HWND child, LPARAM p) {
    TPress* press = (TPress*)p;
    wchar_t text[2048];
    if (IsWindowVisible(child) && GetWindowTextW(child, text, 2048) > 0 &&
        wcsstr(text, press->says)) {
        press->said = TRUE;
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK findButton(HWND child, LPARAM p) {
    TPress* press = (TPress*)p;
    wchar_t cls[32], text[256];
    GetClassNameW(child, cls, 32);
    GetWindowTextW(child, text, 256);
    const BOOL byId = press->button[0] == L'#';
    if (_wcsicmp(cls, L"Button") == 0 && IsWindowVisible(child) && IsWindowEnabled(child) &&
        (byId ? GetDlgCtrlID(child) == _wtoi(press->button + 1)
              : wcscmp(text, press->button) == 0)) {
        press->found = child;
        return FALSE;
    }
    return TRUE;
}

static BOOL CALLBACK findDialog(HWND hwnd, LPARAM p) {
    TPress* press = (TPress*)p;
    wchar_t title[256];
    if (!IsWindowVisible(hwnd))
        return TRUE;
    GetWindowTextW(hwnd, title, 256);
    if (!wcsstr(title, L"Zornik"))
        return TRUE;
    EnumChildWindows(hwnd, findButton, p);
    if (!press->found)
        return TRUE;
    if (press->says) {
        press->said = FALSE;
        EnumChildWindows(hwnd, findSaying, p);
        if (!press->said) {
            press->found = NULL;
            return TRUE;
        }
    }
    press->dialog = hwnd;
    return FALSE;
}

static BOOL CALLBACK printChild(HWND child, LPARAM unused) {
    wchar_t text[2048];
    (void)unused;
    if (IsWindowVisible(child) && GetWindowTextW(child, text, 2048) > 0)
        print(L"  ", text);
    return TRUE;
}

static int pressButton(const wchar_t* button, const wchar_t* says) {
    int i;
    for (i = 0; i < 300; ++i) {
        TPress press = {button, says, NULL, NULL, FALSE};
        EnumWindows(findDialog, (LPARAM)&press);
        if (press.found) {
            wchar_t title[256];
            GetWindowTextW(press.dialog, title, 256);
            print(L"", title);
            EnumChildWindows(press.dialog, printChild, 0);
            /* Posted: the click may open a modal box that waits for the
             * next press. */
            PostMessageW(press.found, BM_CLICK, 0, 0);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && wcscmp(argv[1], L"env") == 0) {
        const wchar_t* value = _wgetenv(argv[2]);
        print(L"", value ? value : L"");
        return value ? 0 : 1;
    }
    if (argc == 3 && wcscmp(argv[1], L"lnk") == 0)
        return lnk(argv[2]);
    if (argc == 4 && wcscmp(argv[1], L"start") == 0)
        return start(argv[2], argv[3], 0);
    if (argc == 4 && wcscmp(argv[1], L"run") == 0)
        return start(argv[2], argv[3], 30000);
    if (argc == 2 && wcscmp(argv[1], L"windows") == 0) {
        Sleep(1000);
        EnumWindows(listWindow, 0);
        return 0;
    }
    if (argc == 2 && wcscmp(argv[1], L"close") == 0) {
        EnumWindows(closeWindow, 0);
        return 0;
    }
    if ((argc == 3 || argc == 4) && wcscmp(argv[1], L"press") == 0)
        return pressButton(argv[2], argc == 4 ? argv[3] : NULL);
    fputs("usage: installer_probe env NAME | lnk FILE | start EXE DIR | run EXE DIR | windows | "
          "close | press TEXT [SAYS]\n",
          stderr);
    return 64;
}
