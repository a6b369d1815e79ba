#include "app/record_impact.h"
#include "core/binx_error.h"
#include "core/dead_time_rewrite.h"
#include "tests/support/record_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::Curve;
using binx::testing::RecordFields;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Optional;
using W = ImpactWarningKind;

OpenedFile Opened(int version, const std::vector<std::uint8_t>& bytes) {
  return OpenedFile{"run.binx", version, FileImage::FromBytes(bytes), {}};
}

RecordFields Stored(RecordFields r, std::uint8_t dtEnabled, float deadTime) {
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  return r;
}

// Each record's counts as the file holds them.
std::vector<std::vector<std::int32_t>> CountsOf(const OpenedFile& file) {
  std::vector<std::vector<std::int32_t>> all;
  for (const ListedRecord& r : ListRecords(file).Records) all.push_back(ReadRecordCounts(file, r.Report, false, 0).Stored);
  return all;
}

// The file's counts after the core's own rewrite of a copy, or the rewrite's message.
struct Rewritten {
  std::vector<std::vector<std::int32_t>> Counts;
  std::optional<std::string> Error;
};

Rewritten RewriteCopy(int version, const std::vector<std::uint8_t>& bytes, bool apply, Extended ns) {
  OpenedFile copy = Opened(version, bytes);
  try {
    RewriteDeadTime(copy.Image, version, apply, ns);
  } catch (const BinxError& error) {
    return {{}, error.what()};
  }
  return {CountsOf(copy), std::nullopt};
}

struct ImpactCase {
  const char* Name;
  RecordFields Record;
  bool Apply;
  Extended DeadTimeNs;
  bool Correctable;
  double ChannelTime;        // seconds, for a correctable record whose channel time computes
  std::int64_t PeakChannel;  // 0: no peak rate
  std::vector<W> Warnings;
};

const std::vector<ImpactCase>& Cases() {
  static const std::vector<ImpactCase> cases{
      {"bright", Curve(1, 0, 1, 1, {1000000, 2000000, 500000, 0}), true, 24.7L, true, 0.25, 2, {W::LoadLarge}},
      {"negative count", Curve(1, 0, 1, 1, {-900000, 2000000, 20, 0}), true, 24.7L, true, 0.25, 2, {W::LoadLarge}},
      {"dim", Curve(2, 0, 1, 1, {10, 20, 5, 3}), true, 24.7L, true, 0.25, 2, {}},
      {"dim change shows", Curve(1, 0, 2, 1, {20000, 12000, 30000, 5}), true, 24.7L, true, 0.5, 3, {}},
      {"ramp", Curve(0, 20, 520, 5, {100, 4000000, 300000, 9}), true, 30.0L, true, 25.0, 2, {W::RampType}},
      {"corrected, re-corrected", Stored(Curve(1, 0, 1, 1, {40000, 300000, 7, 1500000}), 1, 24.7e-9F), true, 30.0L,
       true, 0.25, 4, {W::LoadLarge}},
      {"corrected, saved uncorrected", Stored(Curve(1, 0, 1, 1, {40000, 300000, 7, 1500000}), 1, 24.7e-9F), false,
       0.0L, true, 0.25, 4, {W::LoadLarge}},
      {"corrected, larger load stored", Stored(Curve(1, 0, 1, 1, {3000000, 10, 1, 1}), 1, 30e-9F), true, 5.0L, true,
       0.25, 1, {W::LoadLarge}},
      {"uncorrected, saved uncorrected", Curve(1, 0, 1, 1, {40000, 300000, 7, 1500000}), false, 0.0L, true, 0.25, 4,
       {}},
      {"dead fraction 1 and more", Curve(1, 0, 1, 1, {9000000, 100, 8333334, 5}), true, 30.0L, true, 0.25, 1,
       {W::LoadFails, W::SaveFails}},
      {"count beyond 32 bits", Curve(1, 0, 2000, 1, {2100000000, 7}), true, 30.0L, true, 1000.0, 1, {W::SaveFails}},
      {"no channel time", Curve(0, 0, 400, 0, {5, 6}), true, 24.7L, true, 0.0, 0, {W::RampType, W::SaveFails}},
      {"TRPOSL", Curve(6, 0, 1, 1, {5000, 80000, 200, 0}), true, 24.7L, true, 0.25, 2, {W::GatedType}},
      {"POSL", Curve(10, 0, 1, 1, {5000, 80000, 200, 0}), true, 24.7L, true, 0.25, 2, {W::GatedType}},
      {"stored dead time 0", Stored(Curve(1, 0, 1, 1, {400000, 3}), 1, 0.0F), true, 24.7L, true, 0.5, 1,
       {W::StoredDeadTimeOdd}},
      {"stored dead time negative", Stored(Curve(1, 0, 1, 1, {400000, 3}), 1, -5e-9F), true, 24.7L, true, 0.5, 1,
       {W::StoredDeadTimeOdd}},
      {"stored dead time above 1 µs", Stored(Curve(1, 0, 1, 1, {400, 3}), 1, 2e-6F), true, 24.7L, true, 0.5, 1,
       {W::StoredDeadTimeOdd}},
      {"stored dead time NaN", Stored(Curve(1, 0, 1, 1, {400, 3}), 1, std::nanf("")), true, 24.7L, true, 0.5, 0,
       {W::StoredDeadTimeOdd, W::SaveFails}},
      {"not correctable", Curve(3, 0, 1, 1, {5000000, 2}), true, 24.7L, false, 0.0, 0, {}},
      {"dead time overflows", Curve(1, 0, 1, 1, {50, 2}), true, 1e48L, true, 0.0, 0, {W::SaveFails}},
  };
  return cases;
}

