#include "decimal_reading.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace binx::app {

namespace {

// A halfway point between two extended values has at most 11,515 significant digits (an odd
// 65-bit multiple of 2^-16446), so that digits beyond these can only tip a tie, and one
// nonzero digit among them stands for all.
constexpr std::size_t kSignificantDigits = 11600;

// The range of the format: a value is q 2^k with q < 2^64; subnormals have k = kMinExponent.
constexpr int kMinExponent = -16445;
constexpr int kMaxExponent = 16383 - 63;

// A natural number in 32-bit limbs, least significant first, without leading zero limbs.
class Natural {
 public:
  explicit Natural(std::uint32_t value = 0) {
    if (value != 0) limbs_.push_back(value);
  }

  void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
  }

  void MultiplyByPowerOfTen(std::int64_t exponent) {
    for (; exponent >= 9; exponent -= 9) MultiplyAdd(1000000000U, 0);
    static constexpr std::array<std::uint32_t, 9> small{1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    if (exponent > 0) MultiplyAdd(small[static_cast<std::size_t>(exponent)], 0);
  }

  [[nodiscard]] Natural ShiftedLeft(std::int64_t bits) const {
    Natural result;
    if (limbs_.empty()) return result;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const auto part = static_cast<unsigned>(bits % 32);
    result.limbs_.assign(whole, 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : limbs_) {
      result.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
      carry = part == 0 ? 0 : limb >> (32 - part);
    }
    if (carry != 0) result.limbs_.push_back(carry);
    return result;
  }

  void ShiftRightOnce() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      limbs_[i] >>= 1;
      if (i + 1 < limbs_.size()) limbs_[i] |= limbs_[i + 1] << 31;
    }
    Trim();
  }

  // Requires *this >= other.
  void Subtract(const Natural& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
      std::int64_t difference = std::int64_t{limbs_[i]} - borrow - (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
      borrow = difference < 0 ? 1 : 0;
      if (difference < 0) difference += std::int64_t{1} << 32;
      limbs_[i] = static_cast<std::uint32_t>(difference);
    }
    Trim();
  }

  [[nodiscard]] std::int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + std::bit_width(limbs_.back());
  }

  [[nodiscard]] bool IsZero() const { return limbs_.empty(); }

  friend int Compare(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
    }
    return 0;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// floor(a / b), known to be below 2^64; a is left holding the remainder.
std::uint64_t Quotient(Natural& a, const Natural& b) {
  Natural shifted = b.ShiftedLeft(63);
  std::uint64_t q = 0;
  for (int bit = 63; bit >= 0; --bit) {
    if (Compare(a, shifted) >= 0) {
      a.Subtract(shifted);
      q |= std::uint64_t{1} << bit;
    }
    shifted.ShiftRightOnce();
  }
  return q;
}

// The bits of q 2^k, q < 2^64 and either q >= 2^63 or k == kMinExponent, stored as the
// format lays them out; no arithmetic is done with them.
Extended Assemble(bool negative, std::uint64_t q, int k) {
  static_assert(sizeof(Extended) == 16, "long double is stored in 16 bytes");
  const bool normal = q >> 63 != 0;
  const auto biased = static_cast<std::uint16_t>(normal ? k + 63 + 16383 : 0);
  const auto signAndExponent = static_cast<std::uint16_t>(biased | (negative ? 0x8000U : 0U));
  std::array<unsigned char, 16> bytes{};
  std::memcpy(bytes.data(), &q, 8);
  std::memcpy(bytes.data() + 8, &signAndExponent, 2);
  return std::bit_cast<Extended>(bytes);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<Extended> ReadDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  // value = digits 10^exponent, digits without leading zeros.
  std::string digits;
  std::int64_t exponent = 0;
  bool pointSeen = false;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !pointSeen) {
      pointSeen = true;
      continue;
    }
    if (!IsDigit(text[i])) break;
    if (pointSeen) --exponent;
    if (!digits.empty() || text[i] != '0') digits += text[i];
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    // Far beyond any exponent that can matter, the digits are not added up any more.
    std::int64_t written = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) written = std::min<std::int64_t>(written * 10 + (text[i] - '0'), 1000000000);
    exponent += negativeExponent ? -written : written;
  }

  const std::size_t lastNonzero = digits.find_last_not_of('0');
  if (lastNonzero == std::string::npos) return Assemble(negative, 0, kMinExponent);
  exponent += static_cast<std::int64_t>(digits.size() - 1 - lastNonzero);
  digits.resize(lastNonzero + 1);
  bool sticky = false;
  if (digits.size() > kSignificantDigits) {
    // What is cut ends in a nonzero digit.
    sticky = true;
    exponent += static_cast<std::int64_t>(digits.size() - kSignificantDigits);
    digits.resize(kSignificantDigits);
  }

  // 10^4933 is beyond the largest value; below 10^-4952 all rounds to zero (the smallest
  // subnormal is about 3.6e-4951). The big numbers below stay within about 55,000 bits.
  const auto count = static_cast<std::int64_t>(digits.size());
  if (count - 1 + exponent >= 4933) return std::nullopt;
  if (count + exponent <= -4952) return Assemble(negative, 0, kMinExponent);

  Natural numerator;
  for (std::size_t at = 0; at < digits.size(); at += 9) {
    const std::string_view chunk = std::string_view(digits).substr(at, 9);
    std::uint32_t value = 0;
    std::uint32_t scale = 1;
    for (const char c : chunk) {
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      scale *= 10;
    }
    numerator.MultiplyAdd(scale, value);
  }
  Natural denominator(1);
  if (exponent >= 0) {
    numerator.MultiplyByPowerOfTen(exponent);
  } else {
    denominator.MultiplyByPowerOfTen(-exponent);
  }

  // k such that numerator / (denominator 2^k) lies in [2^63, 2^64), no lower than subnormals go.
  const auto scaled = [&](std::int64_t k, Natural& a, Natural& b) {
    a = k < 0 ? numerator.ShiftedLeft(-k) : numerator;
    b = k > 0 ? denominator.ShiftedLeft(k) : denominator;
  };
  std::int64_t k = numerator.BitLength() - denominator.BitLength() - 64;
  Natural a;
  Natural b;
  scaled(k, a, b);
  if (Compare(a, b.ShiftedLeft(64)) >= 0) scaled(++k, a, b);
  if (k < kMinExponent) scaled(k = kMinExponent, a, b);

  std::uint64_t q = Quotient(a, b);
  const int half = Compare(a.ShiftedLeft(1), b);
  if (half > 0 || (half == 0 && (sticky || (q & 1) != 0))) {
    if (++q == 0) {
      q = std::uint64_t{1} << 63;
      ++k;
    }
  }
  if (k > kMaxExponent) return std::nullopt;
  return Assemble(negative, q, static_cast<int>(k));
}

}  // namespace binx::app
