#pragma once

#include <windows.h>

#include "win32/owners.h"

// The lock that keeps two measurements on one PC from playing at once: each would hear the
// other's test sounds.

namespace diagnostics {

// Claims the lock for as long as the handle lives. Throws ProbeError where another measurement
// holds it, or something else holds its name, or it cannot be taken at all: never measures
// unguarded.
win32::UniqueHandle claim_the_speakers();

} // namespace diagnostics
