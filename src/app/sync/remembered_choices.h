#pragma once

#include <string>
#include <vector>

// What the speaker sync window keeps for its user between runs: the microphone and the outputs
// of the last measurement, by endpoint ID. Written as a measurement starts, so that nothing is
// stored for someone who never measures; kept in the user's own part of the registry.
struct RememberedChoices {
    std::string microphone_id;
    std::vector<std::string> listed_output_ids;    // every output listed by then
    std::vector<std::string> unchecked_output_ids; // those of them left out
};

// Empty where nothing was stored or it cannot be read.
RememberedChoices read_remembered_choices();

// A choice not kept costs the user a click at the next start, so a failure is not reported.
void remember_choices(const RememberedChoices& choices);
