// A stand-in for a DLL that an attacker leaves in a download folder: when any process loads it,
// it leaves a marker named after itself in the folder that TALVOR_MARKER_DIR names.

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    wchar_t folder[MAX_PATH] = {};
    wchar_t module[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"TALVOR_MARKER_DIR", folder, MAX_PATH) == 0 ||
        GetModuleFileNameW(self, module, MAX_PATH) == 0) {
        return TRUE;
    }
    const wchar_t* name = module;
    for (const wchar_t* c = module; *c != L'\0'; ++c) {
        if (*c == L'\\' || *c == L'/') {
            name = c + 1;
        }
    }
    wchar_t marker[2 * MAX_PATH] = {};
    lstrcpynW(marker, folder, MAX_PATH);
    lstrcatW(marker, L"\\");
    lstrcatW(marker, name);
    const HANDLE file = CreateFileW(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    return TRUE;
}
