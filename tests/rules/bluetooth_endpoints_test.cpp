/*
 * Checks two questions about an audio endpoint: whether it belongs to a Bluetooth device, and
 * whether it is the output of a headset's call side. Both take the endpoint's enumerator, form
 * factor and container, plus the containers of the Bluetooth devices present. Either a Bluetooth
 * enumerator or a listed container makes an endpoint Bluetooth; the call side then depends on the
 * form factor or on the hands-free enumerator.
 */
#include "diagnostics/bluetooth_endpoints.h"

#include <gtest/gtest.h>

namespace diagnostics {
namespace {

// EndpointFormFactor values.
constexpr std::uint32_t speakers = 1;
constexpr std::uint32_t headphones = 3;
constexpr std::uint32_t microphone = 4;
constexpr std::uint32_t headset = 5;
constexpr std::uint32_t handset = 6;

// Written in lower case here and in upper case in the test's Bluetooth list, so the headset rows
// match only if GUIDs are compared without regard to case.
constexpr const char* headset_container = "{5a3b1c2d-0000-1111-2222-333344445555}";
constexpr const char* usb_container = "{9f8e7d6c-aaaa-bbbb-cccc-ddddeeeeffff}";
constexpr const char* pc_container = "{00000000-0000-0000-FFFF-FFFFFFFFFFFF}";

// Where each kind of endpoint comes from on real PCs, and what the rule makes of it. The
// Bluetooth devices present are the headset's, in the case its GUID is written in.
TEST(BluetoothEndpoints, TellsAHeadsetByItsContainerAndFormFactorAsWellAsItsEnumerator) {
    // The PC's own container is in the list on purpose: built-in speakers and jacks share it, so a
    // match on it must not make them Bluetooth.
    const BluetoothContainers bluetooth = {"{5A3B1C2D-0000-1111-2222-333344445555}",
                                           "{00000000-0000-0000-ffff-ffffffffffff}"};
    // With the headset's container, headset and handset form factors are the call side, headphones
    // the music side, and a microphone is Bluetooth but no call output. BthHfEnum alone is enough
    // for both answers when nothing else could be read.
    const struct {
        const char* what;
        EndpointOrigin origin;
        bool is_bluetooth;
        bool call_output;
    } cases[] = {
        {"classic headset, music side", {"BTHENUM", headphones, headset_container}, true, false},
        {"classic headset, call side", {"BTHHFENUM", headset, headset_container}, true, true},
        {"classic headset, call side, no form factor read",
         {"BthHfEnum", std::nullopt, std::nullopt},
         true,
         true},
        {"Bluetooth speaker", {"BTHENUM", speakers, std::nullopt}, true, false},
        {"sideband laptop, headset's call side",
         {"INTELAUDIO", headset, headset_container},
         true,
         true},
        {"sideband laptop, headset's music side",
         {"INTELAUDIO", headphones, headset_container},
         true,
         false},
        {"sideband laptop, headset's microphone",
         {"INTELAUDIO", microphone, headset_container},
         true,
         false},
        {"LE Audio, call side", {"SWD", handset, headset_container}, true, true},
        {"LE Audio, music side", {"SWD", headphones, headset_container}, true, false},
        {"LE Audio service", {"BTHLEDevice", headphones, std::nullopt}, true, false},
        {"USB headset", {"USB", headset, usb_container}, false, false},
        {"USB headset, no container read", {"USB", headset, std::nullopt}, false, false},
        {"built-in speakers, in the PC's own container",
         {"HDAUDIO", speakers, pc_container},
         false,
         false},
        {"built-in headset jack, in the PC's own container",
         {"HDAUDIO", headset, pc_container},
         false,
         false},
        {"nothing read (as under Wine)", {std::nullopt, std::nullopt, std::nullopt}, false, false},
        {"an empty container", {"HDAUDIO", headset, ""}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bluetooth_endpoint(c.origin, bluetooth), c.is_bluetooth) << c.what;
        EXPECT_EQ(hands_free_output(c.origin, bluetooth), c.call_output) << c.what;
    }
}

// Without the list of Bluetooth devices (Windows could not give it), the enumerator still tells.
TEST(BluetoothEndpoints, TheEnumeratorAloneStillTells) {
    EXPECT_TRUE(hands_free_output({"BTHHFENUM", headset, headset_container}, {}));
    EXPECT_TRUE(bluetooth_endpoint({"BTHENUM", headphones, headset_container}, {}));
    // The same endpoint counts as Bluetooth in the table above, where its container is listed;
    // INTELAUDIO by itself says nothing about Bluetooth.
    EXPECT_FALSE(bluetooth_endpoint({"INTELAUDIO", headset, headset_container}, {}));
    EXPECT_TRUE(bluetooth_enumerator("BTHLE"));
    // A name that merely starts like a Bluetooth enumerator is too short to count.
    EXPECT_FALSE(bluetooth_enumerator("BT"));
    EXPECT_FALSE(bluetooth_enumerator("USB"));
}

} // namespace
} // namespace diagnostics
