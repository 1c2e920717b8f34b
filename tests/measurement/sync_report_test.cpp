// The sync measurement's result as the user reads it: the table, the hint under it, the JSON,
// and which devices the names given choose.

#include "measurement/sync_endpoints.h"
#include "measurement/sync_measurement.h"
#include "measurement/sync_reasons.h"
#include "measurement/sync_table.h"
#include "measurement/sync_verdict.h"
#include "measurement/sync_words.h"
#include "report_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace diagnostics {
namespace {

using nlohmann::json;

// The timing is given in the order heard, delay, spread and confidence, so 2.5 and 0.97 are the
// figures the expected table rows repeat. The id is the name in braces. Without a clock the
// speaker has no drift figure and its last table cell is "-".
SpeakerMeasurement heard(const std::string& name, double delay_ms,
                         std::optional<double> clock_ppm = std::nullopt) {
    SpeakerMeasurement speaker{{"{" + name + "}", name}, {true, delay_ms, 2.5, 0.97}, ""};
    speaker.clock_ppm = clock_ppm;
    return speaker;
}
// The empty timing means not heard and the empty error means the device did play; tests tell this
// speaker from a failed one by the error alone.
SpeakerMeasurement unheard(const std::string& name) {
    return {{"{" + name + "}", name}, {}, ""};
}
// A non-empty error is what makes a speaker failed. Its text reaches the table, the reasons and
// the JSON word for word.
SpeakerMeasurement failed(const std::string& name, const std::string& error) {
    return {{"{" + name + "}", name}, {}, error};
}

// Heard at 60 ms like any other speaker, so only the confidence decides whether it gets figures:
// the tests treat 0.2 and 0.31 as unsure and 0.5 as measured.
SpeakerMeasurement unsure(const std::string& name, double confidence) {
    SpeakerMeasurement speaker = heard(name, 60.0);
    speaker.timing.confidence = confidence;
    return speaker;
}

// Keeps a plausible timing with heard set to true, so a test fails if any code uses the 40 ms in
// spite of the disturbed flag. The heard flag also matters by itself: it tells sync_hint that the
// microphone does hear.
SpeakerMeasurement disturbed(const std::string& name) {
    SpeakerMeasurement speaker = unheard(name);
    speaker.timing = {true, 40.0, 1.0, 0.9}; // whatever it found is not to be trusted
    speaker.disturbed = true;
    return speaker;
}

// Disturbed in too many rounds, and nothing heard in the others.
SpeakerMeasurement disturbed_unheard(const std::string& name) {
    // Unlike disturbed(), the timing stays empty, so the speaker does not count as heard. That
    // difference alone decides whether the hint that nothing was heard appears.
    SpeakerMeasurement speaker = unheard(name);
    speaker.disturbed = true;
    return speaker;
}

// Every measurement in these tests is built here, so the offsets, delays and drifts come from the
// real plan_sync and not from numbers typed into a test. The default room level of -70 dBFS counts
// as quiet; a test that wants the noisy hint passes a louder one, such as -31.
SyncMeasurement measured(std::vector<SpeakerMeasurement> speakers,
                         std::optional<double> room_level = -70.0) {
    SyncMeasurement m;
    m.microphone = {"{mic}", "Room Microphone"};
    m.speakers = std::move(speakers);
    // Needs the speakers in place, since it compares them with each other. Speakers put in or
    // changed after this call would keep the old offsets and delays.
    plan_sync(m);
    m.room_level_dbfs = room_level;
    return m;
}

// The cells of the row that begins with `first`: columns are two or more spaces apart.
std::vector<std::string> row_of(const std::string& table, const std::string& first) {
    // Goes through the table line by line, then cuts the matching line at each run of spaces.
    // "Kitchen  yes  75.0" gives a gap at 7, the next cell at 9, a gap at 12, the next cell at 14,
    // and no further gap: three cells.
    std::size_t start = 0;
    while (start < table.size()) {
        const std::size_t end = table.find('\n', start);
        // On a last line without a newline, end is npos and the length becomes huge; substr then
        // stops at the end of the text, so the line is still whole.
        const std::string line = table.substr(start, end - start);
        // The two spaces after the name keep a short name from matching a longer one that starts
        // the same way: "A" does not find the row of "Attic", nor a sentence that begins with "A
        // ".
        if (line.rfind(first + "  ", 0) == 0) {
            std::vector<std::string> cells;
            std::size_t at = 0;
            while (at < line.size()) {
                // Single spaces stay inside a cell, which is how names such as "Desk Speakers" and
                // whole sentences of reasons come back in one piece.
                const std::size_t gap = line.find("  ", at);
                cells.push_back(line.substr(at, gap - at));
                if (gap == std::string::npos) {
                    break;
                }
                // Skips the padding, however wide the column is. If only spaces follow, this gives
                // npos, which is past the line's size and ends the loop without an empty cell.
                at = line.find_first_not_of(' ', gap);
            }
            return cells;
        }
        // After the last line start is set to the table's size to end the loop; npos + 1 would
        // wrap to 0 and begin again from the top.
        start = end == std::string::npos ? table.size() : end + 1;
    }
    // A missing row gives no cells, so a comparison with the expected ones fails and prints the
    // table instead of crashing.
    return {};
}

// Ignores newlines at the end, then takes what follows the newline before them. In "ab\ncd\n" the
// last character is at 4 and the newline before it at 2, so two characters from 3 on: "cd". With a
// single line rfind gives npos, and the unsigned sums wrap to start 0 and length end + 1, which is
// the whole line.
std::string last_line(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    return text.substr(text.rfind('\n', end) + 1, end - text.rfind('\n', end));
}

// One speaker of each kind in one measurement. Those with a figure lie at 20, 60 and 95 ms, so
// offsets count from 20 and the delays to add count up to 95. The others must not move either end.
TEST(SyncTable, RowsAndHowFarTheEarliestAndLatestLieApart) {
    const SyncMeasurement m =
        measured({heard("Desk Speakers", 20.0), heard("Kitchen", 95.0), unheard("Garden"),
                  failed("Attic", "Could not play on \"Attic\": gone."), disturbed("Loft"),
                  unsure("Porch", 0.31), unsure("Hall", 0.5)});
    const std::string table = sync_table(m);
    using Cells = std::vector<std::string>;
    // The cells are name, heard, offset, spread, confidence, delay to add and drift. The earliest
    // speaker has offset 0.0 and waits 95 - 20 = 75.0 ms for the latest; Kitchen mirrors it with
    // 75.0 and 0.0.
    EXPECT_EQ(row_of(table, "Desk Speakers"),
              (Cells{"Desk Speakers", "yes", "0.0", "2.5", "0.97", "75.0", "-"}))
        << table;
    EXPECT_EQ(row_of(table, "Kitchen"),
              (Cells{"Kitchen", "yes", "75.0", "2.5", "0.97", "0.0", "-"}))
        << table;
    // A speaker without a figure has three cells: its name, one word for its state, and the reason
    // in place of all the figures.
    EXPECT_EQ(row_of(table, "Garden"),
              (Cells{"Garden", "no",
                     "not heard within 3 s of its sound; check that it is on, unmuted and "
                     "turned up (or it is over 3 s late)"}))
        << table;
    EXPECT_EQ(row_of(table, "Attic"),
              (Cells{"Attic", "error", "Could not play on \"Attic\": gone."}))
        << table;
    // The reason names "Attic" because that speaker failed in the same measurement. Without a
    // failed speaker the row would tell the user to close other programs, as the SyncReasons test
    // shows.
    EXPECT_EQ(row_of(table, "Loft"),
              (Cells{"Loft", "disturbed",
                     "its sound was held up or lost while \"Attic\" could not play; measure "
                     "again"}))
        << table;
    // A figure the analysis doubts is no figure: it would move nobody's offset or delay.
    EXPECT_EQ(row_of(table, "Porch"),
              (Cells{"Porch", "unsure",
                     "confidence 0.31, too low for a figure; measure again, nearer to it or in "
                     "a quieter room"}))
        << table;
    // A confidence of exactly 0.5 still gives figures: 60 - 20 = 40.0 ms offset and 95 - 60 = 35.0
    // ms to add. Porch has the same delay, but at 0.31 gets none.
    EXPECT_EQ(row_of(table, "Hall"), (Cells{"Hall", "yes", "40.0", "2.5", "0.50", "35.0", "-"}))
        << "trusted from " << trusted_confidence << ":\n"
        << table;
    // The two headings stand exactly two spaces apart only if the column is no wider than its
    // heading. A long reason counted into that column's width would push them apart.
    EXPECT_NE(table.find("Offset ms  Spread ms"), std::string::npos)
        << "a row that ends early widens no column:\n"
        << table;
    // The figures under the table say whom they leave out.
    EXPECT_NE(table.find("\nEarliest to latest speaker: 75.0 ms\nWithout a figure: \"Garden\" "
                         "(not heard), \"Attic\" (could not play), \"Loft\" (disturbed), "
                         "\"Porch\" (unsure). The offsets and the delays to add leave them "
                         "out.\n"),
              std::string::npos)
        << table;
    // The hint is for measurements in which nobody was heard; here the unheard Garden is explained
    // by its own row.
    EXPECT_EQ(sync_hint(m), "") << "a speaker was heard";

    // Exactly 10.0 ms apart still counts as in sync. The clocks are 0.5 ppm apart and may be 10
    // ppm further, so 10 ms are reached after 0.010 / 10.5e-6 = 952 s at the soonest, told as 15
    // min because the promise is rounded down.
    const std::string everyone =
        sync_table(measured({heard("A", 20.0, 0.0), heard("B", 30.0, 0.5)}));
    // Compares everything from the first blank line to the end, so an extra line, a missing one or
    // a changed order under the rows fails too.
    EXPECT_EQ(everyone.substr(everyone.find("\n\n")),
              "\n\nIn sync: the speakers measured are heard within 10.0 ms of each other, closer "
              "than an echo. No delay to set.\n"
              "\nEarliest to latest speaker: 10.0 ms\nClock drift: none beyond what the "
              "measurement can tell (10 ppm), so once aligned the speakers stay within 10 ms for "
              "15 min at least; measure again then to know whether a delay set once holds "
              "longer.\n")
        << "every speaker has a figure: nobody to name\n"
        << everyone;
}

// Speakers that the others drowned out while all played are played again on their own: the
// line under the table names them and how that went, and the JSON marks them.
TEST(SyncTable, NamesTheSpeakersPlayedAgainOnTheirOwn) {
    // Two speakers played alone, with different results: one was then heard at 70 ms, the other
    // still was not. The line under the table has to tell these apart.
    SpeakerMeasurement far = heard("Far Speaker", 70.0);
    far.measured_alone = true;
    SpeakerMeasurement attic = unheard("Attic");
    attic.measured_alone = true;
    const SyncMeasurement m = measured({heard("Desk Speakers", 20.0), far, attic});
    const std::string table = sync_table(m);
    // Being measured alone changes nothing in the figures: 70 - 20 = 50.0 ms offset, and as the
    // latest speaker it has nothing to add.
    EXPECT_EQ(row_of(table, "Far Speaker"),
              (std::vector<std::string>{"Far Speaker", "yes", "50.0", "2.5", "0.97", "0.0", "-"}))
        << table;
    EXPECT_NE(table.find("\nPlayed again on its own, not heard while all played at once (the "
                         "others' sounds may drown out a far or quiet speaker): \"Far Speaker\" "
                         "(measured so), \"Attic\" (not heard then either).\n"),
              std::string::npos)
        << table;
    // An unheard speaker alone does not bring the line up; only the measured_alone mark does.
    EXPECT_EQ(
        sync_table(measured({heard("Desk Speakers", 20.0), unheard("Attic")})).find("Played again"),
        std::string::npos)
        << "nobody played again: no line";

    DiagnosticOutcome outcome;
    const SyncOutcome sync{m, ""};
    const json speakers = json::parse(complete_json(outcome, nullptr, &sync))["sync"]["speakers"];
    // Speaker 0 was measured with the others, 1 and 2 on their own, so the expected mark is simply
    // i > 0. It is set whether or not the second try heard the speaker.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(speakers[i]["measured_alone"], i > 0) << speakers[i].dump();
    }
}

