// A stand-in for Windows PowerShell under Wine, where powershell.exe prints nothing: it answers
// exactly the processor query of Talvor Pro Diagnostic from WMI, as PowerShell would, so that a
// development run shows the machine's real processor. A development tool; never shipped.
//   powershell (Get-CimInstance Win32_Processor).Name
// prints each processor's Name on its own line in UTF-8 and exits 0. Any other command line, or a
// failure of WMI, is reported on standard error with exit status 1.

#include <windows.h>
#include <wbemidl.h>
#include <wrl/client.h>

#include <string>
#include <string_view>

using Microsoft::WRL::ComPtr;

namespace {

// main compares this with the whole argument text, so a difference in case, spacing or an extra
// switch makes the command count as not understood.
constexpr std::wstring_view understood_command = L"(Get-CimInstance Win32_Processor).Name";

// Converts in two passes: the first call only measures the UTF-8 size, the second fills a buffer
// of that size. The length is passed explicitly, so no terminator is counted or written. Both
// callers append a line end, so the text is not empty here.
void write(DWORD standard_handle, const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(standard_handle), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

// Returns the exit status, so that a caller can report and leave in one statement. With the
// default S_OK no code is appended.
int fail(const std::wstring& message, HRESULT result = S_OK) {
    std::wstring text = L"powershell (stand-in): " + message;
    if (FAILED(result)) {
        // The longest text is 13 characters, as in " (0x80041003)", and its terminator makes 14.
        wchar_t code[16];
        wsprintfW(code, L" (0x%08lX)", static_cast<unsigned long>(result));
        text += code;
    }
    write(STD_ERROR_HANDLE, text + L"\r\n");
    return 1;
}

// The command line after the program's own name, as the shell handed it over.
std::wstring_view arguments() {
    std::wstring_view line = GetCommandLineW();
    std::size_t end = 0;
    // A quoted program path may contain spaces, so it ends at the closing quote, searched for from
    // index 1 to pass over the opening one. Without a closing quote the whole line counts as the
    // program and the arguments are empty.
    if (!line.empty() && line.front() == L'"') {
        end = line.find(L'"', 1);
        end = end == std::wstring_view::npos ? line.size() : end + 1;
    } else {
        end = line.find_first_of(L" \t");
        end = end == std::wstring_view::npos ? line.size() : end;
    }
    line.remove_prefix(end);
    while (!line.empty() && (line.front() == L' ' || line.front() == L'\t')) {
        line.remove_prefix(1);
    }
    while (!line.empty() && (line.back() == L' ' || line.back() == L'\t')) {
        line.remove_suffix(1);
    }
    // One quoted argument reads as the same command, as it does to PowerShell.
    if (line.size() >= 2 && line.front() == L'"' && line.back() == L'"') {
        // Only the outer pair goes, and blanks inside it stay. The size check keeps a lone quote
        // from counting as both ends.
        line = line.substr(1, line.size() - 2);
    }
    return line;
}

class ComLibrary {
  public:
    ComLibrary() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    // Only a successful CoInitializeEx, S_FALSE included, may be balanced by CoUninitialize.
    ~ComLibrary() {
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComLibrary(const ComLibrary&) = delete;
    ComLibrary& operator=(const ComLibrary&) = delete;
    HRESULT result() const { return result_; }

  private:
    HRESULT result_;
};

int print_processor_names() {
    // Declared before every ComPtr so that it is destroyed last: the interfaces must be released
    // before COM is uninitialised, on each early return too.
    const ComLibrary com;
    if (FAILED(com.result())) {
        return fail(L"COM could not be initialised", com.result());
    }
    HRESULT result = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT,
                                          RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    // RPC_E_TOO_LATE means that the process already has its COM security settings, and the query
    // goes on with those.
    if (FAILED(result) && result != RPC_E_TOO_LATE) {
        return fail(L"COM security could not be set up", result);
    }
    ComPtr<IWbemLocator> locator;
    result =
        CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&locator));
    if (FAILED(result)) {
        return fail(L"WMI is not available", result);
    }
    ComPtr<IWbemServices> services;
    BSTR name_space = SysAllocString(L"ROOT\\CIMV2");
    result = locator->ConnectServer(name_space, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                    &services);
    // Freed before the result is checked, so the failing path does not leak it.
    SysFreeString(name_space);
    if (FAILED(result)) {
        return fail(L"could not connect to WMI's ROOT\\CIMV2", result);
    }
    CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                      RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);

    ComPtr<IEnumWbemClassObject> processors;
    BSTR language = SysAllocString(L"WQL");
    BSTR query = SysAllocString(L"SELECT Name FROM Win32_Processor");
    // With WBEM_FLAG_RETURN_IMMEDIATELY the call does not wait for the results, so an error in the
    // query may first appear in Next below. Forward-only allows a single pass.
    result =
        services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                            nullptr, &processors);
    SysFreeString(query);
    SysFreeString(language);
    if (FAILED(result)) {
        return fail(L"the query of Win32_Processor failed", result);
    }
    for (;;) {
        ComPtr<IWbemClassObject> processor;
        ULONG returned = 0;
        result = processors->Next(static_cast<LONG>(WBEM_INFINITE), 1, &processor, &returned);
        if (FAILED(result)) {
            return fail(L"reading Win32_Processor failed", result);
        }
        // The end of the list is a success code with a count of 0, so FAILED alone would not stop
        // the loop.
        if (returned == 0) {
            return 0;
        }
        VARIANT name;
        VariantInit(&name);
        // A processor whose Name is null or not a string prints no line, and the loop goes on to
        // the next.
        if (SUCCEEDED(processor->Get(L"Name", 0, &name, nullptr, nullptr)) && name.vt == VT_BSTR &&
            name.bstrVal != nullptr) {
            write(STD_OUTPUT_HANDLE, std::wstring(name.bstrVal) + L"\r\n");
        }
        // Frees the string that Get stored in the variant, which is needed on each pass.
        VariantClear(&name);
    }
}

} // namespace

int main() {
    if (arguments() != understood_command) {
        return fail(L"this stand-in for Windows PowerShell answers only \"" +
                    std::wstring(understood_command) + L"\", not \"" + std::wstring(arguments()) +
                    L"\".");
    }
    return print_processor_names();
}
