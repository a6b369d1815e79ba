// Writes the two example BINX files that the help text names into the directory given as the
// only argument: LMtest_withoutDT.binx (two uncorrected records) and
// LMtest_with_and_withoutDT.binx (those two, then two records of a second aliquot stored
// dead-time corrected). The counts are what a photomultiplier with a dead time of 24.7 ns
// would record for synthetic OSL decays and TL glow curves.

#include "core/binx_layout.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "core/little_endian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Version 7: the help text that names these files says the program works with versions 6
// and 7, so the examples are of the newer of the two.
constexpr std::int32_t kVersion = 7;
constexpr std::int32_t kChannels = 250;
constexpr double kDetectorDeadTime = 24.7e-9;  // seconds
constexpr binx::Extended kDetectorDeadTimeNs = 24.7L;
constexpr std::uint8_t kTL = 0;
constexpr std::uint8_t kOSL = 1;

// The committed files are compared byte for byte with freshly generated ones, so nothing
// that decides a count may depend on the maths library: this exp uses only correctly
// rounded operations (multiply, add, divide, nearbyint, ldexp).
double Exp(double x) {
  if (x < -746.0) return 0.0;
  if (x > 710.0) return std::numeric_limits<double>::infinity();
  constexpr double kLog2e = 1.4426950408889634;
  constexpr double kLn2Hi = 0.693147180369123816490;  // ln 2 split so that k * kLn2Hi is exact
  constexpr double kLn2Lo = 1.90821492927058770002e-10;
  const double k = std::nearbyint(x * kLog2e);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= 0.35
  double term = 1.0;
  double sum = 1.0;
  for (int n = 1; n <= 20; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

// SplitMix64: tiny, and its output is fixed by its definition, unlike std:: distributions.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed) {}

  double Uniform() {  // [0, 1)
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }

  // Photon counts: Knuth's product of uniforms where the mean is small, and the normal
  // approximation (a sum of twelve uniforms) where it is large enough for it to hold.
  std::int64_t Poisson(double mean) {
    if (mean < 30.0) {
      const double limit = Exp(-mean);
      std::int64_t k = 0;
      double product = Uniform();
      while (product > limit) {
        ++k;
        product *= Uniform();
      }
      return k;
    }
    double z = -6.0;
    for (int i = 0; i < 12; ++i) z += Uniform();
    const double value = std::round(mean + std::sqrt(mean) * z);
    return value < 0.0 ? 0 : static_cast<std::int64_t>(value);
  }

 private:
  std::uint64_t state_;
};

// What the photomultiplier records in a channel of length channelTime when true photons
// arrive: a non-paralysable detector loses N·τ/t of them.
std::vector<std::int32_t> Observe(std::span<const double> meanTrueCounts, double channelTime,
                                  std::uint64_t seed) {
  Noise noise(seed);
  std::vector<std::int32_t> observed;
  observed.reserve(meanTrueCounts.size());
  for (const double mean : meanTrueCounts) {
    const double trueCounts = static_cast<double>(noise.Poisson(mean));
    const double recorded = trueCounts / (1.0 + trueCounts * kDetectorDeadTime / channelTime);
    observed.push_back(static_cast<std::int32_t>(std::round(recorded)));
  }
  return observed;
}

struct DecayComponent {
  double InitialRate;  // counts per second at the start of stimulation
  double Lifetime;     // seconds
};

struct OslMeasurement {
  DecayComponent Fast;
  DecayComponent Medium;
  DecayComponent Slow;
  double Background;  // counts per second
  std::uint64_t Seed;
};

constexpr float kOslStimulationTime = 40.0F;  // seconds

// Each component integrated exactly over the channel, so that a fast decay is not
// overestimated in the first channels.
std::vector<double> OslMeans(const OslMeasurement& m) {
  const double channelTime = static_cast<double>(kOslStimulationTime) / kChannels;
  std::vector<double> means;
  for (int i = 0; i < kChannels; ++i) {
    const double start = i * channelTime;
    const double end = (i + 1) * channelTime;
    double mean = m.Background * channelTime;
    for (const DecayComponent& c : {m.Fast, m.Medium, m.Slow}) {
      mean += c.InitialRate * c.Lifetime * (Exp(-start / c.Lifetime) - Exp(-end / c.Lifetime));
    }
    means.push_back(mean);
  }
  return means;
}

struct GlowPeak {
  double PeakRate;         // counts per second at the maximum
  double PeakTemperature;  // °C
  double ActivationEnergy; // eV
};

struct TlMeasurement {
  GlowPeak Low;
  GlowPeak Main;
  GlowPeak Shoulder;
  double IncandescenceAt500;  // counts per second of thermal glow at the end of the ramp
  double Background;          // counts per second
  std::uint64_t Seed;
};

constexpr float kTlEndTemperature = 500.0F;  // °C, from 0
constexpr float kTlHeatingRate = 5.0F;       // °C per second

// First-order kinetics in the closed form of Kitis et al. (1998), temperatures in kelvin.
double GlowPeakRate(const GlowPeak& p, double celsius) {
  constexpr double kBoltzmann = 8.617333262e-5;  // eV per kelvin
  const double t = celsius + 273.15;
  const double tm = p.PeakTemperature + 273.15;
  const double w = p.ActivationEnergy / (kBoltzmann * t) * ((t - tm) / tm);
  const double delta = 2.0 * kBoltzmann * t / p.ActivationEnergy;
  const double deltaM = 2.0 * kBoltzmann * tm / p.ActivationEnergy;
  return p.PeakRate * Exp(1.0 + w - (t * t) / (tm * tm) * Exp(w) * (1.0 - delta) - deltaM);
}

std::vector<double> TlMeans(const TlMeasurement& m) {
  const double channelTime = static_cast<double>(kTlEndTemperature) / kTlHeatingRate / kChannels;
  const double channelWidth = static_cast<double>(kTlEndTemperature) / kChannels;
  std::vector<double> means;
  for (int i = 0; i < kChannels; ++i) {
    const double celsius = (i + 0.5) * channelWidth;
    double rate = m.Background + m.IncandescenceAt500 * Exp((celsius - 500.0) / 30.0);
    for (const GlowPeak& p : {m.Low, m.Main, m.Shoulder}) rate += GlowPeakRate(p, celsius);
    means.push_back(rate * channelTime);
  }
  return means;
}

// The whole record header of version 7 as BINX readers walk it, by byte offset. A string is
// a length byte followed by a fixed number of characters. Fields left out here are zero: no
// bleaching, pulsing, gating, photon timing, XRF or filter data.
namespace v7 {
constexpr std::size_t HeaderSize = 447;
constexpr std::size_t Length = 2;      // int32: this record's bytes, header and counts
constexpr std::size_t Previous = 6;    // int32: the Length of the record before, 0 for the first
constexpr std::size_t PointCount = 10; // int32
constexpr std::size_t Run = 14;        // int16
constexpr std::size_t Set = 16;        // int16
constexpr std::size_t Position = 18;   // int16
constexpr std::size_t Sample = 28;     // 20 characters
constexpr std::size_t Comment = 49;    // 80 characters
constexpr std::size_t SystemId = 130;  // int16
constexpr std::size_t FileName = 132;  // 100 characters
constexpr std::size_t User = 233;      // 30 characters
constexpr std::size_t Time = 264;      // 6 characters, hhmmss
constexpr std::size_t Date = 271;      // 6 characters, ddmmyy
constexpr std::size_t DataType = 278;  // uint8
constexpr std::size_t Norm1 = 284;     // float ×3, then the background level
constexpr std::size_t Tag = 302;       // uint8: 1 selected
constexpr std::size_t MeasType = 323;  // uint8
constexpr std::size_t LightSource = 324;       // uint8
constexpr std::size_t LightPower = 325;        // float, percent
constexpr std::size_t RangeStart = 329;        // float
constexpr std::size_t RangeEnd = 333;          // float
constexpr std::size_t RampRate = 337;          // float
constexpr std::size_t Temperature = 341;       // int16, °C
constexpr std::size_t MeasuredTemperature = 343;  // int16, °C
constexpr std::size_t AnnealTemperature = 345; // float, °C
constexpr std::size_t AnnealTime = 349;        // float, s
constexpr std::size_t IrradiationTime = 359;   // float, s
constexpr std::size_t DoseRate = 364;          // float, Gy/s
constexpr std::size_t DoseRateError = 368;     // float, Gy/s
constexpr std::size_t TimeSinceIrradiation = 372;  // int32, s
constexpr std::size_t DTenabled = 398;         // uint8
constexpr std::size_t DeadTime = 399;          // float, s
constexpr std::size_t MaxLightPower = 403;     // float, mW/cm²
}  // namespace v7

// A slip in the table above must not reach the committed files unnoticed.
void CheckLayoutAgreesWithCore() {
  const binx::HeaderLayout& core = *binx::LayoutFor(kVersion);
  const auto at = [](std::int32_t offset) { return static_cast<std::size_t>(offset); };
  if (at(core.HeaderSize) != v7::HeaderSize || at(core.PointCount) != v7::PointCount ||
      at(core.MeasType) != v7::MeasType || at(core.RangeStart) != v7::RangeStart ||
      at(core.RangeEnd) != v7::RangeEnd || at(core.RampRate) != v7::RampRate ||
      at(core.DTenabled) != v7::DTenabled || at(core.DeadTime) != v7::DeadTime) {
    throw std::logic_error("the version 7 header table disagrees with the core's layout");
  }
}

// The fields this program interprets.
struct RecordFields {
  std::uint8_t MeasType;
  float RangeStart;
  float RangeEnd;
  float RampRate;
  std::uint8_t DTenabled;
  float DeadTime;
};

// What the reader records beside the counts; the rewrite carries it unchanged.
struct Provenance {
  std::int16_t Position;
  std::int16_t Run;
  const char* Time;             // hhmmss
  std::uint8_t DataType;        // 0 natural, 1 natural + dose
  float IrradiationTime;        // s, 0 for a natural aliquot
  std::int32_t TimeSinceIrradiation;  // s
  std::uint8_t LightSource;     // 0 none, 4 blue diodes
  float LightPower;             // percent of kMaxLightPower
  std::int16_t Temperature;     // °C: of the OSL stimulation, at the end of the TL ramp
  float PreheatTemperature;     // °C
  float PreheatTime;            // s
};

// One session on one reader: the same in every record of both files.
constexpr const char* kSample = "LMtest quartz";
constexpr const char* kComment = "synthetic OSL and TL, PMT dead time 24.7 ns";
constexpr const char* kUser = "LMtest";
constexpr const char* kDate = "120324";
constexpr std::int16_t kSystemId = 62;
constexpr float kDoseRate = 0.1F;         // Gy/s
constexpr float kDoseRateError = 0.002F;  // Gy/s
constexpr float kMaxLightPower = 80.0F;   // mW/cm² of the blue diodes

void WriteI16LE(std::uint8_t* p, std::int16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8);
}