// What a measurement comes to, first under the table and in the JSON: the one to three lines
// that tell the person what to do.
constexpr const char* microphone_stopped =
    "No speaker was measured: the microphone \"Room Microphone\" stopped recording part-way "
    "(unplugged, put to sleep, or held up by the PC). Check it and measure again.";

// The flag is set after the plan is made, so the speakers keep whatever figures they have. The
// verdict and the reasons read it to blame the microphone instead of the speakers or other
// programs.
SyncMeasurement stopped_recording(std::vector<SpeakerMeasurement> speakers) {
    SyncMeasurement m = measured(std::move(speakers));
    m.recording_stopped = true;
    return m;
}

// The delays bring each speaker up to the latest: with 20, 95 and 745 ms, 745 - 20 = 725 and 745 -
// 95 = 650. The latest one is not named, as it needs none.
TEST(SyncVerdict, TellsWhatToDo) {
    SpeakerMeasurement quiet_disturbed = disturbed("Loft");
    // Times add 10 ppm of uncertainty and round down. Clocks at 0, -300 and 4 ppm lie 304 apart at
    // most: 0.010 / 314e-6 = 31.8 s, told as 31 s. Without Kitchen 4 ppm remain: 0.010 / 14e-6 =
    // 714 s, 11 min. Kitchen's 302 ppm are counted from 2, midway between the other two. Clocks 5
    // ppm apart hold for 0.010 / 15e-6 = 667 s, over ten minutes, so the verdict leaves them out.
    const struct {
        const char* what;
        SyncMeasurement measurement;
        std::string verdict;
    } cases[] = {
        {"in sync: closer than an echo, nothing to set",
         measured({heard("Desk", 20.0, 0), heard("Kitchen", 23.6, 2)}),
         "In sync: the speakers measured are heard within 3.6 ms of each other, closer than an "
         "echo. No delay to set.\n"},
        {"the delays to set, speaker by speaker",
         measured({heard("Desk", 20.0), heard("Kitchen", 95.0), heard("Bluetooth", 745.0)}),
         "Delay \"Desk\" by 725 ms and \"Kitchen\" by 650 ms, so that every speaker is heard "
         "together.\n"},
        {"a clock that breaks the delays: who drifts, how long the others hold",
         measured(
             {heard("Desk", 20.0, 0), heard("Kitchen", 95.0, -300), heard("Bluetooth", 745.0, 4)}),
         "Delay \"Desk\" by 725 ms and \"Kitchen\" by 650 ms, so that every speaker is heard "
         "together.\nDelays alone cannot keep these speakers together: the clock of "
         "\"Kitchen\" runs 302 ppm slow against the others', so a delay set now holds only about "
         "31 s. Without it, the others stay within 10 ms for at least 11 min. To keep every "
         "speaker together, play through software that resamples each speaker to one clock.\n"},
        {"two clocks apart: neither is to blame",
         measured({heard("Desk", 20.0, 0), heard("Bluetooth", 745.0, 150)}),
         "Delay \"Desk\" by 725 ms, so that every speaker is heard together.\nDelays alone "
         "cannot keep these speakers together: the clocks of \"Desk\" and \"Bluetooth\" run "
         "150 ppm apart, so a delay set now holds only about 1 min. To keep every speaker "
         "together, play through software that resamples each speaker to one clock.\n"},
        {"clocks apart, yet a delay holds ten minutes: nothing said of them",
         measured({heard("Desk", 20.0, 0), heard("Kitchen", 21.0, 5)}),
         "In sync: the speakers measured are heard within 1.0 ms of each other, closer than an "
         "echo. No delay to set.\n"},
        {"speakers not heard, by name",
         measured(
             {heard("Desk", 20.0), heard("Kitchen", 22.0), unheard("Garden"), unheard("Attic")}),
         "In sync: the speakers measured are heard within 2.0 ms of each other, closer than an "
         "echo. No delay to set.\nNot heard: \"Garden\" and \"Attic\". Their rows say what to "
         "check; then measure again.\n"},
        {"a speaker heard but without a figure",
         measured({heard("Desk", 20.0), heard("Kitchen", 40.0), quiet_disturbed}),
         "Delay \"Desk\" by 20 ms, so that every speaker is heard together.\nNo figure for "
         "\"Loft\": its row says why.\n"},
        {"one speaker measured", measured({heard("Desk", 20.0), unheard("Garden")}),
         "Only \"Desk\" was measured: there is no other speaker to set it against.\nNot heard: "
         "\"Garden\". Its row says what to check; then measure again.\n"},
        {"nothing heard at all: the one reason", measured({unheard("Desk"), unheard("Garden")}),
         std::string(nothing_heard_hint) + "\n"},
        {"every speaker disturbed", measured({disturbed("Desk"), disturbed("Kitchen")}),
         "The PC held the sounds up or lost part of the recording, so no speaker has a figure. "
         "Close other programs (games, video calls, downloads) and measure again.\n"},
        {"every speaker failed", measured({failed("Desk", "The device is gone.")}),
         "No speaker could be measured: each row says why.\n"},
        {"the others disturbed while one failed: not the PC's load",
         measured({disturbed("Desk"), failed("Attic", "Unplugged.")}),
         "The sounds were held up while \"Attic\" could not play, so no speaker has a figure. "
         "Measure again.\n"},
        {"the microphone stopped recording: not the speakers",
         stopped_recording({disturbed("Desk"), disturbed_unheard("Kitchen")}),
         std::string(microphone_stopped) + "\n"},
    };
    for (const auto& c : cases) {
        const std::string verdict = sync_verdict(c.measurement);
        // Compares the whole text, so an added sentence fails as well as a missing one. Every
        // verdict ends with a newline, even when it has several lines.
        EXPECT_EQ(verdict, c.verdict) << c.what;
        // First under the rows of the table, and the same text in the JSON.
        const std::string table = sync_table(c.measurement);
        // The blank line before it ties the verdict to its place right after the rows; finding the
        // text somewhere in the table would not show that.
        EXPECT_NE(table.find("\n\n" + verdict), std::string::npos) << c.what << ":\n" << table;
        // The first and the last place it occurs must be the same, which rules out a second copy
        // further down, for instance as a separate hint.
        EXPECT_EQ(table.find(verdict), table.rfind(verdict)) << c.what << ": said twice";
        DiagnosticOutcome outcome;
        const SyncOutcome sync{c.measurement, ""};
        // The JSON string has no newline at its end while the verdict has one, so one is added
        // here before they are compared.
        EXPECT_EQ(json::parse(complete_json(outcome, nullptr, &sync))["sync"]["verdict"]
                          .get<std::string>() +
                      "\n",
                  verdict)
            << c.what;
    }
}

