#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/dead_time_rewrite.h"
#include "core/extended_float.h"
#include "tests/support/binx_error_matchers.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace binx {
namespace {

using ::testing::Each;
using ::testing::ElementsAreArray;
using ::testing::Property;
using ::testing::StrEq;
using ::testing::Throws;
using testing::BitsOf;
using testing::BuildFile;
using testing::FloatFromBits;
using testing::RecordFields;

struct Record {
  RecordHeader Header;
  std::vector<std::int32_t> Counts;
};

std::vector<Record> Decode(const FileImage& source, int version) {
  FileImage image = FileImage::FromBytes(source.Bytes());
  std::vector<Record> records;
  while (HasMoreRecords(image)) {
    Record r{ReadRecordHeader(image, *LayoutFor(version)), {}};
    ReadCountBlock(image, r.Header, r.Counts);
    records.push_back(r);
  }
  return records;
}

// Runs the rewrite; returns the error message, empty on success.
std::string Rewrite(FileImage& image, int version, bool apply, long double ns) {
  try {
    RewriteDeadTime(image, version, apply, ns);
    EXPECT_EQ(image.Position(), image.Size());
    return {};
  } catch (const BinxError& e) {
    return e.what();
  }
}

RecordFields Osl(std::vector<std::int32_t> counts, std::uint8_t dtEnabled = 0, float deadTime = 0.0F) {
  RecordFields r;
  r.MeasType = 1;
  r.RangeStart = 0.0F;
  r.RangeEnd = static_cast<float>(counts.size()) * 0.25F;  // channel time 0.25 s
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.Counts = std::move(counts);
  return r;
}

std::array<std::uint8_t, 4> BytesOf(float f) {
  std::array<std::uint8_t, 4> b{};
  std::memcpy(b.data(), &f, 4);
  return b;
}

TEST(NewDeadTime, FactorIsTheExtendedValueNearestTenToTheMinusNine) {
  std::array<std::uint8_t, 10> bytes{};
  std::memcpy(bytes.data(), &NanosecondsToSeconds, 10);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 10>{0x97, 0xA5, 0xB4, 0x36, 0x41, 0x5F, 0x70, 0x89, 0xE1, 0x3F}));
}

TEST(NewDeadTime, ConversionFromNanoseconds) {
  struct Row {
    long double ns;
    std::array<std::uint8_t, 4> bytes;
  };
  for (const Row& row : std::vector<Row>{{100.0L, {0x95, 0xBF, 0xD6, 0x33}},
                                         {50.0L, {0x95, 0xBF, 0x56, 0x33}},
                                         {-100.0L, {0x95, 0xBF, 0xD6, 0xB3}},
                                         {0.0L, {0, 0, 0, 0}},
                                         {-0.0L, {0, 0, 0, 0x80}},
                                         {1e-40L, {0, 0, 0, 0}},
                                         {3.4028234e47L, {0xFF, 0xFF, 0x7F, 0x7F}}}) {
    EXPECT_EQ(BytesOf(NewDeadTimeFor(row.ns)), row.bytes) << static_cast<double>(row.ns);
  }
  EXPECT_THAT([] { (void)NewDeadTimeFor(3.5e47L); }, testing::FailsWith(ErrorKind::Overflow, "Floating point overflow"));
}

TEST(Rewrite, AnOverflowingDeadTimeFailsBeforeAnyRecordEvenWithoutApplying) {
  for (const bool apply : {true, false}) {
    FileImage image = FileImage::FromBytes(BuildFile(8, {Osl({1000}, 1, 1e-7F)}));
    const std::vector<std::uint8_t> before(image.Bytes().begin(), image.Bytes().end());
    EXPECT_EQ(Rewrite(image, 8, apply, 3.5e47L), "Floating point overflow");
    EXPECT_TRUE(std::equal(before.begin(), before.end(), image.Bytes().begin()));
  }
}

