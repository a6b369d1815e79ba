#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/dead_time_rewrite.h"
#include "core/dead_time_survey.h"
#include "core/record_report.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Version 8 records whose RECTYPE byte is 128 hold region definitions of 504 bytes each in
// place of counts: they are walked over by PointCount, never compared and never changed.
namespace binx {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::BitsOf;
using testing::BuildFile;
using testing::FailsWith;
using testing::Osl;
using testing::RecordFields;
using testing::Roi;
using testing::WithLength;
using testing::WithPointCount;
using testing::WithRecType;

const float kDt247 = 24.7e-9F;
const float kDt5 = 5e-9F;

auto DropLast(std::size_t n) {
  return [n](std::vector<std::uint8_t>& b) { b.resize(b.size() - n); };
}

struct FileCase {
  const char* name;
  int version;
  std::vector<RecordFields> records;
  std::function<void(std::vector<std::uint8_t>&)> damage;
  // The survey: an error kind, or the verdict.
  std::optional<ErrorKind> surveyError;
  bool found = false;
  bool consistent = false;
  std::uint8_t refDTenabled = 0;
  float refDeadTime = 0.0F;
  // The rewrite with 24.7 ns: an error kind, or none.
  std::optional<ErrorKind> rewriteError;
};

using Damage = std::function<void(std::vector<std::uint8_t>&)>;

FileCase Verdict(const char* name, int version, std::vector<RecordFields> records, bool found, bool consistent,
                 std::uint8_t refDTenabled = 0, float refDeadTime = 0.0F, Damage damage = {},
                 std::optional<ErrorKind> rewriteError = std::nullopt) {
  return {name, version, std::move(records), std::move(damage), std::nullopt, found, consistent, refDTenabled,
          refDeadTime, rewriteError};
}

FileCase Refused(const char* name, std::vector<RecordFields> records, ErrorKind kind) {
  return {name, 8, std::move(records), {}, kind, false, false, 0, 0.0F, kind};
}

// The ROI records carry DTenabled 1 and 24.7 ns and a MeasType of 0 (TL): were they taken for
// curves, each case's verdict would change.
std::vector<FileCase> Cases() {
  const RecordFields oslOff = Osl({10, 20, 30}, 0, kDt5);
  const RecordFields oslOn = Osl({10, 20, 30}, 1, kDt247);
  return {
      Verdict("an honest LENGTH", 8, {oslOff, Roi(100), oslOff, oslOff}, true, true, 0, kDt5),
      Verdict("LENGTH 0", 8, {oslOff, WithLength(Roi(100), 0), oslOff, oslOff}, true, true, 0, kDt5),
      Verdict("an ROI record first", 8, {Roi(3), oslOff, oslOff}, true, true, 0, kDt5),
      Verdict("ROI records only", 8, {Roi(2), Roi(0), WithLength(Roi(1), 0)}, false, true),
      Verdict("a later curve that disagrees is still seen", 8, {Roi(1), oslOff, Roi(2), oslOn}, true, false, 0, kDt5),
      // Skipped like a cut-short count block by the survey; the rewrite needs every byte.
      Verdict("a cut-short last ROI record", 8, {oslOff, Roi(3)}, true, true, 0, kDt5, DropLast(1),
              ErrorKind::StreamRead),
      Verdict("a cut-short ROI record without any definition left", 8, {oslOff, Roi(3)}, true, true, 0, kDt5,
              DropLast(3 * 504), ErrorKind::StreamRead),
      Verdict("RECTYPE 1 is a curve", 8, {oslOff, WithRecType(oslOn, 1)}, true, false, 0, kDt5),
      Verdict("an unknown RECTYPE is walked as a curve", 8, {oslOff, WithRecType(oslOn, 7), oslOff}, true, false, 0,
              kDt5),
      Verdict("byte 14 means nothing in version 7", 7, {oslOff, WithRecType(oslOn, 128), oslOff}, true, false, 0,
              kDt5),
      Verdict("byte 14 means nothing in version 6", 6, {WithRecType(oslOn, 128), oslOn}, true, true, 1, kDt247),
      Refused("a negative region count", {oslOff, WithPointCount(Roi(0), -1)}, ErrorKind::RangeCheck),
      Refused("a region count at the limit", {oslOff, WithPointCount(Roi(0), PointCountLimit)}, ErrorKind::RangeCheck),
      // 504 × (limit - 1) bytes would be 270 GB: refused by the bytes that are there.
      Verdict("the largest region count", 8, {oslOff, WithPointCount(Roi(0), PointCountLimit - 1)}, true, true, 0, kDt5,
              {}, ErrorKind::StreamRead),
  };
}

TEST(RoiRecords, SurveyAndRewriteOfEachShape) {
  for (const FileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = BuildFile(c.version, c.records);
    if (c.damage) c.damage(bytes);

    FileImage surveyed = FileImage::FromBytes(bytes);
    if (c.surveyError) {
      EXPECT_THAT([&] { (void)SurveyDeadTime(surveyed, c.version); }, ::testing::Throws<BinxError>(
                                                                          ::testing::Property(&BinxError::Kind, *c.surveyError)));
    } else {
      const DeadTimeSurvey s = SurveyDeadTime(surveyed, c.version);
      EXPECT_EQ(s.Found, c.found);
      EXPECT_EQ(s.Consistent, c.consistent);
      if (c.found) {
        EXPECT_EQ(s.RefDTenabled, c.refDTenabled);
        EXPECT_EQ(BitsOf(s.RefDeadTime), BitsOf(c.refDeadTime));
      }
      EXPECT_GE(surveyed.Position(), surveyed.Size());
    }

    FileImage rewritten = FileImage::FromBytes(bytes);
    if (c.rewriteError) {
      EXPECT_THAT([&] { RewriteDeadTime(rewritten, c.version, true, 24.7L); },
                  ::testing::Throws<BinxError>(::testing::Property(&BinxError::Kind, *c.rewriteError)));
    } else {
      EXPECT_NO_THROW(RewriteDeadTime(rewritten, c.version, true, 24.7L));
      EXPECT_EQ(rewritten.Position(), rewritten.Size());
    }
  }
}

// The rewrite of a file with ROI records among its curves is the rewrite of its curves alone,
// with every byte of each ROI record where it was.
TEST(RoiRecords, ARewriteLeavesEveryRoiByteAndChangesTheCurvesAsWithoutThem) {
  const RecordFields a = Osl({1000, 2000, 3000}, 1, kDt5);
  const RecordFields b = Osl({40, 50}, 0, 0.0F);
  for (const RecordFields& roi : {Roi(100), WithLength(Roi(100), 0), Roi(0)}) {
    for (const bool apply : {true, false}) {
      SCOPED_TRACE(apply ? "apply 24.7 ns" : "no correction");
      const std::vector<std::uint8_t> roiBytes = BuildFile(8, {roi});
      std::vector<std::uint8_t> mixed = BuildFile(8, {a});
      const std::size_t roiAt = mixed.size();
      mixed.insert(mixed.end(), roiBytes.begin(), roiBytes.end());
      const std::vector<std::uint8_t> tail = BuildFile(8, {b, a});
      mixed.insert(mixed.end(), tail.begin(), tail.end());

      FileImage curvesOnly = FileImage::FromBytes(BuildFile(8, {a, b, a}));
      RewriteDeadTime(curvesOnly, 8, apply, 24.7L);
      FileImage image = FileImage::FromBytes(mixed);
      RewriteDeadTime(image, 8, apply, 24.7L);

      std::vector<std::uint8_t> expected(curvesOnly.Bytes().begin(), curvesOnly.Bytes().end());
      expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(roiAt), roiBytes.begin(), roiBytes.end());
      // PREVIOUS is an opaque field, carried as built: the expectation is patched to match.
      const std::vector<std::uint8_t> original(mixed);
      for (std::size_t at : {roiAt + 6, roiAt + roiBytes.size() + 6}) {
        for (std::size_t i = 0; i < 4; ++i) expected[at + i] = original[at + i];
      }
      EXPECT_THAT(std::vector<std::uint8_t>(image.Bytes().begin(), image.Bytes().end()), ElementsAreArray(expected));
    }
  }
}