struct Expected {
  std::optional<double> Largest;
  std::optional<std::int64_t> LargestChannel;
  std::optional<double> Total;
  std::vector<std::int64_t> Over;
  std::int64_t Changed = 0;
};

// The figures as their definitions give them, from the stored and the rewritten counts.
Expected FiguresOf(const std::vector<std::int32_t>& stored, const std::vector<std::int32_t>& saved,
                   const std::vector<double>& thresholds) {
  Expected e;
  e.Over.assign(thresholds.size(), 0);
  std::int64_t storedSum = 0;
  std::int64_t savedSum = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    storedSum += stored[i];
    savedSum += saved[i];
    e.Changed += saved[i] != stored[i];
    if (stored[i] <= 0) continue;
    const double change = (double(saved[i]) - double(stored[i])) / double(stored[i]) * 100.0;
    if (!e.Largest || std::abs(change) > std::abs(*e.Largest)) {
      e.Largest = change;
      e.LargestChannel = static_cast<std::int64_t>(i) + 1;
    }
    for (std::size_t k = 0; k < thresholds.size(); ++k) e.Over[k] += std::abs(change) > thresholds[k];
  }
  if (!e.Largest) e.Largest = 0.0;
  if (storedSum != 0) e.Total = double(savedSum - storedSum) / double(storedSum) * 100.0;
  return e;
}

double LargestLoad(const std::vector<std::int32_t>& m, float tau, double t) {
  double largest = -INFINITY;
  for (const std::int32_t c : m) largest = std::max(largest, double(c) * double(tau) / t);
  return largest;
}

class RecordImpactTest : public ::testing::TestWithParam<int> {};

