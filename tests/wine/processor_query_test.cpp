// The processor query against fixture powershell.cmd scripts that play the external command,
// through the real cmd.exe.

#include "diagnostics/probes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "test_support.h"

namespace diagnostics {
namespace {

using namespace std::chrono_literals;
using test_support::ScopedVariable;
using test_support::TemporaryFolder;

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0xF];
    }
    return text;
}

std::string helper() {
    std::string quoted = "\"";
    quoted += (test_support::program_folder() / "fixture_helper.exe").string();
    quoted += '"';
    return quoted;
}

// A batch line that writes exactly these bytes to standard output, through a program of its own
// (Wine's TYPE stops at a NUL).
std::string helper_print_line(std::string_view bytes) {
    return helper() + " print " + hex(bytes) + "\r\n";
}

class ProcessorQuery : public testing::Test {
  protected:
    void install_fixture(const std::string& body) {
        fixture_.reset();
        fixture_.emplace(body);
    }

    std::string query_failure(std::chrono::milliseconds time_limit = 30s) {
        try {
            get_cpu_name(time_limit);
        } catch (const ProbeError& error) {
            return error.what();
        }
        ADD_FAILURE() << "the query did not fail";
        return {};
    }

    // The process ID that the helper wrote, or 0 where it never started.
    static unsigned long helper_pid(const std::filesystem::path& pid_file) {
        unsigned long pid = 0;
        std::ifstream(pid_file) >> pid;
        return pid;
    }

    // The helper is the shell's child; the job must have ended it too.
    static void expect_ended(const std::filesystem::path& pid_file) {
        const unsigned long pid = helper_pid(pid_file);
        ASSERT_NE(pid, 0u) << "the helper never started";
        const HANDLE helper_process = OpenProcess(SYNCHRONIZE, FALSE, pid);
        if (helper_process != nullptr) {
            EXPECT_EQ(WaitForSingleObject(helper_process, 2000), WAIT_OBJECT_0)
                << "the helper still runs";
            CloseHandle(helper_process);
        }
    }

    // Runs a query whose command hangs, sees it time out at the bound, then hands the helper's
    // PID file to `after` once the helper has started. A busy machine may not start the helper
    // within the first second; then the query is repeated with a longer limit.
    void time_out_a_hang(const std::function<void(const std::filesystem::path&)>& after) {
        for (const std::chrono::seconds time_limit : {1s, 4s}) {
            TemporaryFolder scratch;
            const std::filesystem::path pid_file = scratch.path() / "helper.pid";
            install_fixture(helper() + " hang \"" + pid_file.string() + "\"\r\n");

            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(query_failure(time_limit), "The processor query timed out after " +
                                                     std::to_string(time_limit.count()) + " s.");
            EXPECT_LT(std::chrono::steady_clock::now() - started, time_limit + 9s);
            if (helper_pid(pid_file) != 0 || time_limit == 4s) {
                after(pid_file);
                return;
            }
        }
    }

    // A batch line that writes exactly these bytes to standard output: the shell's own TYPE of
    // a file that holds them, which starts no further process.
    std::string print_line(std::string_view bytes) {
        const std::filesystem::path file =
            printed_.path() / ("printed-" + std::to_string(++printed_count_) + ".bin");
        test_support::write_file(file, bytes);
        return "type \"" + file.string() + "\"\r\n";
    }

    std::optional<test_support::PowerShellFixture> fixture_;

  private:
    TemporaryFolder printed_;
    int printed_count_ = 0;
};

TEST_F(ProcessorQuery, NameIsTheTrimmedOutput) {
    struct Case {
        const char* what;
        std::string body;
        std::string name;
    };
    const Case cases[] = {
        {"CR LF at the end", print_line("Intel(R) Core(TM) i7-13700K\r\n"),
         "Intel(R) Core(TM) i7-13700K"},
        {"spaces at both ends", print_line("   AMD Ryzen 9 7950X 16-Core Processor  \r\n"),
         "AMD Ryzen 9 7950X 16-Core Processor"},
        {"two lines", print_line("CPU one\r\nCPU two\r\n"), "CPU one\r\nCPU two"},
        {"non-ASCII UTF-8", print_line("AMD Ryzen\xE2\x84\xA2 9\xC2\xA0\r\n"),
         "AMD Ryzen\xE2\x84\xA2 9"},
        {"the shell's own echo", "echo   Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz  \r\n",
         "Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz"},
        {"no output", "rem nothing\r\n", ""},
    };
    for (const Case& c : cases) {
        install_fixture(c.body);
        EXPECT_EQ(get_cpu_name(), c.name) << c.what;
    }
}

TEST_F(ProcessorQuery, FailuresCarryADescription) {
    struct Case {
        const char* what;
        std::string body;
        std::string description;
    };
    const std::string failed_with = "The processor query (\"powershell (Get-CimInstance "
                                    "Win32_Processor).Name\") failed with exit status ";
    const std::string too_much = "The processor query printed more than 64 KiB, far more than a "
                                 "processor name, and was ended.";
    const Case cases[] = {
        {"invalid UTF-8", print_line("Intel\xAE Core\r\n"),
         "The processor query printed text that is not valid UTF-8."},
        {"a NUL inside the name", helper_print_line(std::string_view("Intel\0Core 13\r\n", 15)),
         "The processor query printed a NUL character, which no processor name holds."},
        {"one byte past 64 KiB", print_line(std::string(65537, 'x')), too_much},
        {"non-zero exit after a name", print_line("Intel(R) Core(TM) i7\r\n") + "exit /b 3\r\n",
         failed_with + "3."},
    };
    for (const Case& c : cases) {
        install_fixture(c.body);
        EXPECT_EQ(query_failure(), c.description) << c.what;
    }
}