// Speakers heard within 10 ms of each other need no delay: the table offers none to set, and the
// JSON keeps the figures.
TEST(SyncTable, InSyncOffersNoDelayToSet) {
    // The speakers are 3.6 ms apart, under the 10 ms limit. The offset column still shows the 3.6;
    // only the column of delays to add turns to "-".
    const SyncMeasurement m = measured({heard("Desk", 20.0), heard("Kitchen", 23.6)});
    const std::string table = sync_table(m);
    using Cells = std::vector<std::string>;
    EXPECT_EQ(row_of(table, "Desk"), (Cells{"Desk", "yes", "0.0", "2.5", "0.97", "-", "-"}))
        << table;
    EXPECT_EQ(row_of(table, "Kitchen"), (Cells{"Kitchen", "yes", "3.6", "2.5", "0.97", "-", "-"}))
        << table;
    // The plan itself still holds the delay, 23.6 - 20.0 = 3.6 ms, so leaving it out is the
    // table's choice. The comparison has a tolerance because these decimals have no exact binary
    // form.
    EXPECT_NEAR(*m.speakers[0].add_ms, 3.6, 1e-9);
}

// With nobody measured there is no distance between speakers to tell, and the hint says what may
// be wrong: a quiet room points at the microphone, a loud one at the noise, and speakers that
// each failed for their own reason get no hint at all. Speakers heard but disturbed or unsure
// were not unheard.
TEST(SyncTable, NobodyHeard) {
    // Used when no speaker is disturbed or unsure, which includes the case where every speaker
    // failed.
    constexpr std::string_view unheard_line =
        "Earliest to latest speaker: none, no speaker was heard";
    // One disturbed or unsure speaker is enough for this wording, even beside others that were not
    // heard, since "no speaker was heard" could then be untrue.
    constexpr std::string_view unmeasured_line =
        "Earliest to latest speaker: none, no speaker was measured";
    // The hint and the last line are decided separately. A disturbed speaker that was not heard,
    // beside one not heard, gets the hint that nothing was heard but the "measured" wording. The
    // room level only chooses between the two hints: -31 dBFS is noisy; -72, minus infinity and an
    // unknown level all get the general one.
    const struct {
        const char* what;
        SyncMeasurement measurement;
        std::string_view hint;
        std::string_view last;
    } cases[] = {
        {"a quiet room", measured({unheard("Kitchen"), unheard("Garden")}, -72.0),
         nothing_heard_hint, unheard_line},
        {"a silent microphone",
         measured({unheard("Kitchen")}, -std::numeric_limits<double>::infinity()),
         nothing_heard_hint, unheard_line},
        {"no recording before the first sound", measured({unheard("Kitchen")}, std::nullopt),
         nothing_heard_hint, unheard_line},
        {"a loud room", measured({unheard("Kitchen")}, -31.0), too_noisy_hint, unheard_line},
        {"every speaker failed", measured({failed("Kitchen", "The sound server is gone.")}, -31.0),
         "", unheard_line},
        {"one disturbed", measured({disturbed("Loft")}, -72.0), "", unmeasured_line},
        {"one heard, but unsure", measured({unsure("Porch", 0.2)}, -72.0), "", unmeasured_line},
        {"one failed, one not heard",
         measured({failed("Kitchen", "gone"), unheard("Garden")}, -72.0), nothing_heard_hint,
         unheard_line},
        // Heard, though disturbed: the microphone hears.
        {"one disturbed, one not heard", measured({disturbed("Loft"), unheard("Garden")}, -72.0),
         "", unmeasured_line},
        {"one disturbed and not heard, one not heard",
         measured({disturbed_unheard("Loft"), unheard("Garden")}, -72.0), nothing_heard_hint,
         unmeasured_line},
    };
    for (const auto& c : cases) {
        const std::string table = sync_table(c.measurement);
        std::string line(1, '\n'); // built in place: GCC 12 sees overlap in "\n" + std::string
        line += c.last;
        line += '\n';
        // With a newline on both sides the text must be a whole line, not the beginning of a
        // longer one.
        EXPECT_NE(table.find(line), std::string::npos) << c.what << ":\n" << table;
        EXPECT_EQ(sync_hint(c.measurement), c.hint) << c.what;
        // With the table on standard output, so that a result saved to a file keeps it.
        // The hint is the verdict, first under the rows, and said once.
        EXPECT_EQ(last_line(table), c.last) << c.what;
        // An empty hint has nothing to look for in the table. Where there is one, blank lines on
        // both sides show that it stands as a paragraph of its own.
        if (!c.hint.empty()) {
            EXPECT_NE(table.find("\n\n" + std::string(c.hint) + "\n\n"), std::string::npos)
                << c.what << ":\n"
                << table;
        }
        EXPECT_EQ(table.find("Without a figure"), std::string::npos)
            << c.what << ": nobody has a figure, which the line above says:\n"
            << table;
    }
}