TEST(RoiRecords, TheReportNamesThemAndComparesNothingWithThem) {
  std::vector<RecordReport> reports;
  FileImage image = FileImage::FromBytes(
      BuildFile(8, {Roi(2), Osl({1}, 1, kDt247), WithRecType(Osl({1}, 1, kDt5), 1), Roi(0)}));
  ReportRecords(image, 8, [&](const RecordReport& r) { reports.push_back(r); });
  ASSERT_EQ(reports.size(), 4U);
  const std::int64_t roiSize = 507 + 2 * 504;
  EXPECT_EQ(reports[1].Offset, roiSize);
  EXPECT_EQ(reports[3].Offset, roiSize + 2 * (507 + 4));

  const auto seen = [](const RecordReport& r) {
    return std::tuple{r.Roi, r.RecType, r.Correctable, r.Agreement, r.ChannelTimeFails, r.PointCount};
  };
  using A = ReferenceAgreement;
  using Row = std::tuple<bool, std::optional<std::uint8_t>, bool, A, bool, std::int32_t>;
  EXPECT_EQ(seen(reports[0]), (Row{true, 128, false, A::NotCorrectable, false, 2}));
  EXPECT_EQ(seen(reports[1]), (Row{false, 0, true, A::Reference, false, 1}));
  EXPECT_EQ(seen(reports[2]), (Row{false, 1, true, A::Differs, false, 1}));
  // No counts would stop a rewrite of a curve; an ROI record has none to stop anything.
  EXPECT_EQ(seen(reports[3]), (Row{true, 128, false, A::NotCorrectable, false, 0}));
  // The stored bytes are reported as for any record.
  EXPECT_EQ(reports[0].MeasType, 0);
  EXPECT_EQ(reports[0].DTenabled, 1);
  EXPECT_EQ(BitsOf(reports[0].DeadTime), BitsOf(kDt247));
}

TEST(RoiRecords, VersionsSixAndSevenHaveNoRecType) {
  for (const int version : {6, 7}) {
    FileImage image = FileImage::FromBytes(BuildFile(version, {WithRecType(Osl({1}), 128)}));
    const RecordHeader header = ReadRecordHeader(image, *LayoutFor(version));
    EXPECT_EQ(header.RecType, std::nullopt);
    EXPECT_FALSE(IsRoiRecord(header));
    EXPECT_TRUE(IsCorrectableRecord(header));
    EXPECT_EQ(RecordBodySize(header), 4);
  }
}

}  // namespace
}  // namespace binx
