#pragma once

#include <exception>

// How the microphone's stream is opened: raw sound first where the device offers it, else the
// device's usual processing.
//
// Raw mode turns off noise suppression, echo cancelling and automatic gain, which would smear or
// cut the test sound. It must be asked for before the format is read: a microphone array's raw
// format can differ from its processed one, and the stream then only opens in the format read
// after the request. Where raw mode still does not open (or is refused), a second client tries
// once more with the usual processing: a client whose Initialize failed cannot be used again.

namespace diagnostics {

enum class SoundProcessing { raw, usual };

// MakeClient() returns a pointer-like handle to a new client, which offers:
//   bool ask_for(SoundProcessing)  false where the client refuses it
//   void read_format()             throws where there is none it can use
//   void initialize()              throws where the stream does not open
// Returns the client whose stream opened. Throws the usual processing's failure.
template <typename MakeClient>
auto open_microphone(bool raw_offered, MakeClient make_client) -> decltype(make_client()) {
    if (raw_offered) {
        try {
            auto client = make_client();
            if (client->ask_for(SoundProcessing::raw)) {
                client->read_format();
                client->initialize();
                return client;
            }
        } catch (const std::exception&) {
            // The usual processing below says why, where it fails too.
        }
    }
    auto client = make_client();
    client->ask_for(SoundProcessing::usual);
    client->read_format();
    client->initialize();
    return client;
}

} // namespace diagnostics