// Each row's reason blames what the recording points at. Where nobody was heard, the microphone
// or the room is to blame, said once: the rows give no advice of their own but a speaker's own
// mute. A speaker held up while the microphone stopped, or while another speaker failed, is not
// sent to close programs; one not heard while others were may also lie beyond the range.
TEST(SyncReasons, BlameWhatTheRecordingPointsAt) {
    // Muted with the level at 80 %, so the mute alone must give the reason; the level would not.
    SpeakerMeasurement muted = unheard("Porch");
    muted.volume = DeviceVolume{true, 0.8};
    // Both groups of speakers below expect this same text: a speaker's own mute explains it fully,
    // whether or not the others were heard.
    const std::string muted_reason =
        "not heard within 3 s of its sound; it is muted in Windows: unmute it (the volume mixer, "
        "or Settings > System > Sound) and measure again";
    // One reason per speaker, in the speakers' order; nullopt stands for a speaker with a figure,
    // which needs none. In the last case both a failed speaker and the stopped microphone could
    // explain the disturbance, and the microphone comes first.
    const struct {
        const char* what;
        SyncMeasurement measurement;
        std::vector<std::optional<std::string>> reasons;
    } cases[] = {
        {"nobody heard: no advice in the rows",
         measured({unheard("Desk"), unheard("Garden"), muted}),
         {"not heard within 3 s of its sound, as no speaker was",
          "not heard within 3 s of its sound, as no speaker was", muted_reason}},
        {"the others heard: check it, or it lies beyond the range",
         measured({heard("Desk", 20.0), unheard("Garden"), muted}),
         {std::nullopt,
          "not heard within 3 s of its sound; check that it is on, unmuted and turned up (or it "
          "is over 3 s late)",
          muted_reason}},
        {"held up by the PC's load",
         measured({heard("Desk", 20.0), disturbed("Loft")}),
         {std::nullopt, "its sound was held up or lost; measure again with other programs closed"}},
        {"held up beside a speaker that failed",
         measured({heard("Desk", 20.0), disturbed("Loft"), failed("Attic", "Unplugged.")}),
         {std::nullopt,
          "its sound was held up or lost while \"Attic\" could not play; measure again",
          "Unplugged."}},
        {"held up where the microphone stopped",
         stopped_recording({heard("Desk", 20.0), disturbed("Loft"), failed("Attic", "Gone.")}),
         {std::nullopt,
          "its sound was held up or lost: the microphone's recording stopped part-way "
          "(unplugged, asleep, or held up by the PC); check it and measure again",
          "Gone."}},
    };
    for (const auto& c : cases) {
        // Stops the test before the loop below could index past the end of the speakers when a
        // case lists a different number of reasons.
        ASSERT_EQ(c.measurement.speakers.size(), c.reasons.size()) << c.what;
        for (std::size_t i = 0; i < c.reasons.size(); ++i) {
            // The whole measurement goes in along with the speaker, because the same unheard or
            // disturbed speaker gets another reason depending on how the others and the microphone
            // did.
            EXPECT_EQ(speaker_reason(c.measurement, c.measurement.speakers[i]), c.reasons[i])
                << c.what << ", " << c.measurement.speakers[i].speaker.name;
        }
    }
}

// A device muted or turned down in Windows is the likely reason it was not heard, and the user is
// told so instead of being sent to the cables; a speaker heard needs no reason, whatever its
// volume.
TEST(SyncTable, WindowsVolumeExplainsWhatWasNotHeard) {
    const std::string not_heard = "not heard within 3 s of its sound; ";
    // The volume is a mute flag and a level from 0 to 1. A level of 0.004 is shown as 0 %, so the
    // percentage is rounded to a whole number. At 0.3 the volume is blamed and at 0.8 it is not,
    // nor when it is unknown: both get the general advice.
    const struct {
        const char* what;
        bool heard;
        std::optional<DeviceVolume> volume;
        std::optional<std::string> reason;
    } speakers[] = {
        {"muted", false, DeviceVolume{true, 0.8},
         not_heard + "it is muted in Windows: unmute it (the volume mixer, or Settings > System > "
                     "Sound) and measure again"},
        {"at 0", false, DeviceVolume{false, 0.004},
         not_heard + "its volume in Windows is 0 %: turn it up and measure again"},
        {"turned down", false, DeviceVolume{false, 0.3},
         not_heard + "its volume in Windows is 30 %: turn it up and measure again"},
        {"turned up", false, DeviceVolume{false, 0.8},
         not_heard + "check that it is on, unmuted and turned up (or it is over 3 s late)"},
        {"volume unknown", false, std::nullopt,
         not_heard + "check that it is on, unmuted and turned up (or it is over 3 s late)"},
        {"heard, though turned down", true, DeviceVolume{false, 0.1}, std::nullopt},
    };
    for (const auto& c : speakers) {
        SpeakerMeasurement speaker = c.heard ? heard("Kitchen", 20.0) : unheard("Kitchen");
        // Set before measured() takes its copy; a change to this variable afterwards would not
        // reach the measurement.
        speaker.volume = c.volume;
        // Beside a speaker heard, so that the microphone is not to blame.
        const SyncMeasurement m = measured({heard("Desk", 30.0), speaker});
        // Index 1 is the speaker under test, behind Desk. Alone and unheard it would get the
        // wording for a measurement in which nobody was heard.
        EXPECT_EQ(speaker_reason(m, m.speakers[1]), c.reason) << c.what;
    }

    // The microphone's volume counts only while no speaker was heard: muted, yet with a speaker
    // heard, gives no hint. Unlike a speaker at 30 %, a microphone at 40 % is not blamed and the
    // general hint stays.
    const struct {
        const char* what;
        std::optional<DeviceVolume> volume;
        bool speaker_heard;
        std::string hint;
    } microphones[] = {
        {"muted", DeviceVolume{true, 1.0}, false,
         "No speaker was heard: the microphone \"Room Microphone\" is muted in Windows. Unmute it "
         "(Settings > System > Sound, Input) and measure again."},
        {"at 0", DeviceVolume{false, 0.0}, false,
         "No speaker was heard: the microphone \"Room Microphone\" has its volume at 0 in "
         "Windows. Turn it up (Settings > System > Sound, Input) and measure again."},
        {"turned up", DeviceVolume{false, 0.4}, false, nothing_heard_hint},
        {"muted, yet a speaker heard", DeviceVolume{true, 1.0}, true, ""},
    };
    for (const auto& c : microphones) {
        SyncMeasurement m =
            measured({c.speaker_heard ? heard("Kitchen", 20.0) : unheard("Kitchen")});
        // Only the hint and the verdict look at the microphone's volume, so setting it after the
        // plan is early enough.
        m.microphone_volume = c.volume;
        EXPECT_EQ(sync_hint(m), c.hint) << c.what;
        if (!c.hint.empty()) {
            EXPECT_NE(sync_table(m).find("\n\n" + c.hint + "\n\n"), std::string::npos)
                << c.what << ": first under the rows";
        }
    }
}

