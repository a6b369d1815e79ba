#include "win32/readable_grey.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>

namespace {

using binx::win32::ContrastRatio;
using binx::win32::ReadableGrey;
using ::testing::DoubleNear;
using ::testing::Ge;

struct ContrastCase {
  const char* Name;
  COLORREF First;
  COLORREF Second;
  double Ratio;
};

void PrintTo(const ContrastCase& row, std::ostream* out) { *out << row.Name; }


class Contrast : public ::testing::TestWithParam<ContrastCase> {};

TEST_P(Contrast, IsThatOfTheirLuminances) {
  EXPECT_THAT(ContrastRatio(GetParam().First, GetParam().Second), DoubleNear(GetParam().Ratio, 0.01));
  EXPECT_THAT(ContrastRatio(GetParam().Second, GetParam().First), DoubleNear(GetParam().Ratio, 0.01));
}

INSTANTIATE_TEST_SUITE_P(
    Colours, Contrast,
    ::testing::Values(ContrastCase{"BlackOnWhite", RGB(0, 0, 0), RGB(255, 255, 255), 21.0},
                      ContrastCase{"SameColour", RGB(120, 30, 200), RGB(120, 30, 200), 1.0},
                      // The system's grey text on the button face of Windows 10.
                      ContrastCase{"GreyTextOnFace", RGB(109, 109, 109), RGB(240, 240, 240), 4.54},
                      ContrastCase{"MidGreyOnFace", RGB(128, 128, 128), RGB(240, 240, 240), 3.47}),
    [](const auto& info) { return std::string(info.param.Name); });

struct GreyCase {
  const char* Name;
  COLORREF Face;
  COLORREF Grey;
  COLORREF Text;
  bool GreyKept;
};

void PrintTo(const GreyCase& row, std::ostream* out) { *out << row.Name; }


class Grey : public ::testing::TestWithParam<GreyCase> {};

TEST_P(Grey, ReachesTheReadableContrastGoingTowardsTheText) {
  const GreyCase& row = GetParam();
  const COLORREF readable = ReadableGrey(row.Face, row.Grey, row.Text);
  EXPECT_THAT(ContrastRatio(readable, row.Face), Ge(binx::win32::kReadableContrast));
  if (row.GreyKept) {
    EXPECT_EQ(readable, row.Grey);
  } else {
    EXPECT_NE(readable, row.Grey);
    // Still a grey between the two, nearer the text than the system's grey was.
    EXPECT_LT(ContrastRatio(readable, row.Text), ContrastRatio(row.Grey, row.Text));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, Grey,
    ::testing::Values(GreyCase{"Windows10Grey", RGB(240, 240, 240), RGB(109, 109, 109), RGB(0, 0, 0), true},
                      GreyCase{"ClassicGreyOnSilver", RGB(192, 192, 192), RGB(128, 128, 128), RGB(0, 0, 0), false},
                      GreyCase{"MidGreyOnLightFace", RGB(240, 240, 240), RGB(128, 128, 128), RGB(0, 0, 0), false},
                      GreyCase{"LightTextOnDarkFace", RGB(32, 32, 32), RGB(90, 90, 90), RGB(255, 255, 255), false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
