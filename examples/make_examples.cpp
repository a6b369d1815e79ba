// Writes the two example BINX files that the help text names into the directory given as the
// only argument: LMtest_withoutDT.binx (two uncorrected records) and
// LMtest_with_and_withoutDT.binx (those two, then two records of a second aliquot stored
// dead-time corrected). The counts are what a photomultiplier with a dead time of 24.7 ns
// would record for synthetic OSL decays and TL glow curves.

#include "core/binx_layout.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "core/little_endian.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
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

struct RecordFields {
  std::uint8_t MeasType;
  float RangeStart;
  float RangeEnd;
  float RampRate;
  std::uint8_t DTenabled;
  float DeadTime;
};

// Every header byte outside the fields this program interprets stays zero.
void AppendRecord(std::vector<std::uint8_t>& file, const RecordFields& f,
                  std::span<const std::int32_t> counts) {
  const binx::HeaderLayout& layout = *binx::LayoutFor(kVersion);
  std::vector<std::uint8_t> header(static_cast<std::size_t>(layout.HeaderSize), 0);
  header[0] = static_cast<std::uint8_t>(kVersion);
  header[1] = static_cast<std::uint8_t>(kVersion >> 8);
  binx::WriteU32LE(&header[layout.PointCount], static_cast<std::uint32_t>(counts.size()));
  header[layout.MeasType] = f.MeasType;
  binx::WriteF32LE(&header[layout.RangeStart], f.RangeStart);
  binx::WriteF32LE(&header[layout.RangeEnd], f.RangeEnd);
  binx::WriteF32LE(&header[layout.RampRate], f.RampRate);
  header[layout.DTenabled] = f.DTenabled;
  binx::WriteF32LE(&header[layout.DeadTime], f.DeadTime);
  file.insert(file.end(), header.begin(), header.end());
  for (const std::int32_t count : counts) {
    std::uint8_t bytes[4];
    binx::WriteU32LE(bytes, static_cast<std::uint32_t>(count));
    file.insert(file.end(), bytes, bytes + 4);
  }
}

// The reader stores the detector's dead time in every record whether or not it corrects the
// counts; DTenabled alone says which. This is the float the rewrite itself writes for
// 24.7 ns (also the float nearest 24.7e-9 s), so the uncorrected and corrected records hold
// the same DeadTime bits and the mixed file is inconsistent by its DTenabled bytes alone.
float DetectorDeadTimeField() { return binx::NewDeadTimeFor(kDetectorDeadTimeNs); }

std::vector<std::uint8_t> UncorrectedRecords(const OslMeasurement& osl, const TlMeasurement& tl) {
  const float deadTime = DetectorDeadTimeField();
  std::vector<std::uint8_t> file;
  AppendRecord(file, {kOSL, 0.0F, kOslStimulationTime, 0.0F, 0, deadTime},
               Observe(OslMeans(osl), static_cast<double>(kOslStimulationTime) / kChannels, osl.Seed));
  AppendRecord(file, {kTL, 0.0F, kTlEndTemperature, kTlHeatingRate, 0, deadTime},
               Observe(TlMeans(tl), static_cast<double>(kTlEndTemperature) / kTlHeatingRate / kChannels,
                       tl.Seed));
  return file;
}

// Corrected exactly as the program's own rewrite corrects, so that un-correcting them gives
// back the counts the detector recorded.
std::vector<std::uint8_t> CorrectedRecords(const OslMeasurement& osl, const TlMeasurement& tl) {
  const std::vector<std::uint8_t> uncorrected = UncorrectedRecords(osl, tl);
  binx::FileImage image = binx::FileImage::FromBytes(uncorrected);
  binx::RewriteDeadTime(image, kVersion, true, kDetectorDeadTimeNs);
  const std::span<const std::uint8_t> bytes = image.Bytes();
  return {bytes.begin(), bytes.end()};
}

constexpr OslMeasurement kFirstAliquotOsl{{3.6e5, 1.6}, {2.5e4, 9.0}, {1.5e3, 60.0}, 120.0, 0x05A1};
constexpr TlMeasurement kFirstAliquotTl{
    {3.0e4, 110.0, 0.97}, {2.2e5, 325.0, 1.65}, {6.0e4, 375.0, 1.75}, 3.0e3, 80.0, 0x7101};
constexpr OslMeasurement kSecondAliquotOsl{{1.8e5, 1.4}, {1.6e4, 7.5}, {9.0e2, 50.0}, 110.0, 0x05A2};
constexpr TlMeasurement kSecondAliquotTl{
    {2.0e4, 110.0, 0.97}, {4.5e5, 325.0, 1.65}, {1.1e5, 375.0, 1.75}, 3.2e3, 85.0, 0x7102};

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
    const std::filesystem::path directory = argv[1];
    std::filesystem::create_directories(directory);

    const std::vector<std::uint8_t> withoutDT = UncorrectedRecords(kFirstAliquotOsl, kFirstAliquotTl);
    std::vector<std::uint8_t> withAndWithoutDT = withoutDT;
    const std::vector<std::uint8_t> corrected = CorrectedRecords(kSecondAliquotOsl, kSecondAliquotTl);
    withAndWithoutDT.insert(withAndWithoutDT.end(), corrected.begin(), corrected.end());

    WriteFile(directory / "LMtest_withoutDT.binx", withoutDT);
    WriteFile(directory / "LMtest_with_and_withoutDT.binx", withAndWithoutDT);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "make_examples: " << error.what() << '\n';
    return 1;
  }
}