// A microphone that recorded nothing but exact zeros is muted at the device or blocked by the
// privacy settings: no room is that quiet. Muted in Windows is the more certain reason.
TEST(SyncTable, AMicrophoneThatRecordedOnlySilenceIsMutedOrBlocked) {
    const std::string silent =
        "No speaker was heard: the microphone \"Room Microphone\" recorded only silence, as one "
        "that is muted or blocked does. Check its mute switch or key, and that Windows lets "
        "desktop apps use it (Windows 11: Settings > Privacy & security > Microphone; Windows 10: "
        "Settings > Privacy > Microphone), then measure again.";
    // Three reasons compete here, in this order: a speaker that was heard silences them all, then
    // the mute in Windows, then the recorded silence. A volume that is up or unknown leaves the
    // silence as the reason.
    const struct {
        const char* what;
        bool speaker_heard;
        std::optional<DeviceVolume> volume;
        std::string hint;
    } cases[] = {
        {"silence, volume up", false, DeviceVolume{false, 0.8}, silent},
        {"silence, volume unknown", false, std::nullopt, silent},
        {"silence, muted in Windows", false, DeviceVolume{true, 0.8},
         "No speaker was heard: the microphone \"Room Microphone\" is muted in Windows. Unmute it "
         "(Settings > System > Sound, Input) and measure again."},
        {"silence, yet a speaker heard", true, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SyncMeasurement m =
            measured({c.speaker_heard ? heard("Kitchen", 20.0) : unheard("Kitchen")});
        m.microphone_volume = c.volume;
        // The flag alone leads to this hint. The room level is still the default -70 here, and a
        // level of minus infinity without the flag gets only the general hint, as the NobodyHeard
        // test shows.
        m.recorded_silence = true;
        EXPECT_EQ(sync_hint(m), c.hint) << c.what;
        if (!c.hint.empty()) {
            EXPECT_NE(sync_table(m).find("\n\n" + c.hint + "\n\n"), std::string::npos)
                << c.what << ": first under the rows";
        }
    }
}

// Offsets from the earliest, delays to the latest, and each clock against the earliest speaker
// whose clock was measured (the microphone's own drops out); a speaker not heard has none.
TEST(PlanSync, EachSpeakerBesideTheOthers) {
    // The delays run from 15 ms (Desk) to 215 ms (Bluetooth) and are not in order, so the plan has
    // to search for both ends instead of taking the first and last speaker.
    const SyncMeasurement m =
        measured({heard("Kitchen", 40.0, 120.0), heard("Desk", 15.0, std::nullopt),
                  unheard("Garden"), heard("Bluetooth", 215.0, -180.0), heard("Loft", 30.0, 20.0)});
    // Each delay less the earliest: Kitchen 40 - 15 = 25, Bluetooth 215 - 15 = 200. Garden was not
    // heard and stays empty, not 0, which would claim it is the earliest.
    const std::vector<std::optional<double>> offsets = {25.0, 0.0, std::nullopt, 200.0, 15.0};
    // The latest delay less each one: Kitchen 215 - 40 = 175, Loft 215 - 30 = 185. Offset and
    // delay to add always sum to the spread of 200.
    const std::vector<std::optional<double>> adds = {175.0, 200.0, std::nullopt, 0.0, 185.0};
    // Desk is the earliest, but its clock is unknown: Loft's is the reference.
    const std::vector<std::optional<double>> drifts = {100.0, std::nullopt, std::nullopt, -200.0,
                                                       0.0};
    // Exact comparison works here because the whole numbers used and their differences are exact
    // in a double. The drifts are the clocks less Loft's 20: 120 - 20 = 100 and -180 - 20 = -200.
    for (std::size_t i = 0; i < m.speakers.size(); ++i) {
        EXPECT_EQ(m.speakers[i].offset_ms, offsets[i]) << m.speakers[i].speaker.name;
        EXPECT_EQ(m.speakers[i].add_ms, adds[i]) << m.speakers[i].speaker.name;
        EXPECT_EQ(m.speakers[i].drift_ppm, drifts[i]) << m.speakers[i].speaker.name;
    }
    EXPECT_EQ(m.spread_ms, 200.0);
    ASSERT_TRUE(m.ten_ms_apart_after_s.has_value());
    // The fastest and the slowest clock set the time: they part by 300 µs each second, so 10 ms
    // are reached after about 33.3 s.
    EXPECT_NEAR(*m.ten_ms_apart_after_s, 0.010 / 300e-6, 1e-9) << "+100 and -200 ppm";
    ASSERT_TRUE(m.ten_ms_apart_at_least_s.has_value());
    // The cautious figure widens the difference by 10 ppm to 310, which gives about 32.3 s. It
    // must not be longer than the one above.
    EXPECT_NEAR(*m.ten_ms_apart_at_least_s, 0.010 / 310e-6, 1e-9)
        << "+100 and -200 ppm, each up to 10 ppm off";

    // Kitchen's clock is known and Desk's is not, so there is no pair to compare.
    const SyncMeasurement one_clock =
        measured({heard("Kitchen", 40.0, 120.0), heard("Desk", 15.0, std::nullopt)});
    EXPECT_EQ(one_clock.speakers[0].drift_ppm, std::nullopt)
        << "one clock alone is not 0 against itself";

    // Every result that needs a speaker with a figure stays empty; a 0 would read as speakers
    // perfectly in step.
    const SyncMeasurement nobody = measured({unheard("Garden"), unheard("Attic")});
    EXPECT_EQ(nobody.spread_ms, std::nullopt) << "no spread where nobody was heard";
    EXPECT_EQ(nobody.speakers[0].offset_ms, std::nullopt);
    EXPECT_EQ(nobody.ten_ms_apart_after_s, std::nullopt);
    EXPECT_EQ(nobody.ten_ms_apart_at_least_s, std::nullopt);
}

// What the clocks mean, in words: which speaker drifts most, how long until two speakers are
// 10 ms apart once aligned, what to do, and whose drift is not known. Each drift figure may be
// off by up to drift_uncertainty_ppm (10), so the time is a range from the soonest the figures
// allow, and clocks closer than that are never promised to keep together for long.
TEST(DriftSummary, HowLongTheSpeakersStayTogether) {
    // Builds the expected text for clocks that can be told apart, so that each case below spells
    // out only what differs: who drifts most, against whom, and for how long.
    const auto apart = [](const std::string& most, const std::string& against,
                          const std::string& range, const std::string& speakers = "the speakers") {
        return "Clock drift: " + most + " drifts most, its clock " + against + ". Once aligned, " +
               speakers + " are 10 ms apart (heard as an echo) after " + range +
               ", so a delay set once holds only that long. To keep them together, play "
               "through a player that corrects clock drift (it resamples each speaker to one "
               "clock).";
    };
    // The counterpart for clocks closer than the uncertainty: it gives only a least time and no
    // upper end, since the clocks might be equal.
    const auto within = [](const std::string& time, const std::string& speakers = "the speakers") {
        return "Clock drift: none beyond what the measurement can tell (10 ppm), so once aligned " +
               speakers + " stay within 10 ms for " + time +
               " at least; measure again then to know whether a delay set once holds "
               "longer.";
    };
    // Takes the place of "the speakers" as soon as one speaker's drift is unknown, so that the
    // promised time is not read as covering that one too.
    const std::string measured_ones = "the speakers whose drift was measured";
    // Neither this speaker nor the next has a clock figure; clock_unknown only says why. Left at
    // its default it stands for too few drift sounds heard whole, the reason given for "C" below.
    SpeakerMeasurement held_up = heard("H", 40);
    held_up.clock_unknown = SpeakerMeasurement::ClockUnknown::held_up;
    SpeakerMeasurement wild = heard("W", 50);
    wild.clock_unknown = SpeakerMeasurement::ClockUnknown::implausible;
    SpeakerMeasurement undisturbed_b = heard("B", 20);
    // The range comes from the largest difference, widened and narrowed by 10 ppm and rounded
    // down. For 450 ppm: 0.010 / 460e-6 = 21.7 s and 0.010 / 440e-6 = 22.7 s, so "21 to 22 s". For
    // 12.5 ppm: 444 s, 7 min, up to 4000 s, over an hour. Who drifts most is told against the
    // speaker whose clock is in the middle: of 60, 10 and 20 ppm that is 20, so "Late" is 40 ppm
    // fast.
    const struct {
        const char* what;
        std::vector<SpeakerMeasurement> speakers;
        std::string summary;
    } cases[] = {
        {"+150 and -300 ppm: 10 ms in 21-22 s; C is farthest from the others",
         {heard("A", 10, 0.0), heard("B", 20, 150.0), heard("C", 30, -300.0)},
         apart("\"C\"", "300 ppm slow against \"A\"", "21 to 22 s") + "\n"},
        {"of two, the one that is not the reference",
         {heard("A", 10, 10.0), heard("B", 20, 60.0)},
         apart("\"B\"", "50 ppm fast against \"A\"", "2 to 4 min") + "\n"},
        {"told against the speaker nearest the middle",
         {heard("Late", 300, 60.0), heard("Early", 20, 10.0), heard("Middle", 100, 20.0)},
         apart("\"Late\"", "40 ppm fast against \"Middle\"", "2 to 4 min") + "\n"},
        {"the speaker the drifts are told against drifts most",
         {heard("Early", 20, 0.0), heard("B", 100, 40.0), heard("C", 200, 45.0)},
         apart("\"Early\"", "40 ppm slow against \"B\"", "3 to 4 min") + "\n"},
        {"160 ppm: from under a minute to a minute",
         {heard("A", 10, 0.0), heard("B", 20, 160.0)},
         apart("\"B\"", "160 ppm fast against \"A\"", "58 s to 1 min") + "\n"},
        {"12.5 ppm, hardly more than a figure may be off: perhaps over an hour",
         {heard("A", 10, 0.0), heard("B", 20, 12.5)},
         apart("\"B\"", "12 ppm fast against \"A\"", "7 min to over an hour") + "\n"},
        {"2 ppm: within what can be told",
         {heard("A", 10, 10.0), heard("B", 20, 12.0)},
         within("13 min") + "\n"},
        {"one clock alike", {heard("A", 10, 5.0), heard("B", 20, 5.0)}, within("16 min") + "\n"},
        // No time is promised for a speaker whose drift is not known, and it is said why.
        {"a drift not measured is named, with why",
         {heard("A", 10, 5.0), heard("B", 20, 5.0), heard("C", 30)},
         within("16 min", measured_ones) +
             " The drift of \"C\" was not measured (fewer than three of its drift sounds were "
             "heard whole), so how long it keeps with the others is not known.\n"},
        {"two not measured, each for its own reason",
         {heard("A", 10, 0.0), heard("B", 20, 160.0), held_up, wild},
         apart("\"B\"", "160 ppm fast against \"A\"", "58 s to 1 min", measured_ones) +
             " The drift of \"H\", \"W\" was not measured (its drift sounds were held up between "
             "them; its drift sounds told a clock more than 5000 ppm off, which no sound card "
             "has), so how long they keep with the others is not known.\n"},
        {"one clock measured of two",
         {heard("A", 10, 5.0), heard("B", 20)},
         "Clock drift: not measured (the sounds it is told from were disturbed); measure again "
         "to know how long a delay set once holds.\n"},
        {"one speaker heard", {heard("A", 10, 5.0), unheard("B")}, ""},
    };
    for (const auto& c : cases) {
        const SyncMeasurement m = measured(c.speakers);
        // The full text is compared, including the newline at the end. With a single speaker heard
        // there is nobody to drift from and the summary is empty.
        EXPECT_EQ(drift_summary(m), c.summary) << c.what;
        EXPECT_NE(sync_table(m).find(c.summary), std::string::npos) << c.what;
    }
    const SyncMeasurement m = measured({heard("A", 10, 0.0), heard("B", 20, 150.4)});
    // The last cell is the drift. It is rounded to whole ppm, 150.4 to 150, and a fast clock
    // carries a plus sign; the reference speaker shows a plain 0 without one.
    EXPECT_EQ(row_of(sync_table(m), "B").back(), "+150") << sync_table(m);
    EXPECT_EQ(row_of(sync_table(m), "A").back(), "0") << sync_table(m);
}

// For outcomes built with a measurement only: dereferencing an empty optional is undefined. The
// reference points into the outcome and is good as long as that lives.
const SyncMeasurement& m3(const SyncOutcome& outcome) {
    return *outcome.measurement;
}

// Empty figures must appear as null in the JSON, never as 0 or a missing reason, so that a program
// reading it can tell "not measured" from "no delay".
TEST(SyncJson, EachSpeakerWithTheDelayToAddAndNullsForWhatWasNotMeasured) {
    DiagnosticOutcome outcome;
    // The outcome holds the measurement and an error text; with a measurement present the error is
    // empty.
    const SyncOutcome sync{
        measured({heard("Desk Speakers", 20.0), heard("Kitchen", 95.04), unheard("Garden")}), ""};
    const json object = json::parse(complete_json(outcome, nullptr, &sync));
    const json& speakers = object["sync"]["speakers"];
    ASSERT_EQ(speakers.size(), 3u) << object.dump();
    // 95.04 - 20 = 75.04 ms appears as 75.0: figures are rounded to a tenth of a millisecond in
    // the JSON, while the plan keeps them in full.
    EXPECT_EQ(speakers[0]["add_ms"], 75.0) << speakers[0].dump();
    EXPECT_EQ(speakers[1]["offset_ms"], 75.0) << speakers[1].dump();
    EXPECT_EQ(speakers[1]["add_ms"], 0.0) << speakers[1].dump();
    EXPECT_TRUE(speakers[2]["add_ms"].is_null()) << speakers[2].dump();
    EXPECT_TRUE(speakers[2]["offset_ms"].is_null()) << speakers[2].dump();
    // The JSON gives the very text of speaker_reason, so that it and the table cannot tell the
    // user different things.
    EXPECT_EQ(speakers[2]["reason"], *speaker_reason(m3(sync), m3(sync).speakers[2]))
        << speakers[2].dump();
    EXPECT_TRUE(speakers[0]["reason"].is_null()) << speakers[0].dump();
    // Both keys carry the same number; a change to one has to be made to the other while both are
    // written.
    EXPECT_EQ(object["sync"]["earliest_to_latest_ms"], 75.0);
    EXPECT_EQ(object["sync"]["spread_ms"], 75.0) << "the old name, kept for one release";
    EXPECT_TRUE(speakers[0]["drift_ppm"].is_null()) << "no clock measured";
    EXPECT_TRUE(object["sync"]["ten_ms_apart_after_s"].is_null());
    EXPECT_TRUE(object["sync"]["ten_ms_apart_at_least_s"].is_null());

    // The clocks differ by 50.04 ppm, shown as 50.0. Times are rounded to the nearest second here,
    // not down as in the sentences: 0.010 / 50.04e-6 = 199.8 gives 200, and 0.010 / 60.04e-6 =
    // 166.6 gives 167.
    const SyncOutcome clocks{measured({heard("A", 20.0, 10.0), heard("B", 95.0, 60.04)}), ""};
    const json drifting = json::parse(complete_json(outcome, nullptr, &clocks))["sync"];
    EXPECT_EQ(drifting["speakers"][0]["drift_ppm"], 0.0) << drifting.dump();
    EXPECT_EQ(drifting["speakers"][1]["drift_ppm"], 50.0) << drifting.dump();
    EXPECT_EQ(drifting["ten_ms_apart_after_s"], 200.0) << drifting.dump();
    EXPECT_EQ(drifting["ten_ms_apart_at_least_s"], 167.0) << "50 ppm, or 60 at most";
    EXPECT_TRUE(drifting["speakers"][1]["drift_reason"].is_null()) << drifting.dump();

    // A drift not given says why.
    SpeakerMeasurement held_up = heard("C", 30.0);
    held_up.clock_unknown = SpeakerMeasurement::ClockUnknown::held_up;
    // Four speakers without a drift, each for another cause: A has a clock but nobody to compare
    // it with, B has none, C was held up, and D was not heard at all.
    const SyncOutcome gaps{
        measured({heard("A", 20.0, 5.0), heard("B", 25.0), held_up, unheard("D")}), ""};
    const json gap_speakers =
        json::parse(complete_json(outcome, nullptr, &gaps))["sync"]["speakers"];
    // The nullptr stands for a JSON null: D was not heard, which its own reason says, so its drift
    // needs no second explanation.
    const char* const drift_reasons[] = {"no other speaker's clock was measured to tell it against",
                                         "fewer than three of its drift sounds were heard whole",
                                         "its drift sounds were held up between them", nullptr};
    for (std::size_t i = 0; i < 4; ++i) {
        if (drift_reasons[i] == nullptr) {
            EXPECT_TRUE(gap_speakers[i]["drift_reason"].is_null()) << gap_speakers[i].dump();
        } else {
            EXPECT_EQ(gap_speakers[i]["drift_reason"], drift_reasons[i]) << gap_speakers[i].dump();
        }
    }

    // The timing below says heard, yet the JSON must say false: a speaker whose confidence is too
    // low does not count as heard for anyone who reads only that field.
    const SyncOutcome doubted{measured({unsure("Porch", 0.2)}), ""};
    const json porch =
        json::parse(complete_json(outcome, nullptr, &doubted))["sync"]["speakers"][0];
    EXPECT_EQ(porch["heard"], false) << porch.dump();
    EXPECT_EQ(porch["unsure"], true) << porch.dump();
    EXPECT_TRUE(porch["offset_ms"].is_null()) << porch.dump();
    EXPECT_EQ(porch["reason"], *speaker_reason(m3(doubted), m3(doubted).speakers[0]))
        << porch.dump();
    // The confidence is written with two decimals, 0.20 and not 0.2, as in the table.
    EXPECT_TRUE(porch["reason"].get<std::string>().starts_with("confidence 0.20, too low"))
        << porch.dump();

    // Every speaker without a figure has its reason, in the words of the table.
    const SyncOutcome all{measured({heard("A", 20.0), unheard("B"), unsure("C", 0.2),
                                    disturbed("D"), failed("E", "Could not play on \"E\".")}),
                          ""};
    const json rows = json::parse(complete_json(outcome, nullptr, &all))["sync"]["speakers"];
    const std::string table = sync_table(*all.measurement);
    // Starts at 1 because A was measured and its reason is null, which get<std::string>() would
    // throw on.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string reason = rows[i]["reason"].get<std::string>();
        EXPECT_NE(table.find(reason), std::string::npos) << reason << " is not in:\n" << table;
    }
    // And its status, the one the table shows in a word.
    const std::vector<std::string> statuses{"measured", "not_heard", "unsure", "disturbed",
                                            "failed"};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]["status"], statuses[i]) << rows[i].dump();
    }

    const SyncOutcome nobody{measured({unheard("Garden")}), ""};
    EXPECT_TRUE(
        json::parse(complete_json(outcome, nullptr, &nobody))["sync"]["earliest_to_latest_ms"]
            .is_null())
        << "nobody heard: no spread";
}

