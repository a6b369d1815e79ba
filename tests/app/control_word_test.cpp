// Real Windows x64 starts a thread with the x87 control word at 53-bit precision (0x027F),
// Linux and Wine at 64-bit (0x037F). The rewrite and the number reader must give the same
// bits either way. (The shown dead time is a double product of a float and 10^9, exact in 45
// bits and computed in SSE registers: the control word has no say in it.)
#include "app/dead_time_text.h"
#include "core/dead_time_rewrite.h"
#include "core/file_image.h"
#include "tests/support/record_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace binx::app {
namespace {

using binx::testing::BuildFile;
using binx::testing::RecordFields;

// Sets the x87 control word for its lifetime.
class ControlWord {
 public:
  explicit ControlWord(std::uint16_t word) {
    asm volatile("fnstcw %0" : "=m"(saved_) : : "memory");
    asm volatile("fldcw %0" : : "m"(word) : "memory");
  }
  ~ControlWord() { asm volatile("fldcw %0" : : "m"(saved_) : "memory"); }
  ControlWord(const ControlWord&) = delete;
  ControlWord& operator=(const ControlWord&) = delete;

 private:
  std::uint16_t saved_ = 0;
};

constexpr std::uint16_t kDoublePrecision = 0x027F;
constexpr std::uint16_t kExtendedPrecision = 0x037F;

std::string Bytes(Extended value) {
  std::string bytes(10, '\0');
  std::memcpy(bytes.data(), &value, 10);
  return bytes;
}

// What computation gives under each control word.
void ExpectTheSameUnderBoth(const std::function<std::string()>& computation, const std::string& what) {
  std::string extended;
  {
    const ControlWord word(kExtendedPrecision);
    extended = computation();
  }
  const ControlWord word(kDoublePrecision);
  EXPECT_EQ(computation(), extended) << what;
}

std::string Rewritten(const std::vector<std::uint8_t>& file, bool apply, Extended ns) {
  FileImage image = FileImage::FromBytes(file);
  RewriteDeadTime(image, 8, apply, ns);
  return {image.Bytes().begin(), image.Bytes().end()};
}

RecordFields OneCount(std::int32_t count, std::uint8_t dtEnabled, float deadTime) {
  RecordFields r;
  r.DTenabled = dtEnabled;
  r.DeadTime = deadTime;
  r.RangeEnd = 1.0F;  // a channel time of exactly 1 s
  r.Counts = {count};
  return r;
}

TEST(ControlWord, At53BitPrecisionTheRewriteAndTheReaderGiveTheBitsOf64Bit) {
  // Counts whose quotient lies so near a half that rounding it to 53 bits first makes a tie,
  // which then goes to the even neighbour (found by search over the counts near 1.5e9).
  ExpectTheSameUnderBoth([] { return Rewritten(BuildFile(8, {OneCount(1503463948, 1, 1e-12F)}), false, 0.0L); },
                         "uncorrecting");
  ExpectTheSameUnderBoth([] { return Rewritten(BuildFile(8, {OneCount(1501256784, 0, 0.0F)}), true, 0.001L); },
                         "correcting");
  for (const char* text : {"24.7", "1234.5678", "0.1", "1e-4950"}) {
    ExpectTheSameUnderBoth([&] { return Bytes(ParseDeadTimeNs(text, ".")); }, text);
  }
}

// The rows above only compare the two control words with each other, which a rewrite that
// always worked at 53 bits would pass as well. Here the counts are those of 64-bit arithmetic,
// worked out in the test, and the rows are kept only if 53 bits would give another count.
TEST(ControlWord, TheRewriteWorksAt64BitsWhateverTheCallersPrecision) {
  struct Row {
    const char* what;
    std::int32_t count;
    std::uint8_t dtEnabled;
    float ownDeadTime;
    bool apply;
    Extended requestedNs;
  };
  for (const Row& row : {Row{"uncorrecting", 1503463948, 1, 1e-12F, false, 0.0L},
                         Row{"correcting", 1501256784, 0, 0.0F, true, 0.001L}}) {
    SCOPED_TRACE(row.what);
    // c·t / (c·τ + t) to undo and c·t / (t - c·τ) to apply, with t exactly 1 s.
    const auto expectedAt = [&](std::uint16_t word) {
      const ControlWord precision(word);
      const volatile Extended c = row.count;
      const Extended tau = row.apply ? Extended{NewDeadTimeFor(row.requestedNs)} : Extended{row.ownDeadTime};
      const Extended q = row.apply ? (c * 1.0L) / (1.0L - c * tau) : (c * 1.0L) / (c * tau + 1.0L);
      return static_cast<std::int32_t>(std::llrint(q));
    };
    const std::int32_t expected = expectedAt(kExtendedPrecision);
    ASSERT_NE(expected, expectedAt(kDoublePrecision)) << "the row must tell the precisions apart";
    for (const std::uint16_t callers : {kExtendedPrecision, kDoublePrecision}) {
      const ControlWord word(callers);
      FileImage image = FileImage::FromBytes(BuildFile(8, {OneCount(row.count, row.dtEnabled, row.ownDeadTime)}));
      RewriteDeadTime(image, 8, row.apply, row.requestedNs);
      std::int32_t saved = 0;
      std::memcpy(&saved, image.Bytes().data() + 507, 4);
      EXPECT_EQ(saved, expected) << "caller's control word " << std::hex << callers;
    }
  }
}

}  // namespace
}  // namespace binx::app
