#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "measurement/sync_record.h"

// Which capture device the set-up shows chosen, as an index into `captures`: the one chosen in
// this window before (`chosen_before`, by ID) where it is still listed, even one that cannot
// measure, which only the user's own hand chooses; else the one of the last measurement
// (`remembered`), else the system's default, else the first listed, each where it can measure.
// None where no capture device can. An empty ID names none.
std::optional<std::size_t>
choose_microphone(const std::vector<diagnostics::AudioEndpointName>& captures,
                  std::string_view chosen_before, std::string_view remembered,
                  std::string_view default_capture);
