// What a mistyped name is answered with, for tables of names that the program's own commands
// and options cannot make (the suite through the program has those).
#include "cli/did_you_mean.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace binx {
namespace {

using ::testing::ElementsAreArray;

TEST(DidYouMean, TheNearestNamesAreOfferedInTheirOrder) {
  struct Row {
    std::string_view typed;
    std::vector<std::string_view> known;
    std::vector<std::string_view> meant;
  };
  const std::vector<Row> rows{
      // A nearer name puts a farther one before it out of the answer.
      {"--fromat", {"--formats", "--format", "--fomat"}, {"--format", "--fomat"}},
      {"--hat", {"--cat", "--bat", "--hats"}, {"--hats"}},
      {"--hta", {"--cat", "--hat", "--bat", "--ha"}, {"--hat", "--ha"}},
      {"--cta", {"--act", "--tac"}, {}},
  };
  for (const Row& row : rows) {
    EXPECT_THAT(cli::MeantNames(row.typed, row.known), ElementsAreArray(row.meant)) << row.typed;
  }
}

TEST(DidYouMean, ASwapOfNeighboursIsOneSlipAndEachLetterTakesPartInOneAtMost) {
  struct Row {
    std::string_view a;
    std::string_view b;
    std::size_t distance;
  };
  const std::vector<Row> rows{
      {"", "", 0},          {"", "abc", 3},         {"abc", "", 3},         {"ab", "ba", 1},
      {"format", "fromat", 1}, {"records", "recrods", 1}, {"ca", "abc", 3}, {"dead-time", "deadtime", 1},
      {"kitten", "sitting", 3},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(cli::TypingDistance(row.a, row.b), row.distance) << row.a << " " << row.b;
    EXPECT_EQ(cli::TypingDistance(row.b, row.a), row.distance) << row.b << " " << row.a;
  }
}

}  // namespace
}  // namespace binx
