#include "microphone_choice.h"
#include "sync_layout.h"
#include "sync_window_texts.h"
#include "timeline_model.h"

#include "measurement/sync_reasons.h"
#include "measurement/sync_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using layout::Rect;

std::string text(const Rect& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}
using layout::SyncLayout;
using layout::SyncTextMetrics;

bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.width() > 0 && inner.height() > 0;
}

bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Font heights and label widths as Arial and Consolas measure them at the DPI, roughly.
SyncTextMetrics text_at(unsigned dpi) {
    const auto px = [dpi](int pixels) {
        return layout::scale(pixels, dpi);
    };
    return {.header_line = px(37),
            .status_line = px(36),
            .caption_line = px(16),
            .control_line = px(17),
            .tip_line = px(15),
            .verdict_line = px(17),
            .table_line = px(15),
            .button_text = px(160),
            .small_button_text = px(100),
            .setup_button_text = px(130)};
}

// A 1920 x 1080 screen less a 48-pixel taskbar and the window's caption and borders, at each
// scaling that laptops ship with.
struct Screen {
    unsigned dpi;
    int max_client_height;
};
const Screen screens[] = {{96, 1080 - 40 - 31},
                          {120, 1080 - 48 - 38},
                          {144, 1080 - 48 - 45},
                          {168, 1080 - 48 - 52},
                          {192, 1080 - 48 - 62}};
const std::size_t speaker_counts[] = {0, 1, 4, 7, 12, 16};

TEST(SyncLayout, EveryWidgetInsideTheWindowAndNoneOverlapsOnItsPage) {
    for (const Screen& screen : screens) {
        for (const std::size_t speakers : speaker_counts) {
            for (const int verdict_lines : {0, 1, 5}) {
                SCOPED_TRACE(testing::Message()
                             << speakers << " speakers and a verdict of " << verdict_lines
                             << " lines at " << screen.dpi << " DPI");
                const SyncLayout l = layout::lay_out_sync(screen.dpi, text_at(screen.dpi), speakers,
                                                          screen.max_client_height, verdict_lines);
                const Rect window{0, 0, l.client.width, l.client.height};
                std::vector<Rect> setup = {
                    l.header,          l.status,          l.progress,         l.microphone_caption,
                    l.microphone_list, l.microphone_note, l.speakers_caption, l.plan,
                    l.measure_button,  l.identify_button, l.leave_out_button};
                setup.insert(setup.end(), l.speakers.begin(), l.speakers.end());
                std::vector<Rect> result = {l.header,      l.status,       l.progress,
                                            l.timeline,    l.table,        l.copy_button,
                                            l.save_button, l.setup_button, l.measure_button};
                // A verdict may give way entirely where the screen is short; then it has no
                // place.
                if (l.verdict.height() > 0) {
                    result.push_back(l.verdict);
                }
                EXPECT_LE(l.verdict.height(), verdict_lines * text_at(screen.dpi).verdict_line);
                for (const std::vector<Rect>* page : {&setup, &result}) {
                    for (std::size_t i = 0; i < page->size(); ++i) {
                        EXPECT_TRUE(inside((*page)[i], window))
                            << text((*page)[i]) << " in " << text(window);
                        for (std::size_t j = i + 1; j < page->size(); ++j) {
                            EXPECT_FALSE(overlap((*page)[i], (*page)[j]))
                                << text((*page)[i]) << " and " << text((*page)[j]);
                        }
                    }
                }
                // The small buttons keep their gap from the main one on both pages.
                for (const Rect& button : {l.setup_button, l.leave_out_button}) {
                    EXPECT_LE(button.right + layout::scale(12, screen.dpi), l.measure_button.left)
                        << text(button) << " and " << text(l.measure_button);
                }
                EXPECT_EQ(l.speakers.size(), speakers);
            }
        }
    }
}

// A laptop's 1080p screen at 200 % holds the window with twelve speakers: the timeline's rows
// and the table give up height, and the table keeps three lines. A verdict of five lines and the
// timeline's legend stay whole with four speakers; with twelve they give up lines once the rows
// and the table have given all they can.
TEST(SyncLayout, FitsTheWorkAreaAtEveryScaling) {
    for (const Screen& screen : screens) {
        for (const std::size_t speakers : {std::size_t{4}, std::size_t{12}}) {
            SCOPED_TRACE(testing::Message() << speakers << " speakers at " << screen.dpi << " DPI");
            const SyncTextMetrics text = text_at(screen.dpi);
            const SyncLayout l =
                layout::lay_out_sync(screen.dpi, text, speakers, screen.max_client_height, 5);
            EXPECT_LE(l.client.height, screen.max_client_height);
            EXPECT_GE(l.timeline_row, text.tip_line);
            EXPECT_GE(l.table.height(), 3 * text.table_line);
            if (speakers == 4) {
                EXPECT_EQ(l.verdict.height(), 5 * text.verdict_line);
            } else if (l.verdict.height() < 5 * text.verdict_line) {
                EXPECT_EQ(l.timeline_row, text.tip_line + layout::scale(2, screen.dpi))
                    << "the rows gave all they could first";
            }
            EXPECT_EQ(l.timeline.height(), l.timeline_axis +
                                               l.timeline_row * static_cast<int>(speakers) +
                                               l.timeline_legend);
            if (speakers == 4) {
                EXPECT_GE(l.timeline_legend, 2 * text.tip_line);
            }
        }
    }
}

