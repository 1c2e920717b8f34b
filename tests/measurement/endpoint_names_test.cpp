/*
 * Checks that tell_apart numbers endpoints that share a name, changing the list in place. Each
 * case's names become endpoints with IDs of their own; after the call the names are joined into
 * one string to compare, and the IDs are held against a freshly built list.
 */
#include "measurement/endpoint_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace diagnostics {
namespace {

std::vector<AudioEndpointName> endpoints(const std::vector<std::string>& names) {
    std::vector<AudioEndpointName> listed;
    for (const std::string& name : names) {
        // The position makes the IDs of twins differ: "Twin" at 0 and at 2 get "id of Twin 0" and
        // "id of Twin 2", so endpoints that changed places would show.
        listed.push_back({"id of " + name + " " + std::to_string(listed.size()), name});
    }
    return listed;
}

std::string names_of(const std::vector<AudioEndpointName>& listed) {
    std::string text;
    for (const AudioEndpointName& endpoint : listed) {
        text += (text.empty() ? "" : ", ") + endpoint.name;
    }
    return text;
}

TEST(TellApart, NamesThatRepeatGetANumberEachInTheOrderListed) {
    const struct {
        const char* what;
        std::vector<std::string> names;
        const char* told_apart;
    } cases[] = {
        {"all different: as they are", {"Desk", "Kitchen"}, "Desk, Kitchen"},
        {"twins", {"Twin", "Desk", "Twin"}, "Twin (1), Desk, Twin (2)"},
        {"triplets", {"Twin", "Twin", "Twin"}, "Twin (1), Twin (2), Twin (3)"},
        {"a number another endpoint has as its own name is skipped",
         {"Twin", "Twin (2)", "Twin"},
         "Twin (1), Twin (2), Twin (3)"},
        {"names differing in case are different names", {"Twin", "twin"}, "Twin, twin"},
        {"nothing listed", {}, ""},
    };
    for (const auto& c : cases) {
        std::vector<AudioEndpointName> listed = endpoints(c.names);
        tell_apart(listed);
        EXPECT_EQ(names_of(listed), c.told_apart) << c.what;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            // Building the list again gives the same IDs, as they depend only on name and
            // position.
            EXPECT_EQ(listed[i].id, endpoints(c.names)[i].id) << c.what << ": the IDs stay";
        }
    }
}

} // namespace
} // namespace diagnostics
