#include "core/binx_error.h"
#include "core/record_report.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace binx {
namespace {

using testing::BuildFile;
using testing::FloatFromBits;
using testing::HeaderSizeOf;
using testing::RecordFields;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::Property;
using ::testing::Throws;

RecordFields Rec(std::uint8_t type, std::uint8_t dtEnabled, float deadTime, std::size_t counts = 2) {
  RecordFields r;
  r.MeasType = type;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts.assign(counts, 100);
  return r;
}

// What a report says, in one comparable row.
struct Seen {
  std::int64_t Number;
  std::int64_t Offset;
  ReferenceAgreement Agreement;
  bool ChannelTimeFails;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> Report(FileImage& image, int version) {
  std::vector<Seen> seen;
  ReportRecords(image, version, [&](const RecordReport& r) {
    seen.push_back({r.Number, r.Offset, r.Agreement, r.ChannelTimeFails});
  });
  return seen;
}

class RecordReportTest : public ::testing::TestWithParam<int> {};

TEST_P(RecordReportTest, EachRecordAgainstTheFirstCorrectableOne) {
  const int v = GetParam();
  const std::int64_t h = HeaderSizeOf(v);
  RecordFields xrf = Rec(13, 1, 5e-9F);
  RecordFields rampNoRate = Rec(0, 1, 24.7e-9F);
  rampNoRate.RampRate = 0.0F;
  const std::vector<RecordFields> records{
      xrf,                                        // 1: not correctable, compared with nothing
      Rec(1, 1, 24.7e-9F),                        // 2: the reference
      Rec(2, 1, 24.7e-9F, 0),                     // 3: agrees, but has no counts to spread the time over
      Rec(1, 0, 24.7e-9F),                        // 4: another flag byte
      Rec(1, 1, 24.8e-9F),                        // 5: another dead time
      Rec(1, 1, FloatFromBits(0x7FC00000U)),      // 6: a NaN cannot be compared
      rampNoRate,                                 // 7: agrees; a ramp without a rate
      Rec(1, 1, 24.7e-9F),                        // 8: agrees
  };
  FileImage image = FileImage::FromBytes(BuildFile(v, records));
  const std::int64_t two = h + 8;
  EXPECT_THAT(Report(image, v),
              ElementsAre(Seen{1, 0, ReferenceAgreement::NotCorrectable, false},
                          Seen{2, two, ReferenceAgreement::Reference, false},
                          Seen{3, 2 * two, ReferenceAgreement::Agrees, true},
                          Seen{4, 2 * two + h, ReferenceAgreement::Differs, false},
                          Seen{5, 3 * two + h, ReferenceAgreement::Differs, false},
                          Seen{6, 4 * two + h, ReferenceAgreement::NotComparable, false},
                          Seen{7, 5 * two + h, ReferenceAgreement::Agrees, true},
                          Seen{8, 6 * two + h, ReferenceAgreement::Agrees, false}));
}

TEST_P(RecordReportTest, TheFlagByteItselfIsCompared) {
  const int v = GetParam();
  // 0 and 2 both mean uncorrected to the rewrite, but they are different bytes.
  FileImage image = FileImage::FromBytes(BuildFile(v, {Rec(1, 0, 0.0F), Rec(1, 2, 0.0F), Rec(1, 0, -0.0F)}));
  EXPECT_THAT(Report(image, v), ElementsAre(Field(&Seen::Agreement, ReferenceAgreement::Reference),
                                            Field(&Seen::Agreement, ReferenceAgreement::Differs),
                                            Field(&Seen::Agreement, ReferenceAgreement::Agrees)));
}

TEST_P(RecordReportTest, RecordsBeforeADamagedHeaderAreReportedFirst) {
  const int v = GetParam();
  std::vector<std::uint8_t> bytes = BuildFile(v, {Rec(1, 1, 1e-8F), Rec(1, 1, 2e-8F), Rec(1, 1, 1e-8F, 0)});
  bytes.resize(bytes.size() - static_cast<std::size_t>(HeaderSizeOf(v)) + 100);
  FileImage image = FileImage::FromBytes(bytes);
  std::vector<std::int64_t> numbers;
  EXPECT_THAT([&] { ReportRecords(image, v, [&](const RecordReport& r) { numbers.push_back(r.Number); }); },
              Throws<BinxError>(Property(&BinxError::Kind, ErrorKind::StreamRead)));
  EXPECT_THAT(numbers, ElementsAre(1, 2));
}

// RUN, SET, POSITION and GRAINNUMBER from byte 14 (15 in version 8, after RECTYPE), SAMPLE's
// length byte 14 bytes further on, as R's Luminescence reads them.
std::size_t RunOffsetOf(int version) { return version == 8 ? 15 : 14; }

TEST_P(RecordReportTest, IdentifyingFieldsAreReadFromTheirOffsets) {
  const int v = GetParam();
  RecordFields named = Rec(1, 0, 0.0F);
  named.Run = 3;
  named.Set = -2;
  named.Position = 12;
  named.Grain = 0x7FFF;
  named.Sample = "Qz 63-100 µm";  // UTF-8, 13 bytes: kept byte for byte
  RecordFields full = Rec(0, 0, 0.0F);
  full.Position = -1;
  full.Sample = "ABCDEFGHIJKLMNOPQRST";
  RecordFields none = Rec(1, 0, 0.0F);
  none.Sample = "";
  std::vector<std::uint8_t> bytes = BuildFile(v, {named, full, none});
  // The builder puts them where the peer reader looks for them.
  const std::size_t run = RunOffsetOf(v);
  EXPECT_THAT((std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(run),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(run + 8))),
              ElementsAre(3, 0, 0xFE, 0xFF, 12, 0, 0xFF, 0x7F));
  EXPECT_EQ(bytes[run + 14], 13U);
  // A length byte beyond the field's 20 characters reads only those.
  const std::size_t third = 2 * (static_cast<std::size_t>(HeaderSizeOf(v)) + 2 * 4);
  bytes[third + run + 14] = 200;

