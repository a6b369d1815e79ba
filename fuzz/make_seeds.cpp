#include "rewrite_request.h"

#include "core/binx_layout.h"
#include "tests/support/record_builder.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

// Writes the seed corpora of the fuzz harnesses: DIR/open_survey holds BINX files, and
// DIR/rewrite the same files behind the bytes that choose the save made of them.
namespace {

namespace fs = std::filesystem;
using binx::testing::BuildFile;
using binx::testing::BuildRecord;
using binx::testing::FloatFromBits;
using binx::testing::RecordFields;
using binx::testing::WithLength;
using binx::testing::WithPointCount;
using binx::testing::WithRecType;

using Bytes = std::vector<std::uint8_t>;

struct Seed {
  std::string Name;
  Bytes File;
  // The saves tried on it first; any save fits any file.
  std::vector<Bytes> Saves;
};

const float Stored100Ns = FloatFromBits(0x33D6BF95);
const float QuietNaN = FloatFromBits(0x7FC00000);
const float SignallingNaN = FloatFromBits(0x7FA00000);
const float Infinity = std::numeric_limits<float>::infinity();

std::uint8_t Row(binx::Extended deadTimeNs) {
  for (std::size_t i = 0; i < binx::fuzz::InterestingDeadTimesNs.size(); ++i) {
    const binx::Extended row = binx::fuzz::InterestingDeadTimesNs[i];
    if (row == deadTimeNs && std::signbit(row) == std::signbit(deadTimeNs)) return static_cast<std::uint8_t>(i);
  }
  std::fprintf(stderr, "no row for a dead time of %Lg ns\n", deadTimeNs);
  std::exit(1);
}

Bytes Apply(binx::Extended deadTimeNs) { return binx::fuzz::EncodeRow(true, Row(deadTimeNs)); }
Bytes Clear() { return binx::fuzz::EncodeRow(false, Row(0.0L)); }

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Cut(Bytes bytes, std::size_t dropped) {
  bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(dropped), bytes.end());
  return bytes;
}

RecordFields Record(std::uint8_t measType, std::vector<std::int32_t> counts, std::uint8_t dtEnabled = 0,
                  float deadTime = 0.0F) {
  RecordFields fields;
  fields.MeasType = measType;
  fields.DTenabled = dtEnabled;
  fields.DeadTime = deadTime;
  fields.Counts = std::move(counts);
  return fields;
}

RecordFields Osl(std::vector<std::int32_t> counts, std::uint8_t dtEnabled = 0, float deadTime = 0.0F) {
  return Record(1, std::move(counts), dtEnabled, deadTime);
}

RecordFields OfType(std::uint8_t measType, std::uint8_t dtEnabled, float deadTime) {
  return Record(measType, {7, 70, 700}, dtEnabled, deadTime);
}

RecordFields WithRange(RecordFields fields, float start, float end, float rampRate) {
  fields.RangeStart = start;
  fields.RangeEnd = end;
  fields.RampRate = rampRate;
  return fields;
}

RecordFields WithVersion(RecordFields fields, std::uint16_t version) {
  fields.Version = version;
  return fields;
}

