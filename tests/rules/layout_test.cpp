#include "layout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace layout {

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

bool inside(const Rect& inner, const Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.width() > 0 && inner.height() > 0;
}

Rect area(Size size) {
    return {0, 0, size.width, size.height};
}

struct ScaleCase {
    unsigned dpi;
    Size client;
    TextMetrics text; // font heights as Arial and Consolas measure at that DPI, roughly
};

// The client area scales exactly, rounded as MulDiv rounds (687.5 -> 688).
const ScaleCase scale_cases[] = {
    {96, {600, 550}, {37, 19, 15, 190}},    {120, {750, 688}, {46, 24, 19, 238}},
    {144, {900, 825}, {55, 28, 22, 285}},   {168, {1050, 963}, {65, 33, 26, 333}},
    {192, {1200, 1100}, {74, 37, 30, 380}},
};

TEST(Layout, ClientAreaScalesWithTheDpi) {
    for (const ScaleCase& c : scale_cases) {
        EXPECT_EQ(client_size(c.dpi), c.client) << "at " << c.dpi << " DPI";
    }
}

TEST(Layout, EveryWidgetLiesInsideItsContainer) {
    for (const ScaleCase& c : scale_cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.dpi << " DPI");
        const WindowLayout l = lay_out(c.dpi, c.text);
        const Rect window = area(l.client);
        const Rect frame = area({l.main_frame.width(), l.main_frame.height()});
        EXPECT_TRUE(inside(l.label, window)) << l.label;
        EXPECT_TRUE(inside(l.main_frame, window)) << l.main_frame;
        EXPECT_TRUE(inside(l.run_btn, window)) << l.run_btn;
        EXPECT_TRUE(inside(l.status_text, frame)) << l.status_text;
        EXPECT_TRUE(inside(l.results_well, frame)) << l.results_well;
        EXPECT_TRUE(inside(l.results, l.results_well)) << l.results;
        EXPECT_TRUE(inside(l.rec_box, frame)) << l.rec_box << " in frame " << frame;

        // Stacked top to bottom without overlap, each line as tall as its text.
        EXPECT_LE(l.label.bottom, l.main_frame.top);
        EXPECT_LE(l.main_frame.bottom, l.run_btn.top);
        EXPECT_LE(l.status_text.bottom, l.results_well.top);
        EXPECT_LE(l.results_well.bottom, l.rec_box.top);
        EXPECT_EQ(l.label.height(), c.text.header_line);
        EXPECT_EQ(l.status_text.height(), c.text.status_line);
        EXPECT_EQ(l.rec_box.height(), c.text.tip_line);
        EXPECT_GE(l.run_btn.width(), c.text.button_text);
    }
}

TEST(Layout, SizesAt96DpiAreThePlainPixels) {
    const WindowLayout l = lay_out(96, {37, 19, 15, 190});
    EXPECT_EQ(l.label, (Rect{0, 20, 600, 57}));
    EXPECT_EQ(l.run_btn, (Rect{181, 480, 419, 530})); // 190 + 2 x 24 wide, 20 above the edge
    EXPECT_EQ(l.main_frame, (Rect{30, 87, 570, 450}));
    EXPECT_EQ(l.status_text, (Rect{15, 15, 525, 34}));
    EXPECT_EQ(l.results_well, (Rect{20, 59, 520, 279})); // 220 high, 20 from each side
    EXPECT_EQ(l.results, (Rect{28, 67, 512, 271}));
    EXPECT_EQ(l.rec_box, (Rect{15, 299, 525, 314}));
    EXPECT_EQ(l.frame_radius, 15);
}

TEST(Layout, NarrowButtonLabelsKeepTheMinimumWidth) {
    const WindowLayout l = lay_out(144, {55, 28, 22, 10});
    EXPECT_EQ(l.run_btn.width(), 210); // 140 at 150 %
    EXPECT_EQ(l.run_btn.left, (900 - 210) / 2);
}

