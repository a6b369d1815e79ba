// The progress line as a terminal shows it: each carriage return takes the cursor back to the
// start of the line, and each character after it covers the one under it.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace binx::cli {
namespace {

// What a terminal line shows after text was written to it, without the blanks at its end.
std::string Shown(const std::string& text) {
  std::string line;
  std::size_t column = 0;
  for (const char c : text) {
    if (c == '\r') {
      column = 0;
      continue;
    }
    if (column == line.size()) {
      line += c;
    } else {
      line[column] = c;
    }
    ++column;
  }
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

struct Step {
  const char* Show;  // nullptr: Clear
  const char* Expected;
};

struct ProgressRow {
  const char* Name;
  std::vector<Step> Steps;
};

TEST(ProgressLine, EachTextIsShownWholeAndNothingOfAnEarlierOneRemains) {
  const std::vector<ProgressRow> rows{
      {"longer then shorter", {{"10/40 files, 100.0 of 400.0 MiB", "10/40 files, 100.0 of 400.0 MiB"},
                               {"9/40 files, 9.0 of 40.0 MiB", "9/40 files, 9.0 of 40.0 MiB"}}},
      {"shorter then longer then shortest", {{"1/2 files", "1/2 files"},
                                             {"2/2 files, 1.0 MiB", "2/2 files, 1.0 MiB"},
                                             {"x", "x"}}},
      {"cleared", {{"3/40 files, 30.0 of 400.0 MiB", "3/40 files, 30.0 of 400.0 MiB"}, {nullptr, ""}}},
      {"shown again after a clear", {{"3/4 files, long text", "3/4 files, long text"}, {nullptr, ""}, {"4/4", "4/4"}}},
  };
  for (const ProgressRow& row : rows) {
    std::ostringstream terminal;
    ProgressLine line(terminal, true);
    for (const Step& step : row.Steps) {
      if (step.Show != nullptr) {
        line.Show(step.Show);
      } else {
        line.Clear();
      }
      EXPECT_EQ(Shown(terminal.str()), step.Expected) << row.Name;
    }
    line.Clear();
    EXPECT_EQ(Shown(terminal.str()), "") << row.Name << ": nothing is left at the end";
  }
}

TEST(ProgressLine, NothingAtAllIsWrittenWhereItIsNotShown) {
  std::ostringstream terminal;
  ProgressLine line(terminal, false);
  line.Show("1/2 files, 0.5 of 1.0 MiB");
  line.Clear();
  EXPECT_EQ(terminal.str(), "");
}

}  // namespace
}  // namespace binx::cli
