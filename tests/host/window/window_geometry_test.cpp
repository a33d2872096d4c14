// Where the monitor's picture goes in the window: sizes worked out by hand for the modes and desktops.
#include "host/window/window_geometry.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ShownSize, EveryModeFillsTheSameFourToThreeScreen) {
  EXPECT_EQ(shown_size({720, 400}, 4.0 / 3), (Size{720, 540}));
  EXPECT_EQ(shown_size({640, 480}, 4.0 / 3), (Size{640, 480}));
  EXPECT_EQ(shown_size({640, 350}, 4.0 / 3), (Size{640, 480}));
  EXPECT_EQ(shown_size({640, 200}, 4.0 / 3), (Size{640, 480}));
  EXPECT_EQ(shown_size({320, 200}, 4.0 / 3), (Size{320, 240}));
  EXPECT_EQ(shown_size({720, 348}, 4.0 / 3), (Size{720, 540}));
}

struct FirstSizeCase {
  Size shown;
  Size space;
  Size window;
};

class FirstWindowSize : public testing::TestWithParam<FirstSizeCase> {};

TEST_P(FirstWindowSize, IsTheLargestWholeScaleThatFits) {
  EXPECT_EQ(first_window_size(GetParam().shown, GetParam().space), GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, FirstWindowSize,
    testing::Values(FirstSizeCase{{720, 540}, {1280, 1000}, {720, 540}},    // twice would be 1080 high
                    FirstSizeCase{{720, 540}, {1920, 1080}, {1440, 1080}},  // exactly twice
                    FirstSizeCase{{720, 540}, {1920, 1079}, {720, 540}},    // one row short of twice
                    FirstSizeCase{{720, 540}, {3840, 2100}, {2160, 1620}},  // 3 x: 4 x would be 2160 high
                    FirstSizeCase{{320, 240}, {1280, 1000}, {1280, 960}},   // 4 x
                    FirstSizeCase{{640, 480}, {1366, 728}, {640, 480}},
                    // Smaller than the picture: scaled down, 4:3 kept.
                    FirstSizeCase{{720, 540}, {640, 400}, {533, 400}},
                    FirstSizeCase{{720, 540}, {600, 900}, {600, 450}}));

struct PlaceCase {
  Size shown;
  Size output;
  Rect place;
};

class PicturePlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(PicturePlace, KeepsTheAspectWithBarsAround) {
  EXPECT_EQ(picture_place(GetParam().shown, GetParam().output), GetParam().place);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PicturePlace,
    testing::Values(PlaceCase{{720, 540}, {720, 540}, {0, 0, 720, 540}},
                    PlaceCase{{720, 540}, {1920, 1080}, {240, 0, 1440, 1080}},  // bars left and right
                    PlaceCase{{720, 540}, {800, 1000}, {0, 200, 800, 600}},     // bars above and below
                    PlaceCase{{640, 480}, {1001, 750}, {0, 0, 1000, 750}},      // the odd column left over
                    PlaceCase{{720, 540}, {0, 0}, {0, 0, 0, 0}}));

TEST(NearestSources, SampleEachPixelAtItsCentre) {
  // 400 rows into 540: the row whose centre is y + 0.5 shows picture row floor((y + 0.5) * 400 / 540).
  const std::vector<int> rows = nearest_sources(540, 400);
  ASSERT_EQ(rows.size(), 540u);
  for (int y = 0; y < 540; ++y)
    EXPECT_EQ(rows[static_cast<std::size_t>(y)], static_cast<int>((y + 0.5) * 400 / 540)) << y;
  // Whole scales repeat each pixel exactly: 3 x.
  const std::vector<int> tripled = nearest_sources(6, 2);
  EXPECT_EQ(tripled, (std::vector<int>{0, 0, 0, 1, 1, 1}));
  // Down: 4 into 2 takes every other pixel's right-hand one.
  EXPECT_EQ(nearest_sources(2, 4), (std::vector<int>{1, 3}));
}

}  // namespace
}  // namespace host