TEST(Rewrite, WorkedExampleAppliesAndUndoes) {
  FileImage image = FileImage::FromBytes(BuildFile(8, {Osl({0, 1000, 1000000, 2000000})}));
  RecordFields original = Osl({0, 1000, 1000000, 2000000});
  original.RangeEnd = 1.0F;
  image = FileImage::FromBytes(BuildFile(8, {original}));
  const std::vector<std::uint8_t> input(image.Bytes().begin(), image.Bytes().end());

  ASSERT_EQ(Rewrite(image, 8, true, 100.0L), "");
  std::vector<Record> r = Decode(image, 8);
  EXPECT_EQ(r[0].Header.DTenabled, 1);
  EXPECT_EQ(BytesOf(r[0].Header.DeadTime), (std::array<std::uint8_t, 4>{0x95, 0xBF, 0xD6, 0x33}));
  EXPECT_EQ(r[0].Counts, (std::vector<std::int32_t>{0, 1000, 1666667, 10000000}));

  ASSERT_EQ(Rewrite(image, 8, false, 0.0L), "");
  r = Decode(image, 8);
  EXPECT_EQ(r[0].Header.DTenabled, 0);
  EXPECT_EQ(BitsOf(r[0].Header.DeadTime), 0U);
  EXPECT_EQ(r[0].Counts, (std::vector<std::int32_t>{0, 1000, 1000000, 2000000}));
  EXPECT_TRUE(std::equal(input.begin(), input.end(), image.Bytes().begin())) << "opaque bytes are carried";
}

TEST(Rewrite, RampTypeDividesTheRangeByTheRampRate) {
  RecordFields tl;
  tl.MeasType = 0;
  tl.RangeEnd = 500.0F;
  tl.RampRate = 5.0F;
  tl.Counts.assign(250, 0);
  tl.Counts[0] = 10000;
  tl.Counts[1] = 1000000;
  FileImage image = FileImage::FromBytes(BuildFile(6, {tl}));
  ASSERT_EQ(Rewrite(image, 6, true, 50.0L), "");
  const std::vector<Record> r = Decode(image, 6);
  EXPECT_EQ(r[0].Counts[0], 10013);
  EXPECT_EQ(r[0].Counts[1], 1142857);
  EXPECT_EQ(r[0].Counts[2], 0);
}

TEST(Rewrite, UndoThenReapplyOfTheSameDeadTimeIsNotTheIdentity) {
  RecordFields stored = Osl({1666660, 0, 0, 0}, 1, FloatFromBits(0x33D6BF95U));
  stored.RangeEnd = 1.0F;
  FileImage undoOnly = FileImage::FromBytes(BuildFile(8, {stored}));
  ASSERT_EQ(Rewrite(undoOnly, 8, false, 0.0L), "");
  EXPECT_EQ(Decode(undoOnly, 8)[0].Counts[0], 999998);

  FileImage both = FileImage::FromBytes(BuildFile(8, {stored}));
  ASSERT_EQ(Rewrite(both, 8, true, 100.0L), "");
  EXPECT_EQ(Decode(both, 8)[0].Counts[0], 1666661);
}

// One record with channel time 0.25 s and a single count, rewritten one way.
struct CountCase {
  const char* name;
  std::uint8_t dtEnabled;
  float ownDeadTime;
  bool apply;
  long double ns;
  std::int32_t count;
  std::int32_t expected;
  const char* error;
};

