/*
 * Checks the order in which open_microphone tries raw sound and the usual processing. It is given
 * a factory of fake clients that number themselves and write each call into one log, so a case can
 * compare the whole sequence, including which client got which call. Faults make a client refuse
 * raw sound or throw at a chosen step. The second test makes both ways fail and looks at the
 * exception and the number of clients made.
 */
#include "measurement/microphone_opening.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace diagnostics {
namespace {

// A client that writes each call into a log shared by every client of one opening, and fails
// where its case says.
struct FakeClient {
    // A refusal is told by a false return from ask_for, the other faults by exceptions from later
    // steps, so the fallback is tested for both kinds of failure.
    struct Faults {
        bool refuses_raw = false;
        bool raw_format_unusable = false;
        bool raw_does_not_open = false;
        bool usual_does_not_open = false;
    };

    // Not owned: the test's log has to outlive the client.
    std::vector<std::string>* log;
    Faults faults;
    int number;
    // The last processing asked for. read_format and initialize choose their fault by it, so
    // ask_for has to come before them for a raw fault to take effect.
    SoundProcessing asked = SoundProcessing::usual;

    void note(const std::string& call) const { log->push_back(std::to_string(number) + call); }
    bool ask_for(SoundProcessing processing) {
        asked = processing;
        // Noted before the answer is given, so a refused request is in the log too.
        note(processing == SoundProcessing::raw ? ":raw" : ":usual");
        return !(processing == SoundProcessing::raw && faults.refuses_raw);
    }
    void read_format() const {
        note(":format");
        // Only raw sound can fail here; the usual format always reads.
        if (asked == SoundProcessing::raw && faults.raw_format_unusable) {
            throw std::runtime_error("raw format unusable");
        }
    }
    void initialize() const {
        note(":initialize");
        // Each processing has its own fault, so a client that falls back can succeed where the raw
        // one failed.
        if (asked == SoundProcessing::raw ? faults.raw_does_not_open : faults.usual_does_not_open) {
            throw std::runtime_error("the usual stream does not open");
        }
    }
};

struct OpeningCase {
    const char* what;
    bool raw_offered;
    FakeClient::Faults faults;
    // The full log expected, with the client's number first: "1:raw" then "2:usual" means that the
    // first client was asked for raw sound and a second one for the usual processing.
    std::vector<std::string> calls;
    SoundProcessing opened_with;
};

// The request for raw sound comes before the format is read; where raw sound does not open,
// a new client tries once with the usual processing, and nothing more.
TEST(MicrophoneOpening, RawFirstThenTheUsualProcessingOnAClientOfItsOwn) {
    const std::vector<OpeningCase> cases = {
        {.what = "a device without raw mode",
         .raw_offered = false,
         .faults = {},
         .calls = {"1:usual", "1:format", "1:initialize"},
         .opened_with = SoundProcessing::usual},
        {.what = "raw mode opens",
         .raw_offered = true,
         .faults = {},
         .calls = {"1:raw", "1:format", "1:initialize"},
         .opened_with = SoundProcessing::raw},
        {.what = "raw mode does not open (a microphone array's raw format)",
         .raw_offered = true,
         .faults = {.raw_does_not_open = true},
         .calls = {"1:raw", "1:format", "1:initialize", "2:usual", "2:format", "2:initialize"},
         .opened_with = SoundProcessing::usual},
        {.what = "raw mode refused by the client",
         .raw_offered = true,
         .faults = {.refuses_raw = true},
         .calls = {"1:raw", "2:usual", "2:format", "2:initialize"},
         .opened_with = SoundProcessing::usual},
        {.what = "raw mode's format not one the measurement reads",
         .raw_offered = true,
         .faults = {.raw_format_unusable = true},
         .calls = {"1:raw", "1:format", "2:usual", "2:format", "2:initialize"},
         .opened_with = SoundProcessing::usual},
    };
    for (const OpeningCase& opening : cases) {
        std::vector<std::string> log;
        // Counted up as each client is made, so the first is 1 and a fallback is 2; both the count
        // and the log start afresh for each case.
        int made = 0;
        const std::unique_ptr<FakeClient> client = open_microphone(opening.raw_offered, [&] {
            return std::make_unique<FakeClient>(
                FakeClient{.log = &log, .faults = opening.faults, .number = ++made});
        });
        // Comparing the whole log also rules out extra calls, such as reading the format after a
        // refusal or a third try.
        EXPECT_EQ(log, opening.calls) << opening.what;
        // The client returned has to be the one that opened, not the raw one given up before it.
        EXPECT_EQ(client->asked, opening.opened_with) << opening.what;
    }
}

// Where the usual processing fails too, its own failure is what the person is told.
TEST(MicrophoneOpening, TheUsualProcessingsFailureIsTheOneThrown) {
    // Without the offer the raw fault never comes into play, and the first client's failure is
    // already the final one.
    for (const bool raw_offered : {false, true}) {
        std::vector<std::string> log;
        int made = 0;
        try {
            open_microphone(raw_offered, [&] {
                return std::make_unique<FakeClient>(
                    FakeClient{.log = &log,
                               .faults = {.raw_does_not_open = true, .usual_does_not_open = true},
                               .number = ++made});
            });
            // Reached only when open_microphone returns although neither processing can open.
            ADD_FAILURE() << "opened, raw offered: " << raw_offered;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "the usual stream does not open")
                << "raw offered: " << raw_offered;
        }
        // With raw sound offered, one client is made for it and one for the usual processing;
        // without it there is a single client and no second try.
        EXPECT_EQ(made, raw_offered ? 2 : 1) << "clients made, raw offered: " << raw_offered;
    }
}

} // namespace
} // namespace diagnostics
