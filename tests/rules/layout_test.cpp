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

TEST(Layout, ScaleRoundsAsMulDiv) {
    EXPECT_EQ(scale(550, 120), 688); // 687.5
    EXPECT_EQ(scale(15, 120), 19);   // 18.75
    EXPECT_EQ(scale(5, 120), 6);     // 6.25
    EXPECT_EQ(scale(-5, 144), -8);   // -7.5, away from zero
    EXPECT_EQ(scale(0, 192), 0);
}

} // namespace
} // namespace layout