TEST(Rewrite, SingleCounts) {
  const std::vector<CountCase> cases{
      {"0 ns keeps uncorrected counts", 0, 5e-9F, true, 0.0L, 1234567, 1234567, nullptr},
      {"a negative dead time is used as it is", 0, 0.0F, true, -100.0L, 1000000, 714286, nullptr},
      {"0 stays 0 when applying", 0, 0.0F, true, 100.0L, 0, 0, nullptr},
      {"0 stays 0 when undoing", 1, 1e-7F, false, 0.0L, 0, 0, nullptr},
      {"DTenabled 2 is not undone", 2, 2.5e-4F, false, 0.0L, 1000, 1000, nullptr},  // an undo gives 500
      {"DTenabled 0 keeps its counts", 0, 24.7e-9F, false, 0.0L, 1666667, 1666667, nullptr},
      {"a negative denominator would flip the sign", 0, 0.0F, true, 100.0L, 5000000, 0,
       "Corrected count out of range in record 1"},
      {"a result beyond 32 bits", 0, 0.0F, true, 100.0L, 2499999, 0, "Corrected count out of range in record 1"},
      {"a quiet NaN dead time reaches the rounding", 1, FloatFromBits(0x7FC00000U), false, 0.0L, 5, 0,
       "Invalid floating point operation"},
      {"a signalling NaN dead time in use", 1, FloatFromBits(0x7F800001U), false, 0.0L, 5, 0,
       "Invalid floating point operation"},
      {"a signalling NaN dead time not in use", 0, FloatFromBits(0x7F800001U), true, 100.0L, 1000, 1000, nullptr},
      {"an undo denominator of zero", 1, -0.25F, false, 0.0L, 1, 0, "Floating point division by zero"},
      {"the largest 32-bit count is kept", 1, 0.0F, true, 0.0L, INT32_MAX, INT32_MAX, nullptr},
      {"the smallest 32-bit count is kept", 1, 0.0F, true, 0.0L, INT32_MIN, INT32_MIN, nullptr},
      // 40 · 0.25 / 4 is exactly 2.5.
      {"an undo quotient halfway rounds to even", 1, 0.09375F, false, 0.0L, 40, 2, nullptr},
      {"an apply quotient halfway rounds to even", 0, 0.0F, true, -93'750'000.0L, 40, 2, nullptr},
      // 0.25 / 0.5 is exactly 0.5, which rounds to 0, not to 1.
      {"an undo quotient of one half makes the count vanish", 1, 0.25F, false, 0.0L, 1, 0,
       "Corrected count out of range in record 1"},
      {"an apply quotient of one half makes the count vanish", 0, 0.0F, true, -250'000'000.0L, 1, 0,
       "Corrected count out of range in record 1"},
      // No flag is raised by these: only the range test refuses them.
      {"undo and apply: the undo turns the count negative", 1, -5e-4F, true, 100.0L, 1000, 0,
       "Corrected count out of range in record 1"},
      {"undo and apply: the apply turns the count negative", 1, 0.0F, true, 100.0L, 5000000, 0,
       "Corrected count out of range in record 1"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const int version : {6, 7, 8}) {
      FileImage image = FileImage::FromBytes(BuildFile(version, {Osl({c.count}, c.dtEnabled, c.ownDeadTime)}));
      const std::vector<std::uint8_t> before(image.Bytes().begin(), image.Bytes().end());
      const std::string error = Rewrite(image, version, c.apply, c.ns);
      if (c.error != nullptr) {
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), image.Bytes().begin())) << "the failing record keeps its bytes";
        continue;
      }
      ASSERT_EQ(error, "");
      const Record r = Decode(image, version)[0];
      EXPECT_EQ(r.Counts[0], c.expected);
      EXPECT_EQ(r.Header.DTenabled, c.apply ? 1 : 0);
      EXPECT_EQ(BitsOf(r.Header.DeadTime), c.apply ? BitsOf(NewDeadTimeFor(c.ns)) : 0U);
    }
  }
}

TEST(Rewrite, AnApplyDenominatorOfExactlyZeroIsADivisionByZero) {
  // 59.604644775390625 ns becomes 2^-24 s; with a channel time of 1 s a count of 2^24 leaves 1 - 1.
  ASSERT_EQ(BitsOf(NewDeadTimeFor(59.604644775390625L)), BitsOf(std::ldexp(1.0F, -24)));
  RecordFields r = Osl({1 << 24});
  r.RangeEnd = 1.0F;
  FileImage image = FileImage::FromBytes(BuildFile(7, {r}));
  EXPECT_EQ(Rewrite(image, 7, true, 59.604644775390625L), "Floating point division by zero");
}

TEST(Rewrite, AQuotientBeyondSixtyFourBitsIsAnInvalidOperation) {
  // Search a stored (negative) dead time for which c·τ + t nearly cancels, so that the undo
  // quotient c·t / (c·τ + t) lies beyond the signed 64-bit range.
  const long double t = 0.25L / 3;  // channel time of a record of 3 counts over 0.25 s
  const double channelTime = static_cast<double>(t);
  for (float tau = -std::ldexp(1.0F, -31); tau > -std::ldexp(1.0F, -30); tau = std::nextafter(tau, -1.0F)) {
    const long double c = std::nearbyint(channelTime / -static_cast<long double>(tau));
    const long double denominator = c * tau + channelTime;
    if (denominator == 0 || std::fabs(c * channelTime / denominator) < 1e19L) continue;
    RecordFields r = Osl({static_cast<std::int32_t>(c), 1, 1}, 1, tau);
    r.RangeEnd = 0.25F;
    FileImage image = FileImage::FromBytes(BuildFile(8, {r}));
    EXPECT_EQ(Rewrite(image, 8, false, 0.0L), "Invalid floating point operation");
    return;
  }
  FAIL() << "no dead time found";
}

