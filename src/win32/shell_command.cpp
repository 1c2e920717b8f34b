#include "win32/shell_command.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "win32/failure.h"
#include "win32/job_containment.h"
#include "win32/owners.h"

namespace win32 {

namespace {

using Clock = std::chrono::steady_clock;

std::wstring system_directory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        throw Failure(describe_last_error("Could not find the system directory"));
    }
    return std::wstring(buffer, length);
}

std::wstring_view variable_name(std::wstring_view entry) {
    // Entries such as "=C:=C:\dir" keep their leading '=' as part of the name.
    return entry.substr(0, entry.find(L'=', 1));
}

bool less_by_name(const std::wstring& left, const std::wstring& right) {
    const std::wstring_view a = variable_name(left);
    const std::wstring_view b = variable_name(right);
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
}

// This process's environment plus NoDefaultCurrentDirectoryInExePath, so that the shell does not
// look for the command in its working directory before PATH.
std::vector<wchar_t> child_environment() {
    constexpr std::wstring_view guard_name = L"NoDefaultCurrentDirectoryInExePath";
    std::vector<std::wstring> entries;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
            const std::wstring_view name = variable_name(entry);
            if (CompareStringOrdinal(name.data(), static_cast<int>(name.size()), guard_name.data(),
                                     static_cast<int>(guard_name.size()), TRUE) != CSTR_EQUAL) {
                entries.emplace_back(entry);
            }
        }
        FreeEnvironmentStringsW(block);
    }
    entries.push_back(std::wstring(guard_name) + L"=1");
    std::stable_sort(entries.begin(), entries.end(), less_by_name);

    std::vector<wchar_t> environment;
    for (const std::wstring& entry : entries) {
        environment.insert(environment.end(), entry.begin(), entry.end());
        environment.push_back(L'\0');
    }
    environment.push_back(L'\0');
    return environment;
}

struct Pipe {
    UniqueHandle read;  // overlapped, ours only
    UniqueHandle write; // inheritable, for the child
};

// A named pipe, because anonymous pipes cannot be read with a time limit.
Pipe create_output_pipe() {
    static unsigned serial = 0;
    const std::wstring name = L"\\\\.\\pipe\\talvor-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(GetTickCount64()) + L"-" +
                              std::to_wstring(++serial);
    Pipe pipe;
    pipe.read = UniqueHandle(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536,
        0, nullptr));
    if (!pipe.read) {
        throw Failure(describe_last_error("Could not create the pipe for the command's output"));
    }
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    pipe.write = UniqueHandle(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!pipe.write) {
        throw Failure(describe_last_error("Could not open the pipe for the command's output"));
    }
    return pipe;
}

UniqueHandle create_kill_on_close_job() {
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) {
        throw Failure(describe_last_error("Could not create a job for the command"));
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        throw Failure(describe_last_error("Could not set up the job for the command"));
    }
    return job;
}

// Lets the child inherit exactly one handle, whatever else this process holds inheritable.
class InheritList {
  public:
    explicit InheritList(HANDLE handle) : handle_(handle) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        buffer_.resize(size);
        if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
            throw Failure(describe_last_error("Could not prepare the command's start-up"));
        }
        initialised_ = true;
        if (!UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &handle_,
                                       sizeof handle_, nullptr, nullptr)) {
            throw Failure(describe_last_error("Could not prepare the command's start-up"));
        }
    }
    ~InheritList() {
        if (initialised_) {
            DeleteProcThreadAttributeList(list());
        }
    }
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST list() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buffer_.data());
    }

  private:
    HANDLE handle_; // the attribute list points here, so it lives as long as the list
    std::vector<unsigned char> buffer_;
    bool initialised_ = false;
};

DWORD milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0
                             : static_cast<DWORD>(std::min<long long>(left.count(), 0x7FFFFFFF));
}

enum class ReadEnd { closed, timed_out, overflowed, cancelled };

