// The decimal reader against glibc's strtold, digit for digit: a table of hard cases whose bits
// were taken from strtold_l in the "C" locale (and are checked against it again on Linux),
// halfway cases worked out exactly in decimal, and on Linux random texts.
#include "app/decimal_reading.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <locale.h>
#include <stdlib.h>
#endif

namespace binx::app {
namespace {

struct Bits {
  std::uint16_t SignAndExponent = 0;
  std::uint64_t Significand = 0;
  bool operator==(const Bits&) const = default;
};

Bits BitsOf(Extended value) {
  std::array<unsigned char, 16> bytes{};
  std::memcpy(bytes.data(), &value, 10);
  Bits bits;
  std::memcpy(&bits.Significand, bytes.data(), 8);
  std::memcpy(&bits.SignAndExponent, bytes.data() + 8, 2);
  return bits;
}

std::string Hex(const Bits& bits) {
  char text[40];
  std::snprintf(text, sizeof text, "%04X:%016llX", bits.SignAndExponent, static_cast<unsigned long long>(bits.Significand));
  return text;
}

// The reader's answer as bits; an overflow as the bits of infinity, as strtold gives it.
Bits Read(const std::string& text) {
  const std::optional<Extended> value = ReadDecimal(text);
  if (!value) return {static_cast<std::uint16_t>(text.starts_with('-') ? 0xFFFF : 0x7FFF), 0x8000000000000000ULL};
  return BitsOf(*value);
}

#ifndef _WIN32
Bits Strtold(const std::string& text) {
  static const locale_t c = ::newlocale(LC_ALL_MASK, "C", nullptr);
  return BitsOf(::strtold_l(text.c_str(), nullptr, c));
}
#endif

TEST(ReadDecimal, HardCasesGiveStrtoldsBits) {
  struct Row {
    const char* text;
    std::uint16_t signAndExponent;
    std::uint64_t significand;
  };
  // 0x7FFF: beyond the range, which ReadDecimal reports and strtold gives as infinity.
  for (const Row& row : std::vector<Row>{
      {"24.7", 0x4003, 0xC59999999999999AULL},
      {"1234.5678", 0x4009, 0x9A522B6AE7D566CFULL},
      {"0.1", 0x3FFB, 0xCCCCCCCCCCCCCCCDULL},
      {"-0", 0x8000, 0x0000000000000000ULL},
      {"0", 0x0000, 0x0000000000000000ULL},
      {"1e-99999", 0x0000, 0x0000000000000000ULL},
      {"1e99999", 0x7FFF, 0x8000000000000000ULL},
      {"1e-4951", 0x0000, 0x0000000000000000ULL},
      {"3.6e-4951", 0x0000, 0x0000000000000001ULL},
      {"1.8e-4951", 0x0000, 0x0000000000000000ULL},
      {"1.83e-4951", 0x0000, 0x0000000000000001ULL},
      {"1.18973149535723176502e4932", 0x7FFE, 0xFFFFFFFFFFFFFFFFULL},
      {"1.18973149535723176505e4932", 0x7FFE, 0xFFFFFFFFFFFFFFFFULL},
      {"1.18973149535723176508e4932", 0x7FFF, 0x8000000000000000ULL},
      {"1e4933", 0x7FFF, 0x8000000000000000ULL},
      // Exponents with more digits than any integer holds: added up as they stand, they wrap.
      {"24.7e18446744073709551616", 0x7FFF, 0x8000000000000000ULL},
      {"1e-18446744073709551615", 0x0000, 0x0000000000000000ULL},
      {"1e-99999999999999999999999999", 0x0000, 0x0000000000000000ULL},
      {"3.36210314311209350626e-4932", 0x0001, 0x8000000000000000ULL},
      {"3.3621031431120935062e-4932", 0x0001, 0x8000000000000000ULL},
      {"4.9406564584124654e-324", 0x3BCC, 0xFFFFFFFFFFFFFF64ULL},
      {"2.2250738585072014e-308", 0x3C01, 0x8000000000000046ULL},
      {"1.7976931348623157e308", 0x43FE, 0xFFFFFFFFFFFFF7ACULL},
      {"123456789012345678901234567890", 0x405F, 0xC77487FB61B9F077ULL},
      {"0.000000000000000000000000000000000001234", 0x3F87, 0xD1F447C9992AC71AULL},
      {"9007199254740993", 0x4034, 0x8000000000000400ULL},
      {"18446744073709551615", 0x403E, 0xFFFFFFFFFFFFFFFFULL},
      {"18446744073709551617", 0x403F, 0x8000000000000000ULL},
      {"18446744073709551619", 0x403F, 0x8000000000000002ULL},
      {"36893488147419103231", 0x4040, 0x8000000000000000ULL},
      {"-2.5e-3", 0xBFF6, 0xA3D70A3D70A3D70AULL},
      {".5", 0x3FFE, 0x8000000000000000ULL},
      {"5.", 0x4001, 0xA000000000000000ULL},
      {"00000000000000000000000000001.00000000000000000000000000000000000000000000000001", 0x3FFF, 0x8000000000000000ULL},
      {"3.141592653589793238462643383279502884197", 0x4000, 0xC90FDAA22168C235ULL},
      {"1e-4950", 0x0000, 0x0000000000000003ULL},
      {"-1e-4945", 0x8000, 0x0000000000042F9DULL},
      {"6.02214076e23", 0x404D, 0xFF0C2E52BE28B98CULL},
      {"0.3", 0x3FFD, 0x999999999999999AULL},
      {"1e+0", 0x3FFF, 0x8000000000000000ULL},
      {"100e-2", 0x3FFF, 0x8000000000000000ULL},
       }) {
    const Bits expected{row.signAndExponent, row.significand};
    EXPECT_EQ(Hex(Read(row.text)), Hex(expected)) << row.text;
#ifndef _WIN32
    EXPECT_EQ(Hex(Strtold(row.text)), Hex(expected)) << row.text;
#endif
  }
}

// Decimal digits of a natural number, most significant first.
class DecimalDigits {
 public:
  explicit DecimalDigits(std::uint64_t value) {
    for (; value != 0; value /= 1000000000) groups_.push_back(static_cast<std::uint32_t>(value % 1000000000));
  }
  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend = 0) {
    std::uint64_t carry = addend;
    for (std::uint32_t& group : groups_) {
      const std::uint64_t product = std::uint64_t{group} * factor + carry;
      group = static_cast<std::uint32_t>(product % 1000000000);
      carry = product / 1000000000;
    }
    if (carry != 0) groups_.push_back(static_cast<std::uint32_t>(carry));
  }
  [[nodiscard]] std::string Text() const {
    if (groups_.empty()) return "0";
    std::string text = std::to_string(groups_.back());
    for (std::size_t i = groups_.size() - 1; i-- > 0;) {
      const std::string group = std::to_string(groups_[i]);
      text += std::string(9 - group.size(), '0') + group;
    }
    return text;
  }

