// Writes an uncorrected version 8 BINX file of records of 2,000 counts, at least the given
// size, for timing the command-line rewrite against a plain copy.
//
//   make_bench_file OUTPUT [MIB]      (MIB defaults to 256)
//
// Prints "records counts bytes" of what it wrote.

#include "bench_data.h"

#include "tests/support/record_builder.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_bench_file OUTPUT [MIB]\n");
    return 2;
  }
  std::int64_t mebibytes = 256;
  if (argc == 3) {
    const std::string_view text = argv[2];
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mebibytes);
    if (error != std::errc{} || end != text.data() + text.size() || mebibytes <= 0) {
      std::fprintf(stderr, "make_bench_file: MIB must be a positive whole number\n");
      return 2;
    }
  }

  const std::int64_t wanted = mebibytes * 1024 * 1024;
  const std::int64_t recordSize =
      binx::testing::HeaderSizeOf(binx::bench::Version) + std::int64_t{4} * binx::bench::CountsPerRecord;
  const std::int64_t records = (wanted + recordSize - 1) / recordSize;
  const std::int64_t counts = records * binx::bench::CountsPerRecord;

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make_bench_file: cannot create %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  bool written = true;
  binx::bench::CountSource source;
  binx::bench::EmitRecords(counts, source, [&](std::span<const std::uint8_t> record) {
    written = written && std::fwrite(record.data(), 1, record.size(), file) == record.size();
  });
  written = std::fclose(file) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "make_bench_file: writing %s failed\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  std::printf("%lld %lld %lld\n", static_cast<long long>(records), static_cast<long long>(counts),
              static_cast<long long>(records * recordSize));
  return 0;
}
