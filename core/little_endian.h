#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Unaligned little-endian fields, assembled from their bytes.
namespace binx {

[[nodiscard]] inline std::uint16_t ReadU16LE(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

[[nodiscard]] inline std::uint32_t ReadU32LE(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[nodiscard]] inline std::int32_t ReadI32LE(const std::uint8_t* p) {
  return static_cast<std::int32_t>(ReadU32LE(p));
}

[[nodiscard]] inline float ReadF32LE(const std::uint8_t* p) { return std::bit_cast<float>(ReadU32LE(p)); }

inline void WriteU32LE(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

inline void WriteF32LE(std::uint8_t* p, float v) { WriteU32LE(p, std::bit_cast<std::uint32_t>(v)); }

}  // namespace binx
