#pragma once

#include <windows.h>
#include <cfgmgr32.h>
#include <commdlg.h>
#include <objbase.h>
#include <propidl.h>
#include <sddl.h>
#include <usp10.h>

#include <optional>

#include "win32/owners.h"

// Every function that the programs look up at run time, in one table a DLL. Each DLL is loaded
// from the system directory on first use, never by bare name, so that a run that needs none of
// its functions (the console program's usage text) never loads it. An entry is null where the
// DLL or the function is missing (an older Windows); below the tables, each optional function
// has its fallback, so that callers never test an entry themselves.

namespace win32 {

// user32.dll, imported by the window: the per-monitor DPI functions of Windows 10 1607 and later.
struct User32Functions {
    UINT(WINAPI* get_dpi_for_window)(HWND);
    BOOL(WINAPI* adjust_window_rect_ex_for_dpi)(RECT*, DWORD, BOOL, DWORD, UINT);
    int(WINAPI* get_system_metrics_for_dpi)(int, UINT);
};
const User32Functions& user32();

// ntdll.dll: the version record that no manifest changes.
struct NtdllFunctions {
    LONG(WINAPI* rtl_get_version)(OSVERSIONINFOW*);
};
const NtdllFunctions& ntdll();

// advapi32.dll: the registry (the version where the record is missing; the sync window's
// remembered choices), and the security descriptor of the measurements' lock.
struct Advapi32Functions {
    decltype(&RegGetValueW) reg_get_value;
    decltype(&RegSetKeyValueW) reg_set_key_value;
    decltype(&ConvertStringSecurityDescriptorToSecurityDescriptorW) security_descriptor_from_text;
};
const Advapi32Functions& advapi32();

// dwmapi.dll: the title bar's colours.
struct DwmapiFunctions {
    HRESULT(WINAPI* set_window_attribute)(HWND, DWORD, LPCVOID, DWORD);
};
const DwmapiFunctions& dwmapi();

// uxtheme.dll: the scroll bars' theme.
struct UxthemeFunctions {
    HRESULT(WINAPI* set_window_theme)(HWND, LPCWSTR, LPCWSTR);
};
const UxthemeFunctions& uxtheme();

// comdlg32.dll: the common Save dialog. Null entries where it is missing.
struct Comdlg32Functions {
    decltype(&GetSaveFileNameW) get_save_file_name;
    decltype(&CommDlgExtendedError) extended_error;
};
const Comdlg32Functions& comdlg32();

// oleacc.dll: the standard controls' accessible objects, for the window's own controls.
struct OleaccFunctions {
    HRESULT(WINAPI* create_std_accessible_proxy)(HWND, LPCWSTR, LONG, REFIID, void**);
    LRESULT(WINAPI* lresult_from_object)(REFIID, WPARAM, LPUNKNOWN);
};
const OleaccFunctions& oleacc();

// usp10.dll: Uniscribe, which draws emoji beyond the Basic Multilingual Plane. No fallback: throws
// Failure when it or one of its functions is missing; once it has succeeded, never throws.
struct UniscribeFunctions {
    decltype(&ScriptStringAnalyse) analyse;
    decltype(&ScriptString_pSize) size;
    decltype(&ScriptStringOut) out;
    decltype(&ScriptStringFree) release;
};
const UniscribeFunctions& uniscribe();

// ole32.dll: COM. No fallback: throws Failure when it or one of its functions is missing; once it
// has succeeded, never throws.
struct ComFunctions {
    decltype(&CoInitializeEx) initialize;
    decltype(&CoUninitialize) uninitialize;
    decltype(&CoCreateInstance) create_instance;
    decltype(&CoTaskMemFree) task_mem_free;
    decltype(&PropVariantClear) prop_variant_clear;
};
const ComFunctions& com();

// avrt.dll: the Multimedia Class Scheduler, which gives audio threads their time on a busy PC.
struct AvrtFunctions {
    HANDLE(WINAPI* set_mm_thread_characteristics)(LPCWSTR, LPDWORD);
    BOOL(WINAPI* revert_mm_thread_characteristics)(HANDLE);
};
const AvrtFunctions& avrt();

// cfgmgr32.dll: the Plug and Play devices, to tell which belong to a Bluetooth device. Null
// entries where it is missing.
struct Cfgmgr32Functions {
    decltype(&CM_Get_Device_ID_List_SizeW) id_list_size;
    decltype(&CM_Get_Device_ID_ListW) id_list;
    decltype(&CM_Locate_DevNodeW) locate;
    decltype(&CM_Get_DevNode_PropertyW) property;
};
const Cfgmgr32Functions& cfgmgr32();

// shell32.dll: opening a settings page. Null entries where it is missing.
struct Shell32Functions {
    HINSTANCE(WINAPI* shell_execute)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
};
const Shell32Functions& shell32();

// The fallbacks.

// The calling thread in the scheduler's "Pro Audio" task while this lives, as Windows' own audio
// threads are; nothing where avrt.dll or the scheduler's service is missing.
class ProAudioThread {
  public:
    ProAudioThread();
    ~ProAudioThread();
    ProAudioThread(const ProAudioThread&) = delete;
    ProAudioThread& operator=(const ProAudioThread&) = delete;

  private:
    HANDLE task_ = nullptr;
};

// The system's DPI, which a window has unless it opens on a monitor of another scaling.
UINT screen_dpi();

// A window's DPI: its monitor's where Windows 10 offers it, else the system's.
UINT dpi_for_window(HWND window);

// The frame (caption and borders) that a window of these styles has around its client area at a
// DPI; measured at the system's DPI where Windows cannot measure for another.
RECT window_frame(DWORD style, DWORD ex_style, UINT dpi);

// A system metric (an icon's size, say) at a DPI, or at the system's DPI.
int system_metric_for_dpi(int metric, UINT dpi);

// The security descriptor that an SDDL text spells; none where the text is wrong or the system
// cannot convert it (GetLastError says why).
LocalMemory security_descriptor(const wchar_t* sddl);

// DwmSetWindowAttribute; E_NOTIMPL without it.
HRESULT set_window_attribute(HWND window, DWORD attribute, const void* value, DWORD size);

// Opens a page of Windows' Settings (an ms-settings: address); false where it could not.
bool open_settings_page(HWND owner, const wchar_t* page);

// SetWindowTheme; nothing without it.
void set_window_theme(HWND window, const wchar_t* sub_app_name);

// WM_GETOBJECT's answer for a control that stands in for a standard one (its class, such as
// L"Button"); none where oleacc.dll cannot make one, and the control answers as any window.
std::optional<LRESULT> standard_accessible_object(HWND control, const wchar_t* standard_class,
                                                  WPARAM wparam, LPARAM lparam);

} // namespace win32