void WriteString(std::vector<std::uint8_t>& header, std::size_t offset, std::size_t capacity,
                 const std::string& text) {
  if (text.size() > capacity) throw std::logic_error("\"" + text + "\" does not fit its field");
  header[offset] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), header.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

// Appends records one after the other, each header naming its own length and the one before.
class RecordWriter {
 public:
  // previous: the Length of the record that the first appended record follows.
  RecordWriter(std::string fileName, std::int32_t previous) : fileName_(std::move(fileName)), previous_(previous) {}

  void Append(const RecordFields& f, const Provenance& p, std::span<const std::int32_t> counts) {
    std::vector<std::uint8_t> header(v7::HeaderSize, 0);
    const auto length = static_cast<std::int32_t>(v7::HeaderSize + 4 * counts.size());
    header[0] = static_cast<std::uint8_t>(kVersion);
    header[1] = static_cast<std::uint8_t>(kVersion >> 8);
    binx::WriteU32LE(&header[v7::Length], static_cast<std::uint32_t>(length));
    binx::WriteU32LE(&header[v7::Previous], static_cast<std::uint32_t>(previous_));
    binx::WriteU32LE(&header[v7::PointCount], static_cast<std::uint32_t>(counts.size()));
    WriteI16LE(&header[v7::Run], p.Run);
    WriteI16LE(&header[v7::Set], 1);
    WriteI16LE(&header[v7::Position], p.Position);
    WriteString(header, v7::Sample, 20, kSample);
    WriteString(header, v7::Comment, 80, kComment);
    WriteI16LE(&header[v7::SystemId], kSystemId);
    WriteString(header, v7::FileName, 100, fileName_);
    WriteString(header, v7::User, 30, kUser);
    WriteString(header, v7::Time, 6, p.Time);
    WriteString(header, v7::Date, 6, kDate);
    header[v7::DataType] = p.DataType;
    for (std::size_t i = 0; i < 3; ++i) binx::WriteF32LE(&header[v7::Norm1 + 4 * i], 1.0F);
    header[v7::Tag] = 1;
    header[v7::MeasType] = f.MeasType;
    header[v7::LightSource] = p.LightSource;
    binx::WriteF32LE(&header[v7::LightPower], p.LightPower);
    binx::WriteF32LE(&header[v7::RangeStart], f.RangeStart);
    binx::WriteF32LE(&header[v7::RangeEnd], f.RangeEnd);
    binx::WriteF32LE(&header[v7::RampRate], f.RampRate);
    WriteI16LE(&header[v7::Temperature], p.Temperature);
    WriteI16LE(&header[v7::MeasuredTemperature], p.Temperature);
    binx::WriteF32LE(&header[v7::AnnealTemperature], p.PreheatTemperature);
    binx::WriteF32LE(&header[v7::AnnealTime], p.PreheatTime);
    binx::WriteF32LE(&header[v7::IrradiationTime], p.IrradiationTime);
    binx::WriteF32LE(&header[v7::DoseRate], kDoseRate);
    binx::WriteF32LE(&header[v7::DoseRateError], kDoseRateError);
    binx::WriteU32LE(&header[v7::TimeSinceIrradiation], static_cast<std::uint32_t>(p.TimeSinceIrradiation));
    header[v7::DTenabled] = f.DTenabled;
    binx::WriteF32LE(&header[v7::DeadTime], f.DeadTime);
    binx::WriteF32LE(&header[v7::MaxLightPower], kMaxLightPower);

    bytes_.insert(bytes_.end(), header.begin(), header.end());
    for (const std::int32_t count : counts) {
      std::uint8_t word[4];
      binx::WriteU32LE(word, static_cast<std::uint32_t>(count));
      bytes_.insert(bytes_.end(), word, word + 4);
    }
    previous_ = length;
  }

