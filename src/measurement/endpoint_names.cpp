/*
 * Counts the names in a first pass and marks them all as taken, so that the second pass can number
 * the shared ones without meeting a name further down the list.
 */
#include "measurement/endpoint_names.h"

#include <map>
#include <set>
#include <string>

namespace diagnostics {

void tell_apart(std::vector<AudioEndpointName>& endpoints) {
    std::map<std::string, int> uses;
    std::set<std::string> taken;
    for (const AudioEndpointName& endpoint : endpoints) {
        ++uses[endpoint.name];
        taken.insert(endpoint.name);
    }
    std::map<std::string, int> numbered; // the last number given to each shared name
    for (AudioEndpointName& endpoint : endpoints) {
        if (uses[endpoint.name] < 2) {
            continue;
        }
        int& number = numbered[endpoint.name];
        std::string name;
        // With "A", "A" and "A (1)" listed, 1 is skipped and the pair becomes "A (2)" and "A (3)".
        do {
            name = endpoint.name + " (" + std::to_string(++number) + ")";
        } while (taken.contains(name));
        taken.insert(name);
        endpoint.name = std::move(name);
    }
}

} // namespace diagnostics