// How often a wait looks at the caller's cancel flag.
constexpr DWORD cancel_poll_ms = 50;

enum class Waited { ready, timed_out, cancelled, failed };

// Waits for a handle until the deadline, looking at `cancel` (where given) meanwhile.
Waited wait_or_cancel(HANDLE handle, Clock::time_point deadline, const std::atomic<bool>* cancel) {
    for (;;) {
        if (cancel != nullptr && *cancel) {
            return Waited::cancelled;
        }
        const DWORD left = milliseconds_until(deadline);
        const DWORD slice = cancel != nullptr ? std::min(left, cancel_poll_ms) : left;
        switch (WaitForSingleObject(handle, slice)) {
        case WAIT_OBJECT_0:
            return Waited::ready;
        case WAIT_TIMEOUT:
            if (slice == left) {
                return Waited::timed_out;
            }
            break;
        default:
            return Waited::failed;
        }
    }
}

// Waits for an overlapped request; an end other than `closed` when the deadline passed first or
// the caller cancelled, with the request cancelled and landed, since its buffer must outlive it.
std::optional<ReadEnd> wait_for_request(HANDLE pipe, OVERLAPPED& request,
                                        Clock::time_point deadline,
                                        const std::atomic<bool>* cancel) {
    const Waited waited = wait_or_cancel(request.hEvent, deadline, cancel);
    if (waited == Waited::ready) {
        return std::nullopt;
    }
    const DWORD error = GetLastError();
    DWORD ignored = 0;
    CancelIoEx(pipe, &request);
    GetOverlappedResult(pipe, &request, &ignored, TRUE);
    if (waited == Waited::timed_out) {
        return ReadEnd::timed_out;
    }
    if (waited == Waited::cancelled) {
        return ReadEnd::cancelled;
    }
    SetLastError(error);
    throw Failure(describe_last_error("Could not wait for the command's output"));
}

// Reads the pipe until every writer has closed it, the deadline passes or more than `limit`
// bytes have come.
ReadEnd read_until_closed(HANDLE pipe, Clock::time_point deadline, std::size_t limit,
                          std::string& output, const std::atomic<bool>* cancel) {
    UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!ready) {
        throw Failure(describe_last_error("Could not wait for the command's output"));
    }
    char buffer[4096];
    for (;;) {
        OVERLAPPED request{};
        request.hEvent = ready.get();
        if (!ReadFile(pipe, buffer, sizeof buffer, nullptr, &request)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
                return ReadEnd::closed;
            }
            if (error != ERROR_IO_PENDING) {
                throw Failure(describe_last_error("Could not read the command's output"));
            }
            if (const std::optional<ReadEnd> ended =
                    wait_for_request(pipe, request, deadline, cancel)) {
                return *ended;
            }
        }
        DWORD received = 0;
        if (!GetOverlappedResult(pipe, &request, &received, FALSE)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
                return ReadEnd::closed;
            }
            throw Failure(describe_last_error("Could not read the command's output"));
        }
        if (received > limit - std::min(limit, output.size())) {
            return ReadEnd::overflowed;
        }
        output.append(buffer, received);
    }
}

// Ends the shell and everything it started, or the shell alone where it runs without a job, and
// sees the shell gone.
void end_tree(HANDLE job, HANDLE process) {
    if (job != nullptr) {
        TerminateJobObject(job, 1);
    } else {
        TerminateProcess(process, 1);
    }
    WaitForSingleObject(process, 5000);
}

// The job that this process runs in, if any, as far as the runner cares.
OuterJob outer_job() {
    BOOL in_job = FALSE;
    if (!IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) || !in_job) {
        return {};
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    const bool read = QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                                sizeof limits, nullptr) != FALSE;
    return {true,
            read && (limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_BREAKAWAY_OK) != 0};
}

} // namespace

