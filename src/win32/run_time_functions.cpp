/*
 * Looks up system functions by name at run time, so that a missing one does not keep the program
 * from starting. The tables come in two kinds: in most, a missing function is a null pointer that
 * the caller must test, while those for Uniscribe and COM are complete or throw Failure. The
 * functions at the end work through these tables and turn a missing function into an error code,
 * an empty result or no action.
 */
#include "win32/run_time_functions.h"

#include <oleacc.h>

#include "win32/com.h"
#include "win32/failure.h"
#include "win32/module_function.h"
#include "win32/system_library.h"

namespace win32 {

// Each table is filled once, on first use; its DLL stays loaded until the program ends.

const User32Functions& user32() {
    static const User32Functions functions = [] {
        // GetModuleHandleW adds no reference, so there is nothing to release. Where user32 is
        // absent, every pointer is null; where it merely lacks GetDpiForWindow, only that one is,
        // and dpi_for_window falls back to the device context's figure.
        const HMODULE module = GetModuleHandleW(L"user32.dll"); // loaded already, or not used
        return User32Functions{
            module_function<decltype(User32Functions::get_dpi_for_window)>(module,
                                                                           "GetDpiForWindow"),
            module_function<decltype(User32Functions::adjust_window_rect_ex_for_dpi)>(
                module, "AdjustWindowRectExForDpi"),
            module_function<decltype(User32Functions::get_system_metrics_for_dpi)>(
                module, "GetSystemMetricsForDpi")};
    }();
    return functions;
}

const NtdllFunctions& ntdll() {
    // ntdll is mapped into every Windows process, so its handle is only looked up and never owned.
    static const NtdllFunctions functions{
        module_function<decltype(NtdllFunctions::rtl_get_version)>(GetModuleHandleW(L"ntdll.dll"),
                                                                   "RtlGetVersion")};
    return functions;
}

const Advapi32Functions& advapi32() {
    // Declared before the table, whose initialiser reads it. Being static, it also keeps the DLL
    // loaded for as long as the pointers may be called.
    static const Module library = try_load_system_library(L"advapi32.dll");
    // The values fill the struct by position, so their order must follow that of its fields.
    // decltype gives each pointer its field's type, but two fields of the same type could be
    // swapped unnoticed.
    static const Advapi32Functions functions{
        module_function<decltype(Advapi32Functions::reg_get_value)>(library.get(), "RegGetValueW"),
        module_function<decltype(Advapi32Functions::reg_set_key_value)>(library.get(),
                                                                        "RegSetKeyValueW"),
        module_function<decltype(Advapi32Functions::security_descriptor_from_text)>(
            library.get(), "ConvertStringSecurityDescriptorToSecurityDescriptorW")};
    return functions;
}

const DwmapiFunctions& dwmapi() {
    static const Module library = try_load_system_library(L"dwmapi.dll");
    static const DwmapiFunctions functions{
        module_function<decltype(DwmapiFunctions::set_window_attribute)>(library.get(),
                                                                         "DwmSetWindowAttribute")};
    return functions;
}

const Comdlg32Functions& comdlg32() {
    static const Module library = try_load_system_library(L"comdlg32.dll");
    // GetSaveFileNameW returns FALSE both when the user cancels and when it fails;
    // CommDlgExtendedError tells the two apart, with zero for a cancel.
    static const Comdlg32Functions functions{
        module_function<decltype(Comdlg32Functions::get_save_file_name)>(library.get(),
                                                                         "GetSaveFileNameW"),
        module_function<decltype(Comdlg32Functions::extended_error)>(library.get(),
                                                                     "CommDlgExtendedError")};
    return functions;
}

const UxthemeFunctions& uxtheme() {
    static const Module library = try_load_system_library(L"uxtheme.dll");
    static const UxthemeFunctions functions{
        module_function<decltype(UxthemeFunctions::set_window_theme)>(library.get(),
                                                                      "SetWindowTheme")};
    return functions;
}

const OleaccFunctions& oleacc() {
    static const Module library = try_load_system_library(L"oleacc.dll");
    // The two are used as a pair: one makes the standard accessible object, the other packs it
    // into the answer to WM_GETOBJECT.
    static const OleaccFunctions functions{
        module_function<decltype(OleaccFunctions::create_std_accessible_proxy)>(
            library.get(), "CreateStdAccessibleProxyW"),
        module_function<decltype(OleaccFunctions::lresult_from_object)>(library.get(),
                                                                        "LresultFromObject")};
    return functions;
}

const AvrtFunctions& avrt() {
    static const Module library = try_load_system_library(L"avrt.dll");
    static const AvrtFunctions functions{
        module_function<decltype(AvrtFunctions::set_mm_thread_characteristics)>(
            library.get(), "AvSetMmThreadCharacteristicsW"),
        module_function<decltype(AvrtFunctions::revert_mm_thread_characteristics)>(
            library.get(), "AvRevertMmThreadCharacteristics")};
    return functions;
}

const Cfgmgr32Functions& cfgmgr32() {
    static const Module library = try_load_system_library(L"cfgmgr32.dll");
    // The size function tells how long a buffer the list function needs. The locate function turns
    // a device's ID into the node that the property function reads.
    static const Cfgmgr32Functions functions{
        module_function<decltype(Cfgmgr32Functions::id_list_size)>(library.get(),
                                                                   "CM_Get_Device_ID_List_SizeW"),
        module_function<decltype(Cfgmgr32Functions::id_list)>(library.get(),
                                                              "CM_Get_Device_ID_ListW"),
        module_function<decltype(Cfgmgr32Functions::locate)>(library.get(), "CM_Locate_DevNodeW"),
        module_function<decltype(Cfgmgr32Functions::property)>(library.get(),
                                                               "CM_Get_DevNode_PropertyW")};
    return functions;
}

const Shell32Functions& shell32() {
    static const Module library = try_load_system_library(L"shell32.dll");
    static const Shell32Functions functions{
        module_function<decltype(Shell32Functions::shell_execute)>(library.get(), "ShellExecuteW")};
    return functions;
}

namespace {

UniscribeFunctions load_uniscribe() {
    static const Module library = load_system_library(L"usp10.dll");
    const HMODULE module = library.get();
    const UniscribeFunctions functions{
        module_function<decltype(UniscribeFunctions::analyse)>(module, "ScriptStringAnalyse"),
        module_function<decltype(UniscribeFunctions::size)>(module, "ScriptString_pSize"),
        module_function<decltype(UniscribeFunctions::out)>(module, "ScriptStringOut"),
        module_function<decltype(UniscribeFunctions::release)>(module, "ScriptStringFree")};
    // Checked once here, so that users of the table need no test of their own. A layout needs all
    // four: one to analyse the text, two to measure and draw it, and one to free the analysis.
    if (functions.analyse == nullptr || functions.size == nullptr || functions.out == nullptr ||
        functions.release == nullptr) {
        throw Failure("usp10.dll in the system directory lacks Uniscribe's functions.");
    }
    return functions;
}

ComFunctions load_com() {
    // Kept in a static of its own, so a later attempt after a missing function finds the DLL
    // already loaded.
    static const Module library = load_system_library(L"ole32.dll");
    const HMODULE module = library.get();
    const ComFunctions functions{
        module_function<decltype(ComFunctions::initialize)>(module, "CoInitializeEx"),
        module_function<decltype(ComFunctions::uninitialize)>(module, "CoUninitialize"),
        module_function<decltype(ComFunctions::create_instance)>(module, "CoCreateInstance"),
        module_function<decltype(ComFunctions::task_mem_free)>(module, "CoTaskMemFree"),
        module_function<decltype(ComFunctions::prop_variant_clear)>(module, "PropVariantClear")};
    if (functions.initialize == nullptr || functions.uninitialize == nullptr ||
        functions.create_instance == nullptr || functions.task_mem_free == nullptr ||
        functions.prop_variant_clear == nullptr) {
        throw Failure("ole32.dll in the system directory lacks COM's functions.");
    }
    return functions;
}

} // namespace

const UniscribeFunctions& uniscribe() {
    // An exception from the loader reaches the caller and leaves this static unset, so the next
    // call runs the loader again.
    static const UniscribeFunctions functions = load_uniscribe();
    return functions;
}

const ComFunctions& com() {
    static const ComFunctions functions = load_com();
    return functions;
}

ProAudioThread::ProAudioThread() {
    const AvrtFunctions& functions = avrt();
    // Both are required before the thread registers, so that a registration can always be undone
    // by the destructor.
    if (functions.set_mm_thread_characteristics != nullptr &&
        functions.revert_mm_thread_characteristics != nullptr) {
        // Zero asks for a new task group; the system writes the group's index back, which is not
        // needed afterwards.
        DWORD task_index = 0;
        task_ = functions.set_mm_thread_characteristics(L"Pro Audio", &task_index);
    }
}

ProAudioThread::~ProAudioThread() {
    // Null means that the registration was refused or never tried. The registration belongs to the
    // thread that made it, so the object must be destroyed on the thread that constructed it.
    if (task_ != nullptr) {
        avrt().revert_mm_thread_characteristics(task_);
    }
}

LocalMemory security_descriptor(const wchar_t* sddl) {
    const auto convert = advapi32().security_descriptor_from_text;
    if (convert == nullptr) {
        // Makes a missing function look like a failed conversion, which sets the last error
        // itself. A caller that gets an empty result can thus read the reason from GetLastError in
        // both cases.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return {};
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!convert(sddl, SDDL_REVISION_1, &descriptor, nullptr)) {
        return {};
    }
    // The conversion allocates the descriptor with LocalAlloc, so LocalMemory frees it the right
    // way.
    return LocalMemory(descriptor);
}

HRESULT set_window_attribute(HWND window, DWORD attribute, const void* value, DWORD size) {
    const auto set_attribute = dwmapi().set_window_attribute;
    // E_NOTIMPL is a failure code, so FAILED() also covers a system without the function.
    return set_attribute != nullptr ? set_attribute(window, attribute, value, size) : E_NOTIMPL;
}

void set_window_theme(HWND window, const wchar_t* sub_app_name) {
    // A theme changes only the looks, so a missing function is passed over and the control keeps
    // its present theme.
    if (const auto set_theme = uxtheme().set_window_theme) {
        set_theme(window, sub_app_name, nullptr);
    }
}

std::optional<LRESULT> standard_accessible_object(HWND control, const wchar_t* standard_class,
                                                  WPARAM wparam, LPARAM lparam) {
    // Only the low 32 bits count: OBJID_CLIENT is -4, which can arrive in a 64-bit LPARAM as
    // 0x00000000FFFFFFFC or sign-extended. The cast makes both equal to it.
    if (static_cast<LONG>(lparam) != OBJID_CLIENT) {
        return std::nullopt;
    }
    const OleaccFunctions& functions = oleacc();
    IAccessible* object = nullptr;
    // The order matters: both pointers are tested before the proxy is made, so no object is
    // created that could not be handed over. Empty tells the caller that there is no answer from
    // here.
    if (functions.create_std_accessible_proxy == nullptr ||
        functions.lresult_from_object == nullptr ||
        FAILED(functions.create_std_accessible_proxy(control, standard_class, OBJID_CLIENT,
                                                     __uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&object)))) {
        return std::nullopt;
    }
    const LRESULT result = functions.lresult_from_object(__uuidof(IAccessible), wparam, object);
    // LresultFromObject keeps the object alive through a reference of its own, so the one from the
    // proxy's creation is given up here, whether or not the packing succeeded.
    object->Release();
    return result;
}

bool open_settings_page(HWND owner, const wchar_t* page) {
    const auto shell_execute = shell32().shell_execute;
    if (shell_execute == nullptr) {
        return false;
    }
    // Joining the apartment can throw Failure, as can loading COM itself; either becomes false,
    // like a refusal by the shell. The apartment is left only after the shell's answer has been
    // compared.
    try {
        // The shell hands the address to its handlers through COM.
        const ComApartment apartment("Could not open the settings page");
        // ShellExecute answers a value above 32 where it succeeded.
        return reinterpret_cast<INT_PTR>(
                   shell_execute(owner, L"open", page, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
    } catch (const Failure&) {
        return false;
    }
}

} // namespace win32
