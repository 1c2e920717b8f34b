#pragma once

#include <vector>

#include "measurement/sync_record.h"

namespace diagnostics {

// Endpoints that the system names alike ("Speakers" twice, for two sound cards of one model)
// get a number each, in the order listed: "Speakers (1)", "Speakers (2)". The window's rows, the
// table, the verdict and --speakers then tell them apart. A number is never one that another
// endpoint's own name already has.
void tell_apart(std::vector<AudioEndpointName>& endpoints);

} // namespace diagnostics