TEST_P(RecordImpactTest, EveryFigureIsWhatTheRewriteStores) {
  const int v = GetParam();
  for (const ImpactCase& row : Cases()) {
    SCOPED_TRACE(row.Name);
    const std::vector<std::uint8_t> bytes = BuildFile(v, {row.Record});
    const OpenedFile file = Opened(v, bytes);
    ImpactSettings settings;
    settings.ApplyCorrection = row.Apply;
    settings.RequestedDeadTimeNs = row.DeadTimeNs;
    settings.ThresholdsPercent = {0.1, 1.0, 5.0, 20.0};
    const FileImpact impact = ImpactOfFile(file, ListRecords(file), settings);
    EXPECT_THAT(file.Image.Bytes(), ElementsAreArray(bytes));
    ASSERT_EQ(impact.Records.size(), 1U);
    const RecordImpact& r = impact.Records[0];
    EXPECT_EQ(r.Number, 1);
    EXPECT_EQ(r.Correctable, row.Correctable);
    std::vector<W> kinds;
    for (const ImpactWarning& w : r.Warnings) {
      kinds.push_back(w.Kind);
      EXPECT_THAT(w.Text, EndsWith("."));
      EXPECT_THAT(w.Text, Not(HasSubstr(". "))) << "one sentence";
    }
    EXPECT_THAT(kinds, ElementsAreArray(row.Warnings));

    const Rewritten saved = RewriteCopy(v, bytes, row.Apply, row.DeadTimeNs);
    EXPECT_EQ(r.SaveFailure, saved.Error);
    EXPECT_EQ(impact.RecordsFailing, saved.Error ? 1 : 0);
    const std::vector<std::int32_t> stored = CountsOf(file)[0];
    // The uncorrected counts are what the rewrite's undo step leaves.
    const Rewritten undone = RewriteCopy(v, bytes, false, 0);
    if (row.PeakChannel == 0) {
      EXPECT_EQ(r.PeakRateCps, std::nullopt);
      EXPECT_EQ(r.PeakChannel, std::nullopt);
      EXPECT_EQ(r.DeadFractionNew, std::nullopt);
    } else {
      ASSERT_FALSE(undone.Error);
      const std::vector<std::int32_t>& m = undone.Counts[0];
      EXPECT_THAT(r.ChannelTimeSeconds, Optional(row.ChannelTime));
      const auto peak = std::max_element(m.begin(), m.end());
      EXPECT_THAT(r.PeakChannel, Optional(peak - m.begin() + 1));
      EXPECT_THAT(r.PeakRateCps, Optional(::testing::DoubleEq(*peak / row.ChannelTime)));
      const float storedTau = row.Record.DeadTime;
      EXPECT_THAT(r.DeadFractionStored,
                  Optional(::testing::DoubleEq(row.Record.DTenabled == 1 ? LargestLoad(m, storedTau, row.ChannelTime) : 0.0)));
      EXPECT_THAT(r.DeadFractionNew,
                  Optional(::testing::DoubleEq(
                      row.Apply ? LargestLoad(m, NewDeadTimeFor(row.DeadTimeNs), row.ChannelTime) : 0.0)));
    }

    if (saved.Error || !row.Correctable) {
      EXPECT_EQ(r.LargestChangePercent, std::nullopt);
      EXPECT_EQ(r.TotalChangePercent, std::nullopt);
      EXPECT_EQ(r.ChannelsChanged, 0);
      if (!row.Correctable) {
        EXPECT_EQ(r.ChannelTimeSeconds, std::nullopt);
        EXPECT_EQ(r.DeadFractionStored, std::nullopt);
        EXPECT_EQ(impact.CorrectableRecords, 0);
      }
      continue;
    }
    const Expected e = FiguresOf(stored, saved.Counts[0], settings.ThresholdsPercent);
    EXPECT_THAT(r.LargestChangePercent, Optional(Eq(*e.Largest)));
    EXPECT_EQ(r.LargestChangeChannel, e.LargestChannel);
    EXPECT_EQ(r.TotalChangePercent, e.Total);
    EXPECT_THAT(r.ChannelsOver, ElementsAreArray(e.Over));
    EXPECT_EQ(r.ChannelsChanged, e.Changed);
    EXPECT_EQ(impact.RecordsChanged, e.Changed > 0 ? 1 : 0);
    EXPECT_EQ(impact.LargestChangeIndex, std::optional<std::size_t>(0));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, RecordImpactTest, ::testing::Values(6, 7, 8));

TEST(RecordImpact, AnRoiRecordIsNotCorrectableAndACutShortBodyFailsTheSave) {
  const std::vector<std::uint8_t> roi = BuildFile(8, {Curve(1, 0, 1, 1, {5, 6}), binx::testing::Roi(2)});
  const OpenedFile withRoi = Opened(8, roi);
  const FileImpact impact = ImpactOfFile(withRoi, ListRecords(withRoi), ImpactSettings{true, 24.7L});
  ASSERT_EQ(impact.Records.size(), 2U);
  EXPECT_FALSE(impact.Records[1].Correctable);
  EXPECT_TRUE(impact.Records[1].Warnings.empty());
  EXPECT_EQ(impact.CorrectableRecords, 1);

  // The last record's counts end a byte early: the rewrite stops there, the listing does not.
  std::vector<std::uint8_t> cut = BuildFile(7, {Curve(1, 0, 1, 1, {5, 6}), Curve(1, 0, 1, 1, {7, 8})});
  cut.pop_back();
  const Rewritten saved = RewriteCopy(7, cut, true, 24.7L);
  ASSERT_TRUE(saved.Error);
  const OpenedFile file = Opened(7, cut);
  const FileImpact cutImpact = ImpactOfFile(file, ListRecords(file), ImpactSettings{true, 24.7L});
  ASSERT_EQ(cutImpact.Records.size(), 2U);
  EXPECT_EQ(cutImpact.Records[0].SaveFailure, std::nullopt);
  EXPECT_EQ(cutImpact.Records[1].SaveFailure, saved.Error);
}

std::vector<RecordFields> FourRecords() {
  return {Curve(1, 0, 1, 1, {1000000, 2000000, 500000, 0}), Curve(1, 0, 1, 1, {10, 20, 5, 3}),
          Curve(1, 0, 1, 1, {400, 300, 200, 100}), Curve(3, 0, 1, 1, {5, 6}),
          Curve(2, 0, 1, 1, {50, 20, 5, 3})};
}

struct LineCase {
  const char* Name;
  std::vector<RecordFields> Records;
  ImpactSettings Settings;
  const char* Separator;
  const char* Line;
};

TEST(ImpactLine, AnswersWhetherTheDeadTimeMattersInOneLine) {
  const std::vector<LineCase> cases{
      {"correction", FourRecords(), {true, 24.7L}, ".",
       "Correcting with 24.7 ns instead of as stored changes the largest count by 24.63 % (record 1, channel 2) "
       "and the summed signal of 3 of 4 records by less than 1 %"},
      {"comma, a higher bar", FourRecords(), {true, 24.74L, {0.1}, 20.5}, ",",
       "Correcting with 24,74 ns instead of as stored changes the largest count by 24,68 % (record 1, channel 2) "
       "and the summed signal of 4 of 4 records by less than 20,5 %"},
      {"uncorrected as stored", FourRecords(), {false, 0.0L}, ".",
       "Saving uncorrected instead of as stored changes no count"},
      {"corrected as stored",
       {Stored(Curve(1, 0, 1, 1, {40000, 300000, 7, 1500000}), 1, 24.7e-9F), Curve(1, 0, 1, 1, {5, 6})},
       {false, 0.0L}, ".",
       "Saving uncorrected instead of as stored changes the largest count by -12.91 % (record 1, channel 4) "
       "and the summed signal of 1 of 2 records by less than 1 %"},
      {"nothing correctable", {Curve(3, 0, 1, 1, {5, 6}), Curve(9, 0, 1, 1, {5, 6})}, {true, 24.7L}, ".",
       "No record of the file takes a dead-time correction, so a save changes no count"},
      {"no number", FourRecords(), {true, std::nullopt}, ".",
       "The dead time does not read as a number, so what a save would change cannot be worked out"},
      {"failures",
       {Curve(1, 0, 1, 1, {5, 6}), Curve(1, 0, 0.5F, 1, {9000000, 6}), Curve(1, 0, 0.5F, 1, {9000000, 6})},
       {true, 30.0L}, ".",
       "Correcting with 30 ns instead of as stored changes no count, but a save would stop at record 2: "
       "Corrected count out of range in record 2 (and 1 other record would fail)"},
  };
  for (const LineCase& row : cases) {
    SCOPED_TRACE(row.Name);
    const OpenedFile file = Opened(8, BuildFile(8, row.Records));
    const FileImpact impact = ImpactOfFile(file, ListRecords(file), row.Settings);
    EXPECT_EQ(ImpactLine(impact, row.Settings, row.Separator), row.Line);
  }
}

TEST(ImpactOfFile, TellsItsProgressAndStopsWhenAsked) {
  const std::vector<RecordFields> records(130, Curve(1, 0, 1, 1, {400, 300}));
  const OpenedFile file = Opened(8, BuildFile(8, records));
  const RecordListing listing = ListRecords(file);
  std::vector<std::size_t> seen;
  const FileImpact all = ImpactOfFile(file, listing, ImpactSettings{true, 24.7L}, [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, 130U);
    seen.push_back(done);
    return true;
  });
  EXPECT_EQ(all.Records.size(), 130U);
  EXPECT_THAT(seen, ::testing::ElementsAre(0, 64, 128, 130));
  EXPECT_EQ(all.RecordsChanged, 0);
  EXPECT_EQ(all.CorrectableRecords, 130);

  const FileImpact stopped = ImpactOfFile(file, listing, ImpactSettings{true, 24.7L},
                                          [](std::size_t done, std::size_t) { return done < 64; });
  EXPECT_EQ(stopped.Records.size(), 64U);
}

}  // namespace
}  // namespace binx::app
