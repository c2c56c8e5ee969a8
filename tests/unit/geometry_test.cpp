/*
 * Checks the arithmetic that places windows on monitors: adding the frame to the client size,
 * centring the result, and putting it against an edge or corner. Coordinates are those of the
 * whole desktop, so monitors may start at negative positions and each result includes its
 * monitor's origin.
 */
#include "platform/core/geometry.hpp"

#include <gtest/gtest.h>

namespace {

using platform::Position;
using platform::core::centred_origin;
using platform::core::FrameExtents;
using platform::core::outer_size;
using platform::core::placed_origin;
using platform::core::Point;
using platform::core::Rect;
using platform::core::Size;

// Both sizes are halved before subtracting. In the first case y is 1024/2 - 455/2 = 512 - 227 =
// 285, whereas halving the difference, 569, would give 284. A window larger than the monitor gets
// a negative offset and is not pushed back inside.
TEST(Centring, PlacesTheOuterFrameSoThatItsCentreIsTheMonitorsCentre) {
    struct Case {
        const char* what;
        Rect monitor;
        Size outer;
        Point expected;
    };
    const Case cases[] = {
        // 600 x 430 client in a 1 px border and a 23 px title bar: a 602 x 455 frame.
        {"frame on a 1280x1024 screen", {0, 0, 1280, 1024}, {602, 455}, {339, 285}},
        {"odd sizes round each half down", {0, 0, 1921, 1081}, {603, 457}, {960 - 301, 540 - 228}},
        {"second monitor to the right", {1920, 0, 2560, 1440}, {600, 430}, {1920 + 980, 505}},
        {"monitor above and left of the origin",
         {-1280, -1024, 1280, 1024},
         {600, 430},
         {-1280 + 340, -1024 + 297}},
        {"window larger than the monitor", {0, 0, 800, 600}, {1000, 700}, {-100, -50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(centred_origin(c.monitor, c.outer), c.expected);
    }
}

TEST(Centring, TheOuterSizeAddsTheFrameOnEverySide) {
    // The extents run left, right, top, bottom: 600 + 1 + 1 = 602 wide and 430 + 24 + 1 = 455
    // high.
    EXPECT_EQ(outer_size({600, 430}, FrameExtents{1, 1, 24, 1}), (Size{602, 455}));
    EXPECT_EQ(outer_size({600, 430}, FrameExtents{}), (Size{600, 430}));
}

TEST(Placing, PutsTheOuterFrameAgainstTheMonitorsEdgesOrCentredOnThem) {
    // A 600 x 400 frame on a 1920 x 1080 monitor to the right of another; centred, its corner is
    // at (1920 + 660, 340).
    const Rect monitor{1920, 0, 1920, 1080};
    const Size outer{600, 400};
    struct Case {
        Position position;
        Point expected;
    };
    // The right edge gives x = 1920 + 1920 - 600 = 3240 and the bottom edge y = 1080 - 400 = 680.
    const Case cases[] = {
        {Position::center, {2580, 340}},        {Position::top_left, {1920, 0}},
        {Position::top_right, {3240, 0}},       {Position::bottom_left, {1920, 680}},
        {Position::bottom_right, {3240, 680}},  {Position::top_center, {2580, 0}},
        {Position::bottom_center, {2580, 680}}, {Position::left_center, {1920, 340}},
        {Position::right_center, {3240, 340}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        EXPECT_EQ(placed_origin(c.position, monitor, outer), c.expected);
    }
}

TEST(Placing, CentresAsTheStartUpCentringDoesAndRoundsTheSameWay) {
    const Rect monitor{-1280, -1024, 1281, 1025};
    const Size outer{603, 457};
    EXPECT_EQ(placed_origin(Position::center, monitor, outer), centred_origin(monitor, outer));
    // Only x is compared, since y lies on the monitor's top edge here instead of in the middle.
    EXPECT_EQ(placed_origin(Position::top_center, monitor, outer).x,
              centred_origin(monitor, outer).x);
    EXPECT_EQ(placed_origin(Position::right_center, monitor, outer),
              (Point{-1280 + 1281 - 603, centred_origin(monitor, outer).y}));
}

}  // namespace
