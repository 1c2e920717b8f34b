#include "measurement/sync_lock_windows.h"

#include "diagnostics/probe_error.h"
#include "measurement/sync_reasons.h"
#include "win32/failure.h"
#include "win32/run_time_functions.h"

namespace diagnostics {

namespace {

// The lock that one measurement on the PC holds, seen from every session and at every integrity
// level: the speakers are the PC's. Its list of rights grants everyone SYNCHRONIZE alone (all
// that is asked for here, which the system grants a process of lower integrity too), so that
// nobody else may take or release it. Its owner, the user whose measurement made it, may still
// change that list, as an object's owner always may; an administrator may take ownership.
constexpr const wchar_t* lock_name = L"Global\\TalvorProDiagnostic.SyncMeasurement";
constexpr const wchar_t* lock_security = L"D:P(A;;0x00100000;;;WD)";

} // namespace

win32::UniqueHandle claim_the_speakers() {
    const win32::LocalMemory descriptor = win32::security_descriptor(lock_security);
    if (!descriptor) {
        throw ProbeError(win32::describe_last_error("Could not describe the measurement's lock"));
    }
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    win32::UniqueHandle lock(CreateMutexExW(&attributes, lock_name, 0, SYNCHRONIZE));
    const DWORD error = GetLastError();
    if (lock && error != ERROR_ALREADY_EXISTS) {
        return lock;
    }
    if (lock) {
        throw ProbeError(another_measurement_running);
    }
    // Denied: a lock that this user may not see (another user's measurement, or one that a
    // version before this one made as administrator, with the default security), or a name
    // taken by another kind of object.
    const win32::UniqueHandle existing(OpenMutexW(SYNCHRONIZE, FALSE, lock_name));
    const bool name_taken = existing || GetLastError() != ERROR_FILE_NOT_FOUND;
    if (error == ERROR_INVALID_HANDLE || (error == ERROR_ACCESS_DENIED && name_taken)) {
        throw ProbeError(another_measurement_unseen);
    }
    SetLastError(error);
    throw ProbeError(win32::describe_last_error("Could not take the lock that keeps two "
                                                "measurements from playing at once"));
}

} // namespace diagnostics