// A measurement that was stopped or whose microphone failed still gives one JSON object, saying
// why it has no sync figures, and its status says that the run did not do what it was asked,
// however the machine's report went.
TEST(SyncJson, NoMeasurementSaysWhy) {
    // No measurement, only the error text: the form an outcome takes when the run was stopped or
    // the microphone failed.
    const SyncOutcome stopped{std::nullopt, "The measurement was stopped; no test sound plays."};
    // Runs both ways the machine's report can end, completed and failed, through the same checks.
    // Even complete_json has to give "failed" here, since the sync measurement that was asked for
    // is missing.
    for (const json& object : {json::parse(complete_json(DiagnosticOutcome{}, nullptr, &stopped)),
                               json::parse(failed_json("x", nullptr, &stopped))}) {
        EXPECT_EQ(object["status"], "failed") << object.dump();
        EXPECT_TRUE(object["sync"].is_null()) << object.dump();
        EXPECT_EQ(object["sync_error"], stopped.error) << object.dump();
    }
}

// When it was measured, for a support desk that reads a saved file days later.
TEST(SyncJson, SaysWhenItWasMeasured) {
    // The time is put in by hand as text and must come out unchanged, so the test does not depend
    // on the clock of the machine it runs on.
    SyncMeasurement m = measured({heard("Desk", 20.0)});
    m.measured_at = "2026-12-18T07:45:12Z";
    const SyncOutcome sync{m, ""};
    const json object = json::parse(complete_json(DiagnosticOutcome{}, nullptr, &sync));
    EXPECT_EQ(object["sync"]["measured_at"], "2026-12-18T07:45:12Z");
    // With a measurement present the same call that gives "failed" in the test above gives
    // "complete".
    EXPECT_EQ(object["status"], "complete");
    // Only checked for being there, since its value changes from release to release.
    EXPECT_FALSE(object["version"].get<std::string>().empty());

    using namespace std::chrono;
    // The epoch itself, the last second of a leap day, and a morning whose hour needs a leading
    // zero.
    const struct {
        sys_seconds at;
        const char* text;
    } moments[] = {
        {sys_days{1970y / January / 1}, "1970-01-01T00:00:00Z"},
        {sys_days{2024y / February / 29} + 23h + 59min + 59s, "2024-02-29T23:59:59Z"},
        {sys_days{2026y / December / 18} + 7h + 45min + 12s, "2026-12-18T07:45:12Z"},
    };
    for (const auto& moment : moments) {
        EXPECT_EQ(utc_timestamp(moment.at), moment.text);
        // Rounding would turn 23:59:59.999 on 29 February into 1 March; cutting off the fraction
        // keeps the second that has really begun.
        EXPECT_EQ(utc_timestamp(moment.at + 999ms), moment.text) << "to the second, not rounded";
    }
}

