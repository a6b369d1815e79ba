#include "app/curve_points.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace binx::app {
namespace {

using ::testing::ElementsAre;

const ChannelAbscissa kUnit{XQuantity::Seconds, 0.0, 1.0};

std::vector<double> Xs(const std::vector<CurvePoint>& points) {
  std::vector<double> xs;
  for (const CurvePoint& p : points) xs.push_back(p.X);
  return xs;
}

TEST(ChannelsIn, HoldsTheChannelsInViewAndOneOnEachSide) {
  const struct {
    ChannelAbscissa abscissa;
    double low, high;
    std::size_t first, end;
  } cases[] = {
      {kUnit, 2.5, 5.2, 1, 7},
      {kUnit, -10.0, 100.0, 0, 10},
      {kUnit, 9.5, 20.0, 8, 10},
      {kUnit, 20.0, 30.0, 10, 10},
      // A falling range: channel 0 is at the right.
      {{XQuantity::Celsius, 500.0, -10.0}, 455.0, 475.0, 1, 6},
      {{XQuantity::Seconds, 0.0, 0.0}, 1.0, 2.0, 0, 10},
      {kUnit, std::numeric_limits<double>::quiet_NaN(), 2.0, 0, 10},
  };
  for (const auto& c : cases) {
    const ChannelSpan span = ChannelsIn(c.abscissa, c.low, c.high, 10);
    EXPECT_EQ(span.First, c.first) << c.low << " .. " << c.high;
    EXPECT_EQ(span.End, c.end) << c.low << " .. " << c.high;
  }
}

TEST(CountPoints, KeepsEveryPointWhereThereIsRoom) {
  const std::vector<std::int32_t> counts = {5, 0, 7, -1, 9};
  EXPECT_THAT(CountPoints(counts, kUnit, {0, 5}, false, 100),
              ElementsAre(CurvePoint{0.5, 5}, CurvePoint{1.5, 0}, CurvePoint{2.5, 7}, CurvePoint{3.5, -1},
                          CurvePoint{4.5, 9}));
  // A logarithmic axis has no place for 0 or less.
  EXPECT_THAT(Xs(CountPoints(counts, kUnit, {0, 5}, true, 100)), ElementsAre(0.5, 2.5, 4.5));
  EXPECT_THAT(Xs(CountPoints(counts, kUnit, {1, 3}, false, 100)), ElementsAre(1.5, 2.5));
}

TEST(CountPoints, KeepsEachColumnsFirstLowestHighestAndLastInChannelOrder) {
  // Two columns of six channels: the spike and the dip of each survive.
  const std::vector<std::int32_t> counts = {4, 9, 1, 5, 5, 3, /**/ 2, 2, 0, 8, 2, 6};
  EXPECT_THAT(Xs(CountPoints(counts, kUnit, {0, 12}, false, 2)), ElementsAre(0.5, 1.5, 2.5, 5.5, 6.5, 8.5, 9.5, 11.5));
  // Zoomed to the second half, the same columns hold only its channels, every one of them.
  EXPECT_THAT(Xs(CountPoints(counts, kUnit, {6, 12}, false, 2)), ElementsAre(6.5, 7.5, 8.5, 9.5, 10.5, 11.5));
}

TEST(RatioPoints, LeavesOutChannelsWithoutAValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THAT(Xs(RatioPoints({1.0, nan, 1.01}, kUnit, {0, 3}, 100)), ElementsAre(0.5, 2.5));
}

}  // namespace
}  // namespace binx::app