// Where there is room, the window is the same at every DPI, scaled.
TEST(SyncLayout, ScalesWithTheDpiWhereThereIsRoom) {
    const SyncLayout at_96 = layout::lay_out_sync(96, text_at(96), 4);
    const SyncLayout at_192 = layout::lay_out_sync(192, text_at(192), 4);
    EXPECT_EQ(at_192.client.width, 2 * at_96.client.width);
    EXPECT_NEAR(at_192.client.height, 2 * at_96.client.height, 4);
    EXPECT_NEAR(at_192.measure_button.width(), 2 * at_96.measure_button.width(), 2);
}

TEST(TimelineAxis, RoundsTheLatestUpToOneTwoOrFiveAndStaysWithinTheHearingRange) {
    const struct {
        double latest_ms;
        double axis_ms;
    } cases[] = {{0, 20},      {-5, 20},     {3, 20},      {20, 20},    {21, 50},
                 {95, 100},    {100, 100},   {101, 200},   {740, 1000}, {1420, 2000},
                 {2001, 3000}, {2900, 3000}, {4000, 3000}, {1e9, 3000}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(timeline_axis_ms(c.latest_ms), c.axis_ms) << "latest " << c.latest_ms;
    }
}

diagnostics::SpeakerMeasurement measured(const char* name, double offset_ms, double spread_ms,
                                         std::optional<double> drift_ppm) {
    diagnostics::SpeakerMeasurement speaker;
    speaker.speaker.name = name;
    speaker.timing.heard = true;
    speaker.timing.confidence = 0.9;
    speaker.timing.spread_ms = spread_ms;
    speaker.offset_ms = offset_ms;
    speaker.drift_ppm = drift_ppm;
    return speaker;
}

// A clock that runs fast plays earlier and earlier: in 10 minutes 150 ppm fast is 90 ms earlier,
// 300 ppm slow 180 ms later; the axis takes in where the drift leads, and a speaker with no
// figure has its reason instead of a marker.
TEST(TimelineModel, MarkersWhereHeardAndWhereTheClockLeads) {
    diagnostics::SyncMeasurement measurement;
    measurement.speakers = {measured("Desk", 0, 2, 0), measured("Kitchen", 75, 3, -300),
                            measured("Bluetooth", 1400, 4, 150), measured("Soundbar", 40, 2, {})};
    diagnostics::SpeakerMeasurement garden;
    garden.speaker.name = "Garden";
    measurement.speakers.push_back(garden);

    const TimelineModel model = timeline_model(measurement);
    ASSERT_EQ(model.rows.size(), 5u);
    EXPECT_DOUBLE_EQ(*model.rows[1].later_ms, 75 + 180);
    EXPECT_DOUBLE_EQ(*model.rows[2].later_ms, 1400 - 90);
    EXPECT_FALSE(model.rows[3].later_ms.has_value()); // drift unknown: no hollow marker
    EXPECT_FALSE(model.rows[4].offset_ms.has_value());
    EXPECT_EQ(model.rows[4].status, diagnostics::SpeakerStatus::not_heard);
    EXPECT_NE(model.rows[4].reason.find("not heard"), std::string::npos) << model.rows[4].reason;
    EXPECT_DOUBLE_EQ(model.axis_ms, 2000);
    EXPECT_DOUBLE_EQ(model.band_ms, 10);
    EXPECT_EQ(describe_row(model.rows[1]),
              "Kitchen: heard 75.0 ms after the earliest, rounds within 3.0 ms; in 10 minutes "
              "255.0 ms");

    // A slow clock can lead past the latest speaker: the axis follows it.
    measurement.speakers = {measured("Desk", 0, 2, 0), measured("DAC", 30, 2, -1000)};
    EXPECT_DOUBLE_EQ(timeline_model(measurement).axis_ms, 1000); // 30 + 600 ms
}