// Three devices share a name but for its case, and one name contains a comma, which must not be
// taken for a separator between two names.
TEST(EndpointsNamed, ChoosesEachNamedDeviceOnce) {
    const std::vector<AudioEndpointName> outputs = {{"{1}", "Kitchen"},
                                                    {"{2}", "Left, Right"},
                                                    {"{3}", "Twin"},
                                                    {"{4}", "Twin"},
                                                    {"{5}", "TWIN"}};
    // An exact match wins over one in another case: "Twin" gives {3} and {4} and leaves "TWIN"
    // out, while "twin" matches none exactly and so gives all three. One unknown name makes the
    // whole choice fail, even if the others exist, so that no measurement runs without a speaker
    // the user asked for.
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::optional<std::vector<std::string>> ids;
    } cases[] = {
        {"none named: all", {}, {{"{1}", "{2}", "{3}", "{4}", "{5}"}}},
        {"in the order named", {"Left, Right", "Kitchen"}, {{"{2}", "{1}"}}},
        {"named twice, measured once", {"Kitchen", "Kitchen"}, {{"{1}"}}},
        {"one name, two devices", {"Twin"}, {{"{3}", "{4}"}}},
        {"no exact name: every one in another case", {"twin"}, {{"{3}", "{4}", "{5}"}}},
        {"an unknown name", {"Kitchen", "Attic"}, std::nullopt},
        {"any case", {"kITCHEN", "left, right"}, {{"{1}", "{2}"}}},
        {"a name is whole", {"Kitch"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = endpoints_named(outputs, c.names);
        ASSERT_EQ(chosen.has_value(), c.ids.has_value()) << c.what;
        if (chosen) {
            // Compares ids, since two devices with the same name could not be told apart by name.
            // The order counts as well: it follows the names given, not the list of devices.
            std::vector<std::string> ids;
            for (const AudioEndpointName& endpoint : *chosen) {
                ids.push_back(endpoint.id);
            }
            EXPECT_EQ(ids, *c.ids) << c.what;
        }
    }
}

// A Bluetooth headset's hands-free output, opened, switches the headset to a call's sound: it is
// measured only where named, and the user is told that it was left out.
TEST(EndpointsNamed, LeavesHandsFreeOutputsOutUnlessNamed) {
    // The third value marks a hands-free output; the others leave it out and are ordinary ones.
    // The mark decides, not the words in the name.
    const std::vector<AudioEndpointName> outputs = {
        {"{1}", "Kitchen"}, {"{2}", "Headset (Hands-Free)", true}, {"{3}", "Headset (Stereo)"}};
    // Every case finds its devices, so the expected ids need no optional. Naming the output brings
    // it back even in another case, and an ordinary speaker named beside it is kept.
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> ids;
    } cases[] = {
        {"none named", {}, {"{1}", "{3}"}},
        {"named", {"Headset (Hands-Free)"}, {"{2}"}},
        {"named among others", {"Kitchen", "headset (hands-free)"}, {"{1}", "{2}"}},
    };
    for (const auto& c : cases) {
        const auto chosen = endpoints_named(outputs, c.names);
        ASSERT_TRUE(chosen) << c.what;
        std::vector<std::string> ids;
        for (const AudioEndpointName& endpoint : *chosen) {
            ids.push_back(endpoint.id);
        }
        EXPECT_EQ(ids, c.ids) << c.what;
    }

    // Takes the full list of devices and picks the marked ones itself, so the message can be made
    // from the same list that the choice was made from.
    EXPECT_EQ(hands_free_left_out(outputs),
              "Left out \"Headset (Hands-Free)\": a Bluetooth headset's hands-free output, which "
              "would switch the headset to a call's sound while it plays. Name it with --speakers "
              "to measure it all the same.\n");
    // Several outputs change more than the list of names: the noun, the verb and "Name one" all
    // turn plural, and the last two names are joined by "and".
    EXPECT_EQ(hands_free_left_out({{"{1}", "A", true}, {"{2}", "B", true}, {"{3}", "C", true}}),
              "Left out \"A\", \"B\" and \"C\": Bluetooth headsets' hands-free outputs, which "
              "would switch each headset to a call's sound while they play. Name one with "
              "--speakers to measure it all the same.\n");
    EXPECT_EQ(hands_free_left_out({{"{1}", "Kitchen"}}), "") << "nothing left out";
}