// Common laptop and desktop screens at the scalings Windows offers them, with the taskbar
// (48 pixels at 100 %, as Windows 11 draws it) and a caption of 31 pixels at 100 % taken off.
TEST(Layout, TheWholeWindowFitsEveryCommonScreen) {
    struct Screen {
        int width;
        int height;
        int percent;
        bool shortened;        // the full 600 x 550 and its frame do not fit the work area
        bool report_shortened; // the frame's spare space was not enough
    };
    const Screen screens[] = {
        {1920, 1080, 100, false, false}, {1920, 1080, 125, false, false},
        {1920, 1080, 150, false, false}, {1920, 1080, 175, true, false},
        {1920, 1080, 200, true, true},   {1366, 768, 100, false, false},
        {1366, 768, 125, true, false},   {3840, 2160, 150, false, false},
        {3840, 2160, 200, false, false}, {3840, 2160, 250, false, false},
        {3840, 2160, 300, false, false}, {1280, 800, 150, true, true},
    };
    for (const Screen& s : screens) {
        const auto dpi = static_cast<unsigned>(96 * s.percent / 100);
        SCOPED_TRACE(testing::Message()
                     << s.width << "x" << s.height << " at " << s.percent << " %");
        const Rect work_area{0, 0, s.width, s.height - scale(48, dpi)};
        const Size frame{scale(16, dpi), scale(31, dpi)};
        const TextMetrics text{scale(37, dpi), scale(19, dpi), scale(15, dpi), scale(190, dpi)};
        const WindowLayout full = lay_out(dpi, text);
        const WindowLayout l = lay_out(dpi, text, work_area.height() - frame.height);
        EXPECT_EQ(l.client.width, client_size(dpi).width);
        EXPECT_EQ(l.client.height < client_size(dpi).height, s.shortened) << l.client.height;
        EXPECT_EQ(l.results.height() < full.results.height(), s.report_shortened) << l.results;
        if (!s.shortened) {
            EXPECT_EQ(l, full) << "a window that fits is laid out as always";
        }

        // The window, placed where the system would cascade it, lies whole in the work area.
        const int cascade = scale(26, dpi);
        const Rect window = place_inside({cascade, cascade, cascade + l.client.width + frame.width,
                                          cascade + l.client.height + frame.height},
                                         work_area);
        EXPECT_TRUE(inside(window, work_area)) << window << " in " << work_area;

        // Header to button in the client area, the tip in the frame, the report several lines.
        EXPECT_TRUE(inside(l.run_btn, area(l.client))) << l.run_btn;
        EXPECT_LE(l.main_frame.bottom, l.run_btn.top);
        EXPECT_TRUE(inside(l.rec_box, area({l.main_frame.width(), l.main_frame.height()})))
            << l.rec_box << " in a frame of " << l.main_frame;
        const int report_line = scale(19, dpi); // Consolas 12 pt
        EXPECT_GE(l.results.height(), 4 * report_line) << l.results;
    }
}

// A window too tall for the screen gives up the frame's spare space below the tip first, then the
// results box's height down to its floor and no further: on a screen too small even for that,
// the window keeps the floor and its caption stays on the screen.
TEST(Layout, TheResultsBoxStopsShrinkingAtItsFloor) {
    struct Case {
        int available; // the work area's height less the frame's, at 96 DPI
        int client_height;
        int results_well_height;
    };
    // In full the frame is 363 px high and its tip ends at 314: 39 px to spare below its margin.
    const Case cases[] = {
        {900, 550, 220}, {550, 550, 220}, {530, 530, 220}, {511, 511, 220}, {510, 510, 219},
        {392, 392, 101}, {391, 391, 100}, {390, 391, 100}, {0, 391, 100},
    };
    const TextMetrics text{37, 19, 15, 190};
    for (const Case& c : cases) {
        const WindowLayout l = lay_out(96, text, c.available);
        EXPECT_EQ(l.client.height, c.client_height) << "with " << c.available << " px";
        EXPECT_EQ(l.results_well.height(), c.results_well_height)
            << "with " << c.available << " px";
        EXPECT_GE(l.main_frame.height(), l.rec_box.bottom + 10) << "with " << c.available << " px";
    }
    const Rect too_tall = place_inside({100, 300, 700, 800}, {0, 0, 1366, 400});
    EXPECT_EQ(too_tall, (Rect{100, 0, 700, 500}));
    const Rect off_the_left = place_inside({-50, -20, 550, 480}, {0, 0, 1366, 728});
    EXPECT_EQ(off_the_left, (Rect{0, 0, 600, 500}));
    const Rect second_monitor = place_inside({1900, 100, 2500, 700}, {1920, 0, 3840, 1032});
    EXPECT_EQ(second_monitor, (Rect{1920, 100, 2520, 700}));
}

TEST(Layout, ScaleRoundsAsMulDiv) {
    EXPECT_EQ(scale(550, 120), 688); // 687.5
    EXPECT_EQ(scale(15, 120), 19);   // 18.75
    EXPECT_EQ(scale(5, 120), 6);     // 6.25
    EXPECT_EQ(scale(-5, 144), -8);   // -7.5, away from zero
    EXPECT_EQ(scale(0, 192), 0);
}

} // namespace
} // namespace layout