std::vector<Seed> Seeds() {
  const RecordFields workedExample = Osl({0, 1000, 1000000, 2000000});
  std::vector<std::int32_t> ramp(250);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int32_t>(10000 + i * 3997);

  return {
      {"v8_worked_example", BuildFile(8, {workedExample}), {Apply(100), Clear()}},
      {"v8_worked_example_corrected", BuildFile(8, {Osl({0, 1000, 1666667, 10000000}, 1, Stored100Ns)}),
       {Clear(), Apply(100)}},
      {"v6_uncorrected", BuildFile(6, {Osl({10, 20, 30, 40})}), {Apply(50), Clear()}},
      {"v7_corrected_consistent",
       BuildFile(7, {OfType(2, 1, Stored100Ns), Osl({1666660, 3}, 1, Stored100Ns)}), {Apply(100), Clear()}},
      {"v8_dead_times_differ", BuildFile(8, {Osl({5, 6}, 0, 0.0F), Osl({5, 6}, 0, 24.7e-9F)}),
       {Apply(24.7L), Clear()}},
      {"v8_dtenabled_differs", BuildFile(8, {Osl({5, 6}, 1, Stored100Ns), Osl({5, 6}, 0, Stored100Ns)}),
       {Clear(), Apply(-100)}},
      {"v6_not_correctable_between",
       BuildFile(6, {OfType(9, 1, 1e-6F), OfType(1, 1, Stored100Ns), OfType(4, 0, 0.0F), OfType(13, 2, QuietNaN),
                     OfType(2, 1, Stored100Ns), OfType(255, 1, SignallingNaN), OfType(3, 0, 5e-8F)}),
       {Apply(50), Clear()}},
      {"v7_nothing_correctable", BuildFile(7, {OfType(3, 1, 1e-7F), OfType(4, 0, 0.0F), OfType(9, 1, 2e-7F)}),
       {Apply(100), Clear()}},
      {"v7_ramp", BuildFile(7, {WithRange(Record(0, ramp), 0.0F, 500.0F, 5.0F)}),
       {Apply(50), binx::fuzz::EncodeExtended(true, 1e-40L)}},
      {"v8_ramp_zero_rate",
       BuildFile(8, {WithRange(Record(5, {1, 2, 3}), 0.0F, 10.0F, 0.0F)}),
       {Clear(), Apply(100)}},
      {"v6_truncated_last_header",
       Concat(BuildFile(6, {Osl({1, 2}, 1, Stored100Ns), Osl({3}, 0, 0.0F)}),
              Cut(BuildRecord(6, Osl({4}, 0, 0.0F)), 447 + 4 - 100)),
       {Apply(100), Clear()}},
      {"v8_truncated_counts", Cut(BuildFile(8, {Osl({1, 2}), Osl({3, 4, 5, 6})}), 6), {Apply(100), Clear()}},
      {"v7_trailing_bytes", Concat(BuildFile(7, {Osl({1, 2})}), Bytes(10, 0xA5)), {Apply(100), Clear()}},
      {"v8_version_word_only", Bytes{8, 0}, {Apply(100)}},
      {"v5_unsupported", BuildFile(6, {WithVersion(Osl({1}), 5)}), {Apply(100)}},
      {"v6_later_version_word_8", BuildFile(6, {Osl({1}), WithVersion(Osl({2, 3}), 8)}),
       {Apply(100), Clear()}},
      {"v7_negative_point_count", BuildFile(7, {Osl({1, 2}), WithPointCount(Record(4, {}), -1)}),
       {Apply(100), Clear()}},
      {"v8_point_count_limit", BuildFile(8, {Osl({1}), WithPointCount(Osl({2}), binx::PointCountLimit)}),
       {Apply(100)}},
      {"v8_point_count_below_limit",
       BuildFile(8, {Osl({1}), WithPointCount(Osl({2}), binx::PointCountLimit - 1)}), {Apply(100)}},
      {"v6_quiet_nan_dead_time", BuildFile(6, {Osl({1}, 1, Stored100Ns), Osl({2}, 1, QuietNaN)}),
       {Apply(100), Clear()}},
      {"v8_signalling_nan_reference", BuildFile(8, {Osl({1, 2}, 1, SignallingNaN), OfType(4, 1, 0.0F)}),
       {Clear(), Apply(100)}},
      {"v7_infinite_dead_times", BuildFile(7, {Osl({1, 2}, 1, Infinity), Osl({0}, 1, Infinity)}),
       {Clear(), Apply(100)}},
      {"v6_zero_channel_time",
       BuildFile(6, {WithRange(Osl({0, 5}, 1, Stored100Ns), 1.0F, 1.0F, 1.0F)}),
       {Clear(), Apply(0)}},
      {"v8_zero_point_count", BuildFile(8, {OfType(3, 0, 0.0F), Record(2, {})}),
       {Clear(), Apply(100)}},
      {"v7_dtenabled_2", BuildFile(7, {Osl({100, 200}, 2, Stored100Ns), Osl({300}, 2, Stored100Ns)}),
       {Clear(), Apply(100)}},
      {"v8_count_beyond_32_bits", BuildFile(8, {Osl({0, 1000, 2499999, 0})}), {Apply(100)}},
      {"v8_negative_denominator", BuildFile(8, {Osl({0, 1000, 5000000, 0})}), {Apply(100)}},
      {"v8_zero_denominator", BuildFile(8, {Osl({1, 2})}), {Apply(2.5e8L)}},
      {"v7_extreme_counts",
       BuildFile(7, {Osl({std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), -1, 1},
                         1, 1e-9F)}),
       {Clear(), Apply(1e-9L)}},
      {"v6_signed_zero_dead_times", BuildFile(6, {Osl({1}, 0, 0.0F), Osl({2}, 0, -0.0F)}),
       {Apply(-0.0L), Clear()}},
      {"v6_subnormal_dead_time", BuildFile(6, {Osl({1}, 1, FloatFromBits(1)), Osl({2}, 1, FloatFromBits(1))}),
       {Clear(), Apply(1e-45L)}},
      {"v8_negative_dead_time", BuildFile(8, {Osl({1000000}, 1, -Stored100Ns)}),
       {Clear(), binx::fuzz::EncodeDouble(true, -100.0)}},
      {"v8_roi_between_curves",
       BuildFile(8, {Osl({100, 200}, 1, Stored100Ns), binx::testing::Roi(3), Osl({300}, 1, Stored100Ns)}),
       {Apply(100), Clear()}},
      {"v8_roi_length_zero_first",
       BuildFile(8, {WithLength(binx::testing::Roi(2), 0), Osl({5, 6}, 0, 0.0F), binx::testing::Roi(0)}),
       {Apply(100), Clear()}},
      {"v8_roi_cut_short", Cut(BuildFile(8, {Osl({1}), binx::testing::Roi(2)}), 5), {Apply(100)}},
      {"v8_rectype_1_and_7", BuildFile(8, {WithRecType(Osl({1}), 1), WithRecType(Osl({2}, 1, Stored100Ns), 7)}),
       {Apply(100)}},
      {"v7_byte_14_is_128", BuildFile(7, {WithRecType(Osl({1}, 1, Stored100Ns), 128), Osl({2})}),
       {Apply(100), Clear()}},
      {"v7_huge_request", BuildFile(7, {Osl({1, 2})}),
       {binx::fuzz::EncodeRow(false, Row(3.5e47L)), Apply(3.4028234e47L), Apply(3.4028236e47L)}},
  };
}

bool WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  std::error_code error;
  fs::create_directories(root / "open_survey", error);
  if (!error) fs::create_directories(root / "rewrite", error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", root.c_str(), error.message().c_str());
    return 1;
  }

  std::size_t written = 0;
  for (const Seed& seed : Seeds()) {
    if (!WriteFile(root / "open_survey" / (seed.Name + ".binx"), seed.File)) return 1;
    ++written;
    for (std::size_t i = 0; i < seed.Saves.size(); ++i) {
      const fs::path path = root / "rewrite" / (seed.Name + "_" + std::to_string(i) + ".seed");
      if (!WriteFile(path, Concat(seed.Saves[i], seed.File))) return 1;
      ++written;
    }
  }
  std::printf("%zu seeds written to %s\n", written, root.c_str());
  return 0;
}
