#include "core/binx_error.h"
#include "core/dead_time_survey.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace binx {
namespace {

using testing::BitsOf;
using testing::BuildFile;
using testing::FloatFromBits;
using testing::RecordFields;

const float kDt247 = 24.7e-9F;
const float kQuietNaN = FloatFromBits(0x7FC00000U);
const float kSignallingNaN = FloatFromBits(0x7F800001U);

RecordFields Rec(std::uint8_t type, std::uint8_t dtEnabled, float deadTime, int counts = 2) {
  RecordFields r;
  r.MeasType = type;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts.assign(static_cast<std::size_t>(counts), 100);
  return r;
}

struct SurveyCase {
  const char* name;
  std::vector<RecordFields> records;
  // Damages the built file, given its version.
  std::function<void(std::vector<std::uint8_t>&, int)> damage;
  // Either an error message, or the expected result.
  const char* error = nullptr;
  bool found = false;
  bool consistent = false;
  std::uint8_t refDTenabled = 0;
  float refDeadTime = 0.0F;
};

auto DropLast(std::size_t n) {
  return [n](std::vector<std::uint8_t>& b, int) { b.resize(b.size() - n); };
}

// The last record must have no counts: only keep bytes of its header remain.
auto KeepOfLastHeader(std::size_t keep) {
  return [keep](std::vector<std::uint8_t>& b, int version) {
    b.resize(b.size() - static_cast<std::size_t>(testing::HeaderSizeOf(version)) + keep);
  };
}

std::vector<SurveyCase> Cases() {
  return {
      {"single correctable record", {Rec(1, 1, kDt247)}, {}, nullptr, true, true, 1, kDt247},
      {"reference is the first correctable record",
       {Rec(9, 1, 1e-6F), Rec(1, 0, 5e-9F), Rec(2, 0, 5e-9F)}, {}, nullptr, true, true, 0, 5e-9F},
      {"only records after the reference are compared",
       {Rec(9, 1, 1e-6F), Rec(1, 0, 5e-9F), Rec(2, 1, 5e-9F)}, {}, nullptr, true, false, 0, 5e-9F},
      {"both corrected with equal dead time", {Rec(1, 1, kDt247), Rec(2, 1, kDt247)}, {}, nullptr, true, true, 1, kDt247},
      {"corrected then uncorrected", {Rec(1, 1, kDt247), Rec(2, 0, kDt247)}, {}, nullptr, true, false, 1, kDt247},
      {"DTenabled 1 and 2 differ", {Rec(1, 1, kDt247), Rec(2, 2, kDt247)}, {}, nullptr, true, false, 1, kDt247},
      // Both mean uncorrected counts, yet the bytes differ.
      {"DTenabled 0 and 2 differ", {Rec(1, 0, kDt247), Rec(2, 2, kDt247)}, {}, nullptr, true, false, 0, kDt247},
      {"both uncorrected, dead times differ", {Rec(1, 0, 0.0F), Rec(2, 0, kDt247)}, {}, nullptr, true, false, 0, 0.0F},
      {"+0 and -0 are equal", {Rec(1, 0, 0.0F), Rec(2, 0, -0.0F)}, {}, nullptr, true, true, 0, 0.0F},
      {"equal infinities agree",
       {Rec(1, 1, std::numeric_limits<float>::infinity()), Rec(6, 1, std::numeric_limits<float>::infinity())}, {},
       nullptr, true, true, 1, std::numeric_limits<float>::infinity()},
      {"records that are not correctable are ignored",
       {Rec(1, 1, kDt247), Rec(4, 0, 0.0F), Rec(13, 7, 1.0F), Rec(2, 1, kDt247)}, {}, nullptr, true, true, 1, kDt247},
      {"no correctable record", {Rec(3, 1, 1.0F), Rec(9, 0, 2.0F)}, {}, nullptr, false, true, 0, 0.0F},
      {"a NaN reference alone is not compared", {Rec(1, 1, kQuietNaN), Rec(9, 1, 0.0F)}, {}, nullptr, true, true, 1, kQuietNaN},
      {"a NaN reference compared", {Rec(1, 1, kQuietNaN), Rec(2, 1, 0.0F)}, {}, "Invalid floating point operation"},
      {"a signalling NaN later", {Rec(1, 1, kDt247), Rec(2, 1, kSignallingNaN)}, {}, "Invalid floating point operation"},
      {"a NaN after the verdict is settled",
       {Rec(1, 1, kDt247), Rec(2, 0, kDt247), Rec(2, 1, kQuietNaN)}, {}, "Invalid floating point operation"},
      {"a cut-short last header after a settled verdict",
       {Rec(1, 1, kDt247), Rec(2, 0, kDt247), Rec(2, 1, kDt247, 0)}, KeepOfLastHeader(100), "Stream read error"},
      {"a cut-short last count block is accepted",
       {Rec(1, 1, kDt247), Rec(2, 1, kDt247, 10)}, DropLast(5), nullptr, true, true, 1, kDt247},
      {"the version word alone", {Rec(1, 0, 0.0F)}, [](auto& b, int) { b.resize(2); }, "Stream read error"},
      {"a negative PointCount", {Rec(1, 0, 0.0F), [] { RecordFields r = Rec(9, 0, 0.0F, 0); r.PointCount = -1; return r; }()},
       {}, "Range check error"},
  };
}

// The kind each expected message belongs to: a table's row names the message, the test checks
// both.
ErrorKind KindOf(std::string_view message) {
  if (message == "Stream read error") return ErrorKind::StreamRead;
  if (message == "Range check error") return ErrorKind::RangeCheck;
  if (message == "Invalid floating point operation") return ErrorKind::InvalidOperation;
  ADD_FAILURE() << "no kind for " << message;
  return ErrorKind::StreamWrite;
}

class SurveyTable : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Versions, SurveyTable, ::testing::Values(6, 7, 8));

TEST_P(SurveyTable, EveryCase) {
  const int version = GetParam();
  for (const SurveyCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = BuildFile(version, c.records);
    if (c.damage) c.damage(bytes, version);
    const std::vector<std::uint8_t> before = bytes;
    FileImage image = FileImage::FromBytes(bytes);
    image.Seek(12345);  // the survey finds its own way to the start
    if (c.error != nullptr) {
      EXPECT_THAT([&] { (void)SurveyDeadTime(image, version); }, testing::FailsWith(KindOf(c.error), c.error));
    } else {
      const DeadTimeSurvey s = SurveyDeadTime(image, version);
      EXPECT_EQ(s.Found, c.found);
      EXPECT_EQ(s.Consistent, c.consistent);
      if (c.found) {
        EXPECT_EQ(s.RefDTenabled, c.refDTenabled);
        EXPECT_EQ(BitsOf(s.RefDeadTime), BitsOf(c.refDeadTime));
      }
      EXPECT_GE(image.Position(), image.Size());
    }
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.Bytes().begin())) << "the survey only reads";
  }
}

}  // namespace
}  // namespace binx