ShellResult run_shell_command(std::wstring_view command_line, std::chrono::milliseconds time_limit,
                              std::size_t output_limit, const std::atomic<bool>* cancel) {
    const Clock::time_point deadline = Clock::now() + time_limit;

    // cmd.exe by its full path: COMSPEC and PATH are not ours to trust. Its working directory is
    // the system directory, where nobody can plant a script named like the command.
    const std::wstring directory = system_directory();
    const std::wstring shell = directory + L"\\cmd.exe";
    std::wstring arguments = L"\"" + shell + L"\" /d /s /c \"" + std::wstring(command_line) + L"\"";
    std::vector<wchar_t> environment = child_environment();

    Pipe pipe = create_output_pipe();
    UniqueHandle job = create_kill_on_close_job();
    InheritList inherit(pipe.write.get());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = pipe.write.get();
    startup.lpAttributeList = inherit.list();

    // Started suspended, so that nothing runs before a job holds it.
    const auto start = [&](bool break_away) {
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(
                shell.c_str(), arguments.data(), nullptr, nullptr, TRUE,
                CREATE_SUSPENDED | CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT |
                    EXTENDED_STARTUPINFO_PRESENT | (break_away ? CREATE_BREAKAWAY_FROM_JOB : 0),
                environment.data(), directory.c_str(), &startup.StartupInfo, &started)) {
            throw Failure(describe_last_error("Could not start the command interpreter"));
        }
        return std::pair{UniqueHandle(started.hProcess), UniqueHandle(started.hThread)};
    };
    // Inside someone else's job, ours nests inside theirs; only where it cannot does the shell
    // leave their job, if they allow it.
    const OuterJob outer = outer_job();
    auto [process, thread] = start(false);
    bool assigned = AssignProcessToJobObject(job.get(), process.get()) != FALSE;
    if (should_retry_breaking_away(assigned, outer)) {
        TerminateProcess(process.get(), 1); // it has not run a single instruction
        WaitForSingleObject(process.get(), 5000);
        std::tie(process, thread) = start(true);
        assigned = AssignProcessToJobObject(job.get(), process.get()) != FALSE;
    }
    switch (containment_after_assignment(assigned, outer)) {
    case Containment::own_job:
        break;
    case Containment::no_job:
        job.reset(); // the outer job refuses nesting: the shell alone is ended at the bound
        break;
    case Containment::failure: {
        const std::string description = describe_last_error("Could not run the command in a job");
        TerminateProcess(process.get(), 1);
        throw Failure(description);
    }
    }
    ResumeThread(thread.get());
    thread.reset();
    pipe.write.reset(); // the child holds the only writer now, so its exit ends the output

    ShellResult result;
    ReadEnd read_end = ReadEnd::closed;
    try {
        read_end =
            read_until_closed(pipe.read.get(), deadline, output_limit, result.output, cancel);
    } catch (...) {
        end_tree(job.get(), process.get());
        throw;
    }
    switch (read_end) {
    case ReadEnd::closed:
        break;
    case ReadEnd::timed_out:
        result.timed_out = true;
        end_tree(job.get(), process.get());
        return result;
    case ReadEnd::overflowed:
        result.overflowed = true;
        end_tree(job.get(), process.get());
        return result;
    case ReadEnd::cancelled:
        result.cancelled = true;
        end_tree(job.get(), process.get());
        return result;
    }
    switch (wait_or_cancel(process.get(), deadline, cancel)) {
    case Waited::ready:
        break;
    case Waited::timed_out:
        result.timed_out = true;
        end_tree(job.get(), process.get());
        return result;
    case Waited::cancelled:
        result.cancelled = true;
        end_tree(job.get(), process.get());
        return result;
    case Waited::failed: {
        const std::string description = describe_last_error("Could not wait for the command");
        end_tree(job.get(), process.get());
        throw Failure(description);
    }
    }
    if (!GetExitCodeProcess(process.get(), &result.exit_code)) {
        throw Failure(describe_last_error("Could not read the command's exit status"));
    }
    return result;
}

} // namespace win32