// Several records; checks the message and which records were rewritten.
struct RecordsCase {
  const char* name;
  std::vector<RecordFields> records;
  const char* error;
  std::size_t rewritten;  // records before the failing one
  std::size_t dropFromEnd = 0;
};

RecordFields Typed(std::uint8_t type, std::vector<std::int32_t> counts, float start, float end, float rate = 1.0F) {
  RecordFields r;
  r.MeasType = type;
  r.RangeStart = start;
  r.RangeEnd = end;
  r.RampRate = rate;
  r.Counts = std::move(counts);
  return r;
}

TEST(Rewrite, FailuresLeaveTheFailingRecordAndLaterOnesUntouched) {
  const RecordFields good = Osl({100, 200});
  RecordFields negativePointCount = Typed(9, {}, 0, 1);
  negativePointCount.PointCount = -1;
  RecordFields laterCountFails = Osl({100, 200, 2499999, 300});
  const std::vector<RecordsCase> cases{
      {"no counts over a range", {good, Typed(1, {}, 0, 1)}, "Floating point division by zero", 1},
      {"no counts over no range", {good, Typed(2, {}, 1, 1)}, "Invalid floating point operation", 1},
      {"a ramp rate of zero", {good, Typed(5, {10}, 0, 100, 0.0F)}, "Floating point division by zero", 1},
      {"zero channel time: a count that vanishes first", {good, Typed(1, {5, 0}, 1, 1)},
       "Corrected count out of range in record 2", 1},
      {"zero channel time: 0 / 0 first", {good, Typed(1, {0, 5}, 1, 1)}, "Invalid floating point operation", 1},
      {"a signalling NaN range start", {good, Typed(1, {5}, FloatFromBits(0x7FA00000U), 1)},
       "Invalid floating point operation", 1},
      {"a negative PointCount in a record that is not correctable", {good, negativePointCount}, "Range check error", 1},
      {"a later count of the record fails", {good, laterCountFails, good}, "Corrected count out of range in record 2", 1},
      {"records are numbered in file order", {Typed(9, {1}, 0, 1), good, Typed(1, {5000000}, 0, 0.25F)},
       "Corrected count out of range in record 3", 2},
      {"a cut-short last record", {good, good}, "Stream read error", 1, 1},
      {"a cut-short last record that is not corrected", {good, Typed(13, {1, 2}, 0, 1)}, "Stream read error", 1, 1},
      {"trailing bytes shorter than a header", {good, Typed(1, {}, 0, 1)}, "Stream read error", 1, 1},
  };
  for (const RecordsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> bytes = BuildFile(8, c.records);
    bytes.resize(bytes.size() - c.dropFromEnd);
    FileImage image = FileImage::FromBytes(bytes);
    EXPECT_EQ(Rewrite(image, 8, true, 100.0L), c.error);

    const std::size_t unchangedFrom = BuildFile(8, {c.records.begin(), c.records.begin() + static_cast<long>(c.rewritten)}).size();
    EXPECT_TRUE(std::equal(bytes.begin() + static_cast<long>(unchangedFrom), bytes.end(), image.Bytes().begin() + static_cast<long>(unchangedFrom)));
    FileImage done = FileImage::FromBytes({image.Bytes().data(), unchangedFrom});
    for (const Record& r : Decode(done, 8)) {
      if (IsCorrectableType(r.Header.MeasType)) {
        EXPECT_EQ(r.Header.DTenabled, 1);
      }
    }
  }
}

TEST(Rewrite, RecordsThatAreNotCorrectableKeepEveryByte) {
  std::vector<RecordFields> records;
  for (const std::uint8_t type : {3, 4, 9, 13, 255}) {
    RecordFields r = Typed(type, {1000000, 5000000}, 1, 1, 0.0F);
    r.DTenabled = 1;
    r.DeadTime = 1e-7F;
    records.push_back(r);
    records.push_back(Typed(type, {}, 0, 1));
  }
  const std::vector<std::uint8_t> bytes = BuildFile(7, records);
  FileImage image = FileImage::FromBytes(bytes);
  ASSERT_EQ(Rewrite(image, 7, true, 100.0L), "");
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.Bytes().begin()));
}

