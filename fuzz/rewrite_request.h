#pragma once

#include "core/extended_float.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

// The leading bytes of a rewrite input choose the save that is made; the rest is the file.
// Byte 0: bit 0 is the apply flag, bits 1 and 2 say where the requested dead time (ns) comes
// from: 0 or 1, byte 1 picks a row of InterestingDeadTimesNs; 2, the next eight bytes are a
// double; 3, the next ten bytes are an extended value.
namespace binx::fuzz {

struct RewriteRequest {
  bool Apply = false;
  Extended DeadTimeNs = 0;
  std::size_t ControlSize = 0;
};

// Values a user types, and the edges of the conversion to a float number of seconds.
inline constexpr std::array<Extended, 22> InterestingDeadTimesNs{
    0.0L,     -0.0L,    100.0L,   50.0L,    -100.0L,   24.7L,     1e-40L,   2.5L,
    1e-9L,    1e4L,     1e9L,     2.5e8L,   1e30L,     -1e30L,    3.4028234e47L, 3.4028236e47L,
    3.5e47L,  -3.5e47L, LDBL_TRUE_MIN, LDBL_MAX, -LDBL_MAX, 1e-45L};

// Requests the dead-time text reader can never give (NaN) are refused.
[[nodiscard]] inline std::optional<RewriteRequest> DecodeRewriteRequest(std::span<const std::uint8_t> input) {
  if (input.empty()) return std::nullopt;
  RewriteRequest request;
  request.Apply = (input[0] & 1) != 0;
  switch ((input[0] >> 1) & 3) {
    case 0:
    case 1:
      if (input.size() < 2) return std::nullopt;
      request.DeadTimeNs = InterestingDeadTimesNs[input[1] % InterestingDeadTimesNs.size()];
      request.ControlSize = 2;
      break;
    case 2: {
      if (input.size() < 9) return std::nullopt;
      double value;
      std::memcpy(&value, input.data() + 1, sizeof value);
      request.DeadTimeNs = value;
      request.ControlSize = 9;
      break;
    }
    default: {
      if (input.size() < 11) return std::nullopt;
      std::array<std::uint8_t, sizeof(Extended)> bits{};
      std::memcpy(bits.data(), input.data() + 1, 10);
      // The explicit integer bit follows the exponent, so that no encoding the x87 refuses
      // (unnormal, pseudo-denormal, pseudo-infinity) stands for a typed value.
      const bool exponentZero = bits[8] == 0 && (bits[9] & 0x7F) == 0;
      bits[7] = static_cast<std::uint8_t>(exponentZero ? bits[7] & 0x7F : bits[7] | 0x80);
      std::memcpy(&request.DeadTimeNs, bits.data(), sizeof(Extended));
      request.ControlSize = 11;
      break;
    }
  }
  if (std::isnan(request.DeadTimeNs)) return std::nullopt;
  return request;
}

[[nodiscard]] inline std::vector<std::uint8_t> EncodeRow(bool apply, std::uint8_t row) {
  return {static_cast<std::uint8_t>(apply ? 1 : 0), row};
}

[[nodiscard]] inline std::vector<std::uint8_t> EncodeDouble(bool apply, double deadTimeNs) {
  std::vector<std::uint8_t> bytes(9);
  bytes[0] = static_cast<std::uint8_t>((2 << 1) | (apply ? 1 : 0));
  std::memcpy(bytes.data() + 1, &deadTimeNs, sizeof deadTimeNs);
  return bytes;
}

[[nodiscard]] inline std::vector<std::uint8_t> EncodeExtended(bool apply, Extended deadTimeNs) {
  std::vector<std::uint8_t> bytes(11);
  bytes[0] = static_cast<std::uint8_t>((3 << 1) | (apply ? 1 : 0));
  std::memcpy(bytes.data() + 1, &deadTimeNs, 10);
  return bytes;
}

}  // namespace binx::fuzz