TEST_F(ProcessorQuery, OutputUpToTheLimitIsRead) {
    install_fixture(print_line(std::string(65536, 'x')));
    EXPECT_EQ(get_cpu_name(), std::string(65536, 'x'));
}

// A command that never stops printing is ended at the output limit, long before the time limit,
// with everything it started.
TEST_F(ProcessorQuery, EndlessOutputIsEndedWithItsWholeProcessTree) {
    TemporaryFolder scratch;
    const std::filesystem::path pid_file = scratch.path() / "helper.pid";
    install_fixture(helper() + " flood \"" + pid_file.string() + "\"\r\n");

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(query_failure(), "The processor query printed more than 64 KiB, far more than a "
                               "processor name, and was ended.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    expect_ended(pid_file);
}

TEST_F(ProcessorQuery, FailsWhereNoPowerShellCanBeFound) {
    // An empty folder as the whole PATH: the shell finds no command named powershell.
    TemporaryFolder empty;
    ScopedVariable path(L"PATH", empty.path().wstring());
    EXPECT_EQ(query_failure().rfind("The processor query (\"powershell", 0), 0u);
}

TEST_F(ProcessorQuery, HangIsEndedWithItsWholeProcessTree) {
    time_out_a_hang([](const std::filesystem::path& pid_file) { expect_ended(pid_file); });
}

// Cancelled from another thread (a window's Stop), the query ends within moments, long before
// its time limit, and takes its whole process tree with it.
TEST_F(ProcessorQuery, CancelledQueryEndsAtOnceWithItsWholeProcessTree) {
    TemporaryFolder scratch;
    const std::filesystem::path pid_file = scratch.path() / "helper.pid";
    install_fixture(helper() + " hang \"" + pid_file.string() + "\"\r\n");
    std::atomic<bool> cancel{false};
    std::chrono::steady_clock::time_point cancelled_at;
    std::thread stopper([&] {
        // Once the helper runs (or after 20 s on a machine too busy to start it).
        for (int waited = 0; waited < 400 && helper_pid(pid_file) == 0; ++waited) {
            Sleep(50);
        }
        cancelled_at = std::chrono::steady_clock::now();
        cancel = true;
    });
    std::string failure;
    try {
        get_cpu_name(60s, &cancel);
    } catch (const ProbeError& error) {
        failure = error.what();
    }
    const auto ended_at = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_EQ(failure, processor_query_cancelled);
    EXPECT_LT(ended_at - cancelled_at, 1s) << "the query went on after it was cancelled";
    expect_ended(pid_file);
}

TEST_F(ProcessorQuery, ScriptPlantedInTheCurrentFolderDoesNotRun) {
    install_fixture(print_line("Genuine CPU\r\n"));
    TemporaryFolder planted;
    const std::filesystem::path marker = planted.path() / "planted-ran.txt";
    for (const char* name : {"powershell.bat", "powershell.cmd", "powershell.exe"}) {
        test_support::write_file(planted.path() / name, "@echo off\r\necho ran > \"" +
                                                            marker.string() +
                                                            "\"\r\necho Planted CPU\r\n");
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(planted.path());
    const std::string name = get_cpu_name();
    std::filesystem::current_path(previous);

    EXPECT_EQ(name, "Genuine CPU");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Launchers and sandboxes run programs inside jobs of their own. Run on its own with
// TALVOR_OUTER_JOB set, since a process never leaves a job: "plain" puts this test process in a
// job that allows no breakaway, "breakaway" in one that does.
class ProcessorQueryInsideAJob : public ProcessorQuery {
  protected:
    static void SetUpTestSuite() {
        const std::wstring kind = test_support::variable(L"TALVOR_OUTER_JOB");
        if (kind.empty()) {
            return;
        }
        static const HANDLE outer = CreateJobObjectW(nullptr, nullptr);
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            kind == L"breakaway" ? JOB_OBJECT_LIMIT_BREAKAWAY_OK : 0;
        SetInformationJobObject(outer, JobObjectExtendedLimitInformation, &limits, sizeof limits);
        AssignProcessToJobObject(outer, GetCurrentProcess());
    }

    void SetUp() override {
        kind_ = test_support::variable(L"TALVOR_OUTER_JOB");
        if (kind_.empty()) {
            GTEST_SKIP() << "runs with TALVOR_OUTER_JOB set";
        }
        BOOL in_job = FALSE;
        ASSERT_TRUE(IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) && in_job)
            << "the test process is in no job";
    }

    bool breakaway() const { return kind_ == L"breakaway"; }

  private:
    std::wstring kind_;
};

TEST_F(ProcessorQueryInsideAJob, NameStillComes) {
    install_fixture(print_line("Genuine CPU\r\n"));
    EXPECT_EQ(get_cpu_name(), "Genuine CPU");
}

// Out of a job that allows breakaway the runner's own job holds the shell and ends its whole
// tree; in one that allows neither nesting nor breakaway the shell is ended alone.
TEST_F(ProcessorQueryInsideAJob, HangIsEndedAtTheBound) {
    time_out_a_hang([this](const std::filesystem::path& pid_file) {
        if (breakaway()) {
            expect_ended(pid_file);
        } else if (const HANDLE left =
                       OpenProcess(PROCESS_TERMINATE, FALSE, helper_pid(pid_file))) {
            TerminateProcess(left, 1); // the shell's child outlives it here: the test ends it
            CloseHandle(left);
        }
    });
}

} // namespace
} // namespace diagnostics
