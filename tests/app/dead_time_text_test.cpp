#include "app/dead_time_text.h"
#include "core/binx_error.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::FloatFromBits;
using ::testing::AllOf;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;

using binx::testing::FailsWith;

TEST(FormatDeadTimeNs, RendersLikePrintfFivePointOne) {
  struct Row {
    float seconds;
    const char* separator;
    const char* text;
  };
  const std::vector<Row> rows{
      {2.47e-8F, ".", " 24.7"},
      {2.47e-8F, ",", " 24,7"},
      {0.0F, ".", "  0.0"},
      {-0.0F, ".", " -0.0"},
      {1.5e-7F, ".", "150.0"},
      {21 * std::ldexp(1.0F, -11), ".", "10253906.2"},  // an exact tie goes to even
      {23 * std::ldexp(1.0F, -11), ".", "11230468.8"},
      {FloatFromBits(0x7FC00000U), ".", "  nan"},
      {FloatFromBits(0xFFC00000U), ".", "  nan"},
      {INFINITY, ".", "  inf"},
      {-INFINITY, ".", " -inf"},
      {-1e-6F, "\u066B", "-1000\u066B0"},
      {2.47e-8F, "\u066B", " 24\u066B7"},
  };
  for (const Row& row : rows) EXPECT_EQ(FormatDeadTimeNs(row.seconds, row.separator), row.text) << row.text;
}

TEST(FormatDeadTimeNs, ASignallingNaNIsAnInvalidOperation) {
  EXPECT_THAT([] { (void)FormatDeadTimeNs(FloatFromBits(0x7F800001U), "."); },
              FailsWith(ErrorKind::InvalidOperation, "Invalid floating point operation"));
}

TEST(ParseDeadTimeNs, AcceptsTheNumberGrammar) {
  struct Row {
    const char* text;
    const char* separator;
    long double value;
  };
  const std::vector<Row> rows{
      {"24.7", ".", 24.7L},
      {"   24.7  ", ".", 24.7L},
      {"24,7", ",", 24.7L},
      {"+5", ".", 5.0L},
      {"-100", ".", -100.0L},
      {"7.", ".", 7.0L},
      {".5", ".", 0.5L},
      {",5", ",", 0.5L},
      {".", ".", 0.0L},
      {".e7", ".", 0.0L},
      {"1E3", ".", 1000.0L},
      {"1e+3", ".", 1000.0L},
      {"25e-1", ".", 2.5L},
      {"3.5e47", ".", 3.5e47L},
      {"1e4932", ".", 1e4932L},
      {"0.1", ".", 0.1L},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseDeadTimeNs(row.text, row.separator), row.value) << row.text;
}

TEST(ParseDeadTimeNs, NegativeZeroAndUnderflow) {
  EXPECT_TRUE(std::signbit(ParseDeadTimeNs("-0", ".")));
  EXPECT_EQ(ParseDeadTimeNs("1e-99999", "."), 0.0L);
  EXPECT_EQ(ParseDeadTimeNs("1e-4950", "."), 1e-4950L);  // a subnormal
  EXPECT_GT(ParseDeadTimeNs("1e-4950", "."), 0.0L);
}

TEST(ParseDeadTimeNs, RefusesEverythingElseWithTheTextInTheMessage) {
  struct Row {
    const char* text;
    const char* separator;
  };
  const std::vector<Row> rows{
      {"abc", "."}, {"", "."},       {"   ", "."},   {"0.0", ","},   {"24,7", "."},  {"1,000.5", "."},
      {"1e", "."},  {"1e+", "."},    {"e5", "."},    {"--5", "."},   {"+-5", "."},   {"- 5", "."},
      {"5 5", "."}, {"\t5", "."},    {"5\n", "."},   {"1.5.2", "."}, {"0x10", "."},  {"inf", "."},
      {"nan", "."}, {"1e5000", "."}, {"-1e5000", "."}, {"١", "."},    {"5ns", "."},   {"+", "."},
  };
  for (const Row& row : rows) {
    EXPECT_THAT([&] { (void)ParseDeadTimeNs(row.text, row.separator); },
                FailsWith(ErrorKind::InvalidNumberText,
                          "'" + std::string(row.text) + "' is not a valid floating point value"))
        << row.text;
  }
}

}  // namespace
}  // namespace binx::app