// A Bluetooth device's microphone would switch the headset to its hands-free mode, whatever its
// name.
TEST(MicrophoneRefusal, RefusesABluetoothHeadsetsMicrophone) {
    // The second argument says that the device is a Bluetooth one. The same name is refused with
    // it and accepted without it below.
    const std::optional<std::string> refusal = microphone_refusal("Headset Mic", true);
    ASSERT_TRUE(refusal);
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // message begins and leaves its advice free to change.
    EXPECT_EQ(refusal->rfind("\"Headset Mic\" is a Bluetooth headset's microphone", 0), 0u)
        << *refusal;
    EXPECT_EQ(microphone_refusal("Headset Mic", false), std::nullopt);
}

// A capture of what the PC plays hears the default output electrically and no speaker through
// the air. Its drivers name it in the system's language, with or without accents, spaces or
// hyphens; only whole words count, and a device the user renamed cannot be told by its name.
TEST(MicrophoneRefusal, RefusesACaptureOfWhatThePcPlays) {
    // Names outside ASCII are written as escapes, so they do not depend on the encoding the
    // compiler reads this file in. Among the accepted ones, "Remix Stereo Mic" contains "mix" only
    // as part of a word, and "Stereo Microphone" has "stereo" without a word for a mix.
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"Stereo Mix (Realtek(R) Audio)", true},
        {"Stereomix (Realtek High Definition Audio)", true},
        {"Stereo-Mix (Realtek(R) Audio)", true},
        {"STEREO MIX", true},
        {"Mixage st\u00E9r\u00E9o (Realtek(R) Audio)", true},
        {"Mixage stereo", true},
        {"Mezcla est\u00E9reo (Realtek High Definition Audio)", true},
        {"Mix stereo (Realtek(R) Audio)", true},
        {"Mixagem est\u00E9reo (Realtek(R) Audio)", true},
        {"Miks stereo (Realtek(R) Audio)", true},
        {"\u0421\u0442\u0435\u0440\u0435\u043E \u043C\u0438\u043A\u0448\u0435\u0440 "
         "(Realtek High Definition Audio)",
         true}, // Стерео микшер
        {"\u30B9\u30C6\u30EC\u30AA \u30DF\u30AD\u30B5\u30FC (Realtek High Definition Audio)",
         true},                                                      // ステレオ ミキサー
        {"\u7ACB\u4F53\u58F0\u6DF7\u97F3 (Realtek(R) Audio)", true}, // 立体声混音
        {"\uC2A4\uD14C\uB808\uC624 \uBBF9\uC2A4 (Realtek(R) Audio)", true}, // 스테레오 믹스
        {"What U Hear (Sound Blaster)", true},
        {"Wave Out Mix", true},
        {"CABLE Loopback Output", true},
        {"Microphone Array (Realtek)", false},
        {"Room Microphone", false},
        {"Mikrofon (USB Audio)", false},
        {"Stereo Microphone (Zoom H2n)", false},
        {"Remix Stereo Mic", false},
        {"Desk Mic", false}, // a Stereo Mix the user renamed: nothing in its name tells
    };
    for (const auto& c : cases) {
        // Not a Bluetooth device in any case, so a refusal can come from the name alone.
        const std::optional<std::string> refusal = microphone_refusal(c.name, false);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.name;
        if (refusal) {
            // Shows that the device was refused for this reason and not with the text for
            // Bluetooth headsets.
            EXPECT_NE(refusal->find("records what the PC plays"), std::string::npos) << *refusal;
        }
    }
}

// Full scale, 1.0, is 0 dBFS, and a tenth of it is 20 * log10(0.1) = -20.
TEST(LevelDbfs, RmsOfTheSamples) {
    const std::vector<float> full(100, 1.0f);
    const std::vector<float> tenth(100, 0.1f);
    EXPECT_NEAR(*level_dbfs(full), 0.0, 1e-9);
    // Needs a wider tolerance than the line above, because 0.1f is only near to 0.1 while 1.0f is
    // exact.
    EXPECT_NEAR(*level_dbfs(tenth), -20.0, 1e-6);
    // No samples at all give no level, which is not the same as silence.
    EXPECT_EQ(level_dbfs({}), std::nullopt);
    // Samples of exact zero do have a level, but the logarithm of 0 is infinite. Code that
    // compares levels has to cope with that value, and the NobodyHeard test passes one in as a
    // room level.
    EXPECT_TRUE(std::isinf(*level_dbfs(std::vector<float>(10, 0.0f))));
}

} // namespace
} // namespace diagnostics
