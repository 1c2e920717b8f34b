/*
 * Gathers the audio facts of a diagnostic run: the default output's name, whether a loopback
 * capture device exists and how many speakers there are. The default output is looked up first, so
 * its absence is reported before any list is made. The names of the active capture and output
 * devices then feed the portable rules that decide the other two facts.
 */
#include "diagnostics/probes.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <wrl/client.h>

#include <string>
#include <utility>
#include <vector>

#include "diagnostics/audio_devices.h"
#include "diagnostics/audio_endpoints_windows.h"

using Microsoft::WRL::ComPtr;

namespace diagnostics {

namespace {

// The endpoint's name; throws the reason where it cannot be read.
std::string readable_name(Endpoint&& endpoint) {
    if (!endpoint.name) {
        // The survey is all or nothing: one active device with an unreadable name ends it, since
        // the exception passes through active_endpoint_names and survey_audio.
        throw win32::Failure(endpoint.name_failure);
    }
    return std::move(*endpoint.name);
}

// The names of the flow's active endpoints; throws where one cannot be read.
std::vector<std::string> active_endpoint_names(IMMDeviceEnumerator* enumerator, EDataFlow flow,
                                               std::string_view what) {
    std::vector<std::string> names;
    for (Endpoint& endpoint : active_endpoints(enumerator, flow, what)) {
        names.push_back(readable_name(std::move(endpoint)));
    }
    return names;
}

} // namespace

AudioSurvey survey_audio() {
    const AudioSession session;
    // A borrowed pointer: session holds the reference and must outlive its use.
    IMMDeviceEnumerator* const enumerator = session.enumerator();

    AudioSurvey survey;
    ComPtr<IMMDevice> default_output;
    // Asked directly rather than through default_endpoint, which drops the HRESULT that the
    // message needs.
    if (const HRESULT found =
            enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &default_output);
        FAILED(found)) {
        throw win32::Failure(
            describe_audio_failure("No default output device was found", found) +
            ". Plug in or turn on speakers or headphones (Settings > System > Sound, Output), "
            "then run it again.");
    }
    survey.default_spk_name = readable_name(describe_endpoint(std::move(default_output)));

    const std::vector<std::string> capture_names =
        active_endpoint_names(enumerator, eCapture, "capture devices");
    const std::vector<std::string> output_names =
        active_endpoint_names(enumerator, eRender, "output devices");
    survey.loopback = has_loopback_device(capture_devices(capture_names, output_names));
    survey.speaker_count = count_speakers(output_names);
    return survey;
}

} // namespace diagnostics