  [[nodiscard]] std::int32_t LastLength() const { return previous_; }
  [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::string fileName_;
  std::int32_t previous_;
  std::vector<std::uint8_t> bytes_;
};

// The reader stores the detector's dead time in every record whether or not it corrects the
// counts; DTenabled alone says which. This is the float the rewrite itself writes for
// 24.7 ns (also the float nearest 24.7e-9 s), so the uncorrected and corrected records hold
// the same DeadTime bits and the mixed file is inconsistent by its DTenabled bytes alone.
float DetectorDeadTimeField() { return binx::NewDeadTimeFor(kDetectorDeadTimeNs); }

// An aliquot's OSL decay at 125 °C after a preheat, then its TL glow curve, both recorded
// uncorrected. Each aliquot sits at its own position of the carousel.
struct Aliquot {
  OslMeasurement Osl;
  TlMeasurement Tl;
  std::int16_t Position;
  std::uint8_t DataType;
  float IrradiationTime;
  const char* OslTime;
  const char* TlTime;
  std::int32_t OslTimeSinceIrradiation;
  std::int32_t TlTimeSinceIrradiation;
};

void AppendUncorrected(RecordWriter& writer, const Aliquot& a) {
  const float deadTime = DetectorDeadTimeField();
  writer.Append({kOSL, 0.0F, kOslStimulationTime, 0.0F, 0, deadTime},
                {a.Position, 1, a.OslTime, a.DataType, a.IrradiationTime, a.OslTimeSinceIrradiation, 4, 90.0F,
                 125, 260.0F, 10.0F},
                Observe(OslMeans(a.Osl), static_cast<double>(kOslStimulationTime) / kChannels, a.Osl.Seed));
  writer.Append({kTL, 0.0F, kTlEndTemperature, kTlHeatingRate, 0, deadTime},
                {a.Position, 2, a.TlTime, a.DataType, a.IrradiationTime, a.TlTimeSinceIrradiation, 0, 0.0F,
                 static_cast<std::int16_t>(kTlEndTemperature), 0.0F, 0.0F},
                Observe(TlMeans(a.Tl), static_cast<double>(kTlEndTemperature) / kTlHeatingRate / kChannels,
                        a.Tl.Seed));
}

// Corrected exactly as the program's own rewrite corrects, so that un-correcting them gives
// back the counts the detector recorded. The rewrite changes nothing but DTenabled, DeadTime
// and the counts, so the rest of each header stays as written.
std::vector<std::uint8_t> CorrectedRecords(const Aliquot& a, const std::string& fileName, std::int32_t previous) {
  RecordWriter writer(fileName, previous);
  AppendUncorrected(writer, a);
  binx::FileImage image = binx::FileImage::FromBytes(writer.Bytes());
  binx::RewriteDeadTime(image, kVersion, true, kDetectorDeadTimeNs);
  const std::span<const std::uint8_t> bytes = image.Bytes();
  return {bytes.begin(), bytes.end()};
}

constexpr Aliquot kFirstAliquot{
    {{3.6e5, 1.6}, {2.5e4, 9.0}, {1.5e3, 60.0}, 120.0, 0x05A1},
    {{3.0e4, 110.0, 0.97}, {2.2e5, 325.0, 1.65}, {6.0e4, 375.0, 1.75}, 3.0e3, 80.0, 0x7101},
    1, 0, 0.0F, "093512", "094307", 0, 0};
// Given a laboratory dose of 10 Gy on top of its natural dose.
constexpr Aliquot kSecondAliquot{
    {{1.8e5, 1.4}, {1.6e4, 7.5}, {9.0e2, 50.0}, 110.0, 0x05A2},
    {{2.0e4, 110.0, 0.97}, {4.5e5, 325.0, 1.65}, {1.1e5, 375.0, 1.75}, 3.2e3, 85.0, 0x7102},
    2, 1, 100.0F, "101748", "102543", 95, 570};

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: make_examples DIRECTORY\n";
    return 2;
  }
  try {
    CheckLayoutAgreesWithCore();
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);

    // Each record names the file it was measured into, as the reader writes it.
    RecordWriter withoutDT("LMtest_withoutDT", 0);
    AppendUncorrected(withoutDT, kFirstAliquot);

    const std::string mixedName = "LMtest_with_and_withoutDT";
    RecordWriter mixed(mixedName, 0);
    AppendUncorrected(mixed, kFirstAliquot);
    std::vector<std::uint8_t> withAndWithoutDT = mixed.Bytes();
    const std::vector<std::uint8_t> corrected = CorrectedRecords(kSecondAliquot, mixedName, mixed.LastLength());
    withAndWithoutDT.insert(withAndWithoutDT.end(), corrected.begin(), corrected.end());

    WriteFile(directory / "LMtest_withoutDT.binx", withoutDT.Bytes());
    WriteFile(directory / "LMtest_with_and_withoutDT.binx", withAndWithoutDT);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "make_examples: " << error.what() << '\n';
    return 1;
  }
}
