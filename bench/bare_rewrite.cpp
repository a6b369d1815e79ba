// The least a rewrite of a BINX file can do, for timing the command-line program against it:
// read the file into memory the way the loader does (an anonymous mapping advised for 2 MiB
// pages), correct every count of every record with one long double division, and write the
// whole file out with plain write calls. No checks, no survey, no atomic save.
//
//   bare_rewrite make FILE RECORDS POINTS       an uncorrected version 8 file of RECORDS
//                                               records of POINTS counts (bench_data.h's)
//   bare_rewrite rewrite IN OUT NS [--llrintl]  IN corrected with a dead time of NS ns
//
// rewrite prints "load arithmetic write" seconds on standard error.

#include "bench_data.h"

#include "core/binx_layout.h"
#include "core/dead_time_rewrite.h"
#include "core/extended_float.h"
#include "tests/support/record_builder.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

int Make(const char* path, long records, long points) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) Fail(path);
  binx::bench::CountSource source;
  for (long i = 0; i < records; ++i) {
    const std::vector<std::uint8_t> record =
        binx::testing::BuildRecord(binx::bench::Version, binx::bench::UncorrectedRecord(source, static_cast<int>(points)));
    if (std::fwrite(record.data(), 1, record.size(), file) != record.size()) Fail(path);
  }
  if (std::fclose(file) != 0) Fail(path);
  return 0;
}

std::uint8_t* ReadWhole(const char* path, std::size_t& size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) Fail(path);
  size = static_cast<std::size_t>(info.st_size);
  const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
  void* reserved = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) Fail("mmap");
  auto* start = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(reserved) + kHugePage - 1) / kHugePage * kHugePage);
  ::madvise(start, length, MADV_HUGEPAGE);
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = ::pread(fd, start + done, size - done, static_cast<off_t>(done));
    if (got <= 0) Fail(path);
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return start;
}

template <class Round>
void CorrectAll(std::uint8_t* bytes, std::size_t size, float newDeadTime, Round round) {
  const binx::HeaderLayout& layout = *binx::LayoutFor(binx::bench::Version);
  const long double tau = newDeadTime;
  const std::uint8_t enabled = 1;
  for (std::size_t at = 0; at + static_cast<std::size_t>(layout.HeaderSize) <= size;) {
    std::uint8_t* header = bytes + at;
    std::int32_t points = 0;
    float start = 0;
    float end = 0;
    std::memcpy(&points, header + layout.PointCount, 4);
    std::memcpy(&start, header + layout.RangeStart, 4);
    std::memcpy(&end, header + layout.RangeEnd, 4);
    const long double t = static_cast<double>((static_cast<long double>(end) - start) / points);
    std::uint8_t* counts = header + layout.HeaderSize;
    for (std::int32_t i = 0; i < points; ++i) {
      std::int32_t c = 0;
      std::memcpy(&c, counts + 4 * i, 4);
      const long double lc = c;
      c = static_cast<std::int32_t>(round((lc * t) / (t - lc * tau)));
      std::memcpy(counts + 4 * i, &c, 4);
    }
    std::memcpy(header + layout.DTenabled, &enabled, 1);
    std::memcpy(header + layout.DeadTime, &newDeadTime, 4);
    at += static_cast<std::size_t>(layout.HeaderSize) + 4 * static_cast<std::size_t>(points);
  }
}

void WriteWhole(const char* path, const std::uint8_t* bytes, std::size_t size) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail(path);
  for (std::size_t done = 0; done < size;) {
    const ssize_t written = ::write(fd, bytes + done, size - done);
    if (written <= 0) Fail(path);
    done += static_cast<std::size_t>(written);
  }
  if (::close(fd) != 0) Fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (command == "make" && argc == 5) return Make(argv[2], std::atol(argv[3]), std::atol(argv[4]));
  if (command != "rewrite" || (argc != 5 && argc != 6)) {
    std::fprintf(stderr, "usage: bare_rewrite make FILE RECORDS POINTS | rewrite IN OUT NS [--llrintl]\n");
    return 2;
  }
  const bool libraryRounding = argc == 6 && std::string_view(argv[5]) == "--llrintl";
  const float newDeadTime = binx::NewDeadTimeFor(std::strtold(argv[4], nullptr));
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begin = Clock::now();
  std::size_t size = 0;
  std::uint8_t* bytes = ReadWhole(argv[2], size);
  const Clock::time_point loaded = Clock::now();
  if (libraryRounding) {
    CorrectAll(bytes, size, newDeadTime, [](long double q) { return std::llrintl(q); });
  } else {
    const binx::ExtendedPrecisionScope precision;
    CorrectAll(bytes, size, newDeadTime, [](long double q) { return binx::RoundToInt64(q); });
  }
  const Clock::time_point corrected = Clock::now();
  WriteWhole(argv[3], bytes, size);
  const Clock::time_point written = Clock::now();
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::fprintf(stderr, "%.4f %.4f %.4f\n", seconds(loaded - begin), seconds(corrected - loaded), seconds(written - corrected));
  return 0;
}