TEST(SyncWindowTexts, PlanLineSaysWhatPressingTheButtonDoes) {
    // The time from the schedule, 7.7 s, and what opening and analysing take beside it.
    EXPECT_EQ(plan_line(4, true),
              "Plays short test sounds on 4 speakers for about 9 s. Put the microphone where you "
              "listen, and turn each speaker to the volume you listen at.");
    EXPECT_EQ(plan_line(1, true),
              "Plays short test sounds on 1 speaker for about 9 s. Put the microphone where you "
              "listen, and turn each speaker to the volume you listen at.");
    EXPECT_NE(plan_line(12, true).find(" for about 11 s."), std::string::npos)
        << plan_line(12, true);
    EXPECT_EQ(plan_line(0, true), "Check at least one speaker to measure.");
    EXPECT_EQ(plan_line(3, false), "Choose a microphone that hears the speakers through the air.");
}

TEST(SyncWindowTexts, IdentifyNamesTheSpeakerThatPlays) {
    EXPECT_EQ(identify_status("Kitchen", 1, 3), "The chime plays on \"Kitchen\" (2 of 3).");
}

TEST(SyncWindowTexts, PlayingAgainNamesTheSpeakers) {
    EXPECT_EQ(playing_again_status({"Garden"}, 6),
              "Playing test sounds again on \"Garden\". Keep the room quiet. About 6 s left.");
    EXPECT_EQ(playing_again_status({"Garden", "Attic"}, 0),
              "Playing test sounds again on \"Garden\" and \"Attic\". Keep the room quiet. About 1 "
              "s left.");
    EXPECT_EQ(playing_again_status({}, 3),
              "Playing test sounds again for the speakers that need them. Keep the room quiet. "
              "About 3 s left.");
}

TEST(SyncWindowTexts, ResultStatusCountsTheSpeakersWithFigures) {
    diagnostics::SyncMeasurement measurement;
    measurement.speakers = {measured("Desk", 0, 2, 0), measured("Kitchen", 75, 3, -300)};
    EXPECT_EQ(result_status(measurement), "Measured: all 2 speakers were heard.");
    diagnostics::SpeakerMeasurement garden;
    garden.speaker.name = "Garden";
    measurement.speakers.push_back(garden);
    EXPECT_EQ(result_status(measurement),
              "Measured 2 of 3 speakers; the rows without a figure say why.");
    measurement.speakers = {garden};
    EXPECT_EQ(result_status(measurement), diagnostics::nothing_heard_hint);
}

// The verdict above the timeline is the console's, and is not said twice where the status line
// already gives the one reason.
TEST(SyncWindowTexts, VerdictIsTheConsolesUnlessTheStatusSaysIt) {
    diagnostics::SpeakerMeasurement garden;
    garden.speaker.name = "Garden";
    diagnostics::SyncMeasurement measurement;
    measurement.speakers = {measured("Desk", 0, 2, 0), measured("Kitchen", 75, 3, 0), garden};
    measurement.speakers[0].timing.delay_ms = 20;
    measurement.speakers[1].timing.delay_ms = 95;
    diagnostics::plan_sync(measurement); // the delays to add, as a run works them out
    const std::string verdict = window_verdict(measurement);
    EXPECT_EQ(verdict + "\n", diagnostics::sync_verdict(measurement));
    EXPECT_NE(verdict.find("Delay \"Desk\" by 75 ms"), std::string::npos) << "got: " << verdict;
    EXPECT_NE(verdict.find("Not heard: \"Garden\""), std::string::npos) << verdict;

    measurement.speakers = {garden};
    EXPECT_EQ(window_verdict(measurement), "") << "said by the status line already";
}

// The microphone shown chosen: the user's own choice while it stays, then the last
// measurement's, the system's default and the first listed, each only where it can measure.
TEST(MicrophoneChoice, TheUsersChoiceThenTheLastMeasurementsThenTheDefault) {
    const std::vector<diagnostics::AudioEndpointName> captures = {
        {"mix", "Stereo Mix", false, "records what the PC plays"},
        {"array", "Microphone Array"},
        {"usb", "USB Microphone"},
    };
    const struct {
        const char* what;
        const char* before;
        const char* remembered;
        const char* system_default;
        std::optional<std::size_t> chosen;
    } cases[] = {
        {"the system's default", "", "", "array", 1},
        {"the last measurement's over the default", "", "usb", "array", 2},
        {"the user's choice over both", "array", "usb", "usb", 1},
        {"the user's own choice stays, though it cannot measure", "mix", "usb", "array", 0},
        {"a refused one is never chosen by itself", "", "mix", "mix", 1},
        {"the user's choice gone: the last measurement's", "gone", "usb", "array", 2},
        {"the last measurement's gone: the default", "", "gone", "usb", 2},
        {"no default: the first that can measure", "", "", "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_microphone(captures, c.before, c.remembered, c.system_default), c.chosen)
            << c.what;
    }
    EXPECT_EQ(choose_microphone({captures[0]}, "", "", "mix"), std::nullopt) << "none can measure";
    EXPECT_EQ(choose_microphone({}, "", "", ""), std::nullopt) << "none listed";
}

} // namespace