  FileImage image = FileImage::FromBytes(bytes);
  struct Identity {
    std::int16_t Run, Set, Position, Grain;
    std::string Sample;
    bool operator==(const Identity&) const = default;
  };
  std::vector<Identity> seen;
  ReportRecords(image, v, [&](const RecordReport& r) { seen.push_back({r.Run, r.Set, r.Position, r.Grain, r.Sample}); });
  ASSERT_EQ(seen.size(), 3U);
  EXPECT_TRUE((seen[0] == Identity{3, -2, 12, 0x7FFF, "Qz 63-100 µm"}));
  EXPECT_EQ(seen[1].Position, -1);
  EXPECT_EQ(seen[1].Sample, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(seen[2].Sample.size(), 20U);
  EXPECT_EQ(seen[2].Sample, std::string(reinterpret_cast<const char*>(&bytes[third + run + 15]), 20));
}

// LIGHTSOURCE right after the type byte (324, 325 in version 8), then LIGHTPOWER as a float,
// unaligned, as R's Luminescence reads them.
TEST_P(RecordReportTest, TheStimulationIsReadAfterTheType) {
  const int v = GetParam();
  RecordFields lit = Rec(1, 0, 0.0F);
  lit.LightSource = 7;
  lit.LightPower = 37.5F;
  RecordFields dark = Rec(0, 0, 0.0F);
  dark.LightSource = 0;
  dark.LightPower = 0.0F;
  const std::vector<std::uint8_t> bytes = BuildFile(v, {lit, dark});
  const std::size_t source = v == 8 ? 325 : 324;
  EXPECT_EQ(bytes[source], 7U);
  EXPECT_THAT((std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(source + 1),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(source + 5))),
              ElementsAre(0x00, 0x00, 0x16, 0x42));
  FileImage image = FileImage::FromBytes(bytes);
  std::vector<std::pair<int, float>> seen;
  ReportRecords(image, v, [&](const RecordReport& r) { seen.emplace_back(r.LightSource, r.LightPower); });
  EXPECT_THAT(seen, ElementsAre(std::pair<int, float>{7, 37.5F}, std::pair<int, float>{0, 0.0F}));
}

INSTANTIATE_TEST_SUITE_P(Versions, RecordReportTest, ::testing::Values(6, 7, 8));

TEST(RecordReport, ABadPointCountOrVersionIsRefusedBeforeTheRecordIsReported) {
  RecordFields huge = Rec(1, 0, 0.0F);
  huge.PointCount = 536'870'910;
  FileImage image = FileImage::FromBytes(BuildFile(8, {Rec(1, 0, 0.0F), huge}));
  int reported = 0;
  EXPECT_THAT([&] { ReportRecords(image, 8, [&](const RecordReport&) { ++reported; }); },
              Throws<BinxError>(Property(&BinxError::Kind, ErrorKind::RangeCheck)));
  EXPECT_EQ(reported, 1);
  EXPECT_THAT([&] { ReportRecords(image, 9, [](const RecordReport&) {}); },
              Throws<BinxError>(AllOf(Property(&BinxError::Kind, ErrorKind::UnsupportedVersion),
                                      Property(&BinxError::what, ::testing::StrEq(
                                          "This program only supports version 6, 7 and 8 BINX files")))));
}

}  // namespace
}  // namespace binx