TEST(Rewrite, AnEmptyImageStaysEmptyWhateverTheVersion) {
  for (const int version : {0, 6, 9, 65535}) {
    FileImage image;
    EXPECT_EQ(Rewrite(image, version, true, 100.0L), "");
    EXPECT_EQ(image.Size(), 0);
  }
}

TEST(Rewrite, RecordsThatDisagreeAllEndWithTheSameState) {
  FileImage image = FileImage::FromBytes(BuildFile(8, {Osl({1000}, 1, 24.7e-9F), Osl({1000}, 0, 5e-9F), Osl({1000}, 2, 0.0F)}));
  ASSERT_EQ(Rewrite(image, 8, true, 24.7L), "");
  for (const Record& r : Decode(image, 8)) {
    EXPECT_EQ(r.Header.DTenabled, 1);
    EXPECT_EQ(BitsOf(r.Header.DeadTime), BitsOf(NewDeadTimeFor(24.7L)));
  }
}

TEST(Rewrite, TheChannelTimeIsNarrowedToADoubleBeforeItIsUsed) {
  // Ten counts over 1 s: the extended 0.1 and its double differ, and for a few counts that
  // difference moves the corrected count across a rounding boundary. It shows most where the
  // denominator nearly vanishes, just below t / tau.
  const long double extended = 1.0L / 10;
  const long double narrowed = static_cast<double>(extended);
  const long double tau = NewDeadTimeFor(100.0L);
  const auto apply = [&](long double t, long double c) { return std::llrint((c * t) / (t - c * tau)); };
  for (auto count = static_cast<std::int32_t>(narrowed / tau); count > 500'000; --count) {
    if (apply(narrowed, count) > INT32_MAX || apply(narrowed, count) == apply(extended, count)) continue;
    RecordFields r = Osl({count, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    r.RangeEnd = 1.0F;
    FileImage image = FileImage::FromBytes(BuildFile(8, {r}));
    ASSERT_EQ(Rewrite(image, 8, true, 100.0L), "");
    EXPECT_EQ(Decode(image, 8)[0].Counts[0], apply(narrowed, count)) << "count " << count;
    return;
  }
  FAIL() << "no count found whose correction depends on the narrowing";
}

TEST(Rewrite, TheUndoAddsTheChannelTimeToTheExtendedProductOfCountAndDeadTime) {
  // c·τ needs up to 55 bits; rounded to a double before t is added, it moves a few undone
  // counts by one. The change is largest where c·τ is near t, so t = 2 s and τ = 1 ns, near
  // the largest counts.
  ExtendedPrecisionScope precision;
  const long double t = 2.0L;
  const long double tau = 1e-9F;
  const auto undo = [&](long double c, bool narrowed) {
    long double product = c * tau;
    if (narrowed) product = static_cast<double>(product);
    return std::llrint((c * t) / (product + t));
  };
  for (std::int32_t count = INT32_MAX; count > 1'000'000'000; --count) {
    if (undo(count, true) == undo(count, false)) continue;
    RecordFields r = Osl({count}, 1, 1e-9F);
    r.RangeEnd = 2.0F;
    FileImage image = FileImage::FromBytes(BuildFile(8, {r}));
    ASSERT_EQ(Rewrite(image, 8, false, 0.0L), "");
    EXPECT_EQ(Decode(image, 8)[0].Counts[0], undo(count, false)) << "count " << count;
    return;
  }
  FAIL() << "no count found whose undo depends on the narrowing";
}

TEST(Rounding, HalfwayRoundsToEven) {
  ExtendedPrecisionScope precision;
  const std::array<long double, 6> halves{2.5L, 3.5L, -2.5L, 0.5L, -0.5L, 4294967296.5L};
  std::vector<std::int64_t> rounded;
  std::ranges::transform(halves, std::back_inserter(rounded), RoundToInt64);
  EXPECT_THAT(rounded, ElementsAreArray<std::int64_t>({2, 4, -2, 0, 0, 4294967296}));
  std::vector<std::int32_t> rounded32;
  std::ranges::transform(halves.begin(), halves.end() - 1, std::back_inserter(rounded32), RoundToInt32);
  EXPECT_THAT(rounded32, ElementsAreArray({2, 4, -2, 0, 0}));
}

TEST(Rewrite, EveryCountOfALongRecordIsRangeTested) {
  // 300 counts of 100 and one bad count, wherever it stands, that turns negative without
  // raising any flag.
  struct Row {
    const char* name;
    std::uint8_t dtEnabled;
    float ownDeadTime;
    bool apply;
    std::int32_t bad;
  };
  for (const Row& row : {Row{"apply", 0, 0.0F, true, 5000000}, Row{"undo", 1, -5e-4F, false, 1000},
                         Row{"undo then apply, in the undo", 1, -5e-4F, true, 1000},
                         Row{"undo then apply, in the apply", 1, 0.0F, true, 5000000}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> errors;
    for (std::size_t at = 0; at < 300; ++at) {
      std::vector<std::int32_t> counts(300, 100);
      counts[at] = row.bad;
      FileImage image = FileImage::FromBytes(BuildFile(8, {Osl(counts, row.dtEnabled, row.ownDeadTime)}));
      errors.push_back(Rewrite(image, 8, row.apply, 100.0L));
    }
    EXPECT_THAT(errors, Each(StrEq("Corrected count out of range in record 1")));
  }
}

TEST(Rewrite, EveryUndoComesBeforeAnyApply) {
  // Channel time 1 s, own dead time -2^-20 s, new dead time 1 ms. The first count's undo gives
  // 1001, whose apply turns negative; the second count's undo divides by 1 - 1, which comes
  // first because the whole record is undone before any count is applied.
  RecordFields r = Osl({1000, 1 << 20}, 1, -std::ldexp(1.0F, -20));
  r.RangeEnd = 2.0F;
  for (const int version : {6, 7, 8}) {
    SCOPED_TRACE(version);
    const std::vector<std::uint8_t> bytes = BuildFile(version, {r});
    FileImage image = FileImage::FromBytes(bytes);
    EXPECT_THAT([&] { RewriteDeadTime(image, version, true, 1e6L); },
                Throws<BinxError>(Property(&BinxError::Kind, ErrorKind::DivisionByZero)));
    EXPECT_TRUE(std::ranges::equal(image.Bytes(), bytes));
  }
}

class PointCountBoundary : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Versions, PointCountBoundary, ::testing::Values(6, 7, 8));

TEST_P(PointCountBoundary, TheLastAcceptedPointCountIsThenShortOfBytes) {
  struct Row {
    std::int32_t pointCount;
    ErrorKind kind;
  };
  for (const Row row : {Row{536'870'909, ErrorKind::StreamRead}, Row{536'870'910, ErrorKind::RangeCheck}}) {
    SCOPED_TRACE(row.pointCount);
    RecordFields huge = Osl({7, 8, 9});
    huge.PointCount = row.pointCount;
    FileImage image = FileImage::FromBytes(BuildFile(GetParam(), {Osl({1}), huge}));
    EXPECT_THAT([&] { RewriteDeadTime(image, GetParam(), true, 100.0L); },
                Throws<BinxError>(Property(&BinxError::Kind, row.kind)));
  }
}

TEST(Rewrite, LongRecordsMatchTheCountByCountFormula) {
  // The whole-record fast path must give exactly what the formula gives for each count.
  std::vector<std::int32_t> counts;
  std::uint32_t state = 12345;
  for (int i = 0; i < 5000; ++i) {
    state = state * 1664525U + 1013904223U;
    counts.push_back(static_cast<std::int32_t>(state % 400000U));
  }
  const float own = 31.3e-9F;
  RecordFields r = Osl(counts, 1, own);
  r.RangeEnd = 3.0F;
  FileImage image = FileImage::FromBytes(BuildFile(8, {r}));
  ASSERT_EQ(Rewrite(image, 8, true, 24.7L), "");
  const std::vector<std::int32_t> result = Decode(image, 8)[0].Counts;

  const double t = static_cast<double>(3.0L / 5000);
  const long double tau = NewDeadTimeFor(24.7L);
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const long double c = counts[i];
    const long double u = std::llrint((c * t) / (c * static_cast<long double>(own) + t));
    ASSERT_EQ(result[i], std::llrint((u * t) / (t - u * tau))) << "count " << i;
  }
}

}  // namespace
}  // namespace binx