 private:
  std::vector<std::uint32_t> groups_;
};

// The exact decimal text of the point halfway between q 2^k and (q + 1) 2^k, (2q + 1) 2^(k-1).
std::string HalfwayText(std::uint64_t q, int k) {
  DecimalDigits digits(q);
  digits.MultiplyAdd(2, 1);
  const int power = k - 1;
  for (int i = 0; i < std::abs(power); ++i) digits.MultiplyAdd(power >= 0 ? 2 : 5);
  return digits.Text() + "e" + std::to_string(std::min(power, 0));
}

// The same text with digits added, just above it (zeros, then a 1) or just below it.
std::string Nudged(const std::string& exact, bool up, std::size_t zeros = 0) {
  const std::size_t e = exact.find('e');
  std::string digits = exact.substr(0, e);
  int power = std::stoi(exact.substr(e + 1));
  if (up) {
    digits += std::string(zeros, '0') + '1';
    power -= static_cast<int>(zeros);
  } else {
    std::size_t i = digits.size();
    while (digits[--i] == '0') digits[i] = '9';
    --digits[i];
    digits += '9';
  }
  return digits + "e" + std::to_string(power - 1);
}

TEST(ReadDecimal, HalfwayCasesRoundToEvenAndTheirNeighboursAway) {
  struct Pair {
    std::uint64_t q;  // the lower neighbour is q 2^k, the upper (q + 1) 2^k
    int k;
  };
  for (const Pair& pair : std::vector<Pair>{
           {0x8000000000000000ULL, -63},     // just above 1
           {0x8000000000000001ULL, -63},     // an odd lower neighbour
           {0xC59999999999999AULL, -59},     // about 24.7
           {0xFFFFFFFFFFFFFFFFULL, -64},     // the upper neighbour is 1, a power of two
           {0x8000000000000000ULL, 64},      // 2^127, an integer of 39 digits
           {0xFFFFFFFFFFFFFFFEULL, 16320},   // below the largest value
           {0xFFFFFFFFFFFFFFFFULL, 16320},   // the largest value: its upper neighbour overflows
           {0x7FFFFFFFFFFFFFFFULL, -16445},  // the largest subnormal and the smallest normal
           {0x8000000000000000ULL, -16445},  // the smallest normal
           {0x0000000000000000ULL, -16445},  // zero and the smallest subnormal
           {0x0000000000000001ULL, -16445},
           {0x0000000000012345ULL, -16445},
       }) {
    const std::string halfway = HalfwayText(pair.q, pair.k);
    const Extended lower = std::ldexp(static_cast<Extended>(pair.q), pair.k);
    const Extended upper = std::ldexp(static_cast<Extended>(pair.q) + 1, pair.k);
    const auto bitsOf = [](Extended value) { return std::isinf(value) ? Bits{0x7FFF, 0x8000000000000000ULL} : BitsOf(value); };
    struct Case {
      std::string text;
      Extended value;
    };
    for (const Case& c : std::vector<Case>{{halfway, (pair.q & 1) == 0 ? lower : upper},
                                           {Nudged(halfway, true), upper},
                                           // beyond the digits that are read in full
                                           {Nudged(halfway, true, 12000), upper},
                                           {Nudged(halfway, false), lower}}) {
      EXPECT_EQ(Hex(Read(c.text)), Hex(bitsOf(c.value))) << Hex(BitsOf(lower)) << ", " << c.text.size() << " characters";
#ifndef _WIN32
      EXPECT_EQ(Hex(Strtold(c.text)), Hex(bitsOf(c.value))) << Hex(BitsOf(lower)) << ", " << c.text.size() << " characters";
#endif
    }
  }
}

#ifndef _WIN32
// Texts of every shape the grammar allows, a few with digits enough to need the sticky digit.
TEST(ReadDecimal, RandomTextsGiveStrtoldsBits) {
  std::mt19937_64 random(20261216);
  const auto below = [&](std::uint64_t n) { return random() % n; };
  for (int i = 0; i < 3000; ++i) {
    std::string text = below(4) == 0 ? "-" : "";
    const std::size_t digits = below(20) == 0 ? 11000 + below(2000) : 1 + below(45);
    const std::size_t point = below(digits + 1);
    for (std::size_t d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + (below(5) == 0 ? 0 : below(10)));
    }
    const int exponent = static_cast<int>(below(10000)) - 5000 - static_cast<int>(below(2) * 1000);
    text += "e" + std::to_string(exponent);
    ASSERT_EQ(Hex(Read(text)), Hex(Strtold(text))) << text.substr(0, 60) << " (" << text.size() << " characters)";
  }
}
#endif

}  // namespace
}  // namespace binx::app
