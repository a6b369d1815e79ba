#pragma once

#include "core/binx_error.h"
#include "core/messages.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A broken invariant is a bug: say where, then stop hard so that the fuzzer keeps the input.
#define BINX_FUZZ_REQUIRE(condition)                                                          \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)

namespace binx::fuzz {

// How an operation failed: its kind, and the text (which names the record for a count out of
// range).
struct Failure {
  ErrorKind Kind;
  std::string Message;
  bool operator==(const Failure&) const = default;
};

// Whether error is one the core may raise, with the text its kind gives; the record number of
// a count out of range is a decimal number from 1.
[[nodiscard]] inline bool IsCoreError(const BinxError& error) {
  const std::string_view text = error.what();
  switch (error.Kind()) {
    case ErrorKind::StreamRead:
    case ErrorKind::StreamWrite:
    case ErrorKind::RangeCheck:
    case ErrorKind::InvalidOperation:
    case ErrorKind::DivisionByZero:
    case ErrorKind::Overflow:
    case ErrorKind::OutOfMemory:
      return text == TextOf(error.Kind());
    case ErrorKind::CountOutOfRange:
      break;
    default:
      return false;
  }
  const std::string_view format = messages::CorrectedCountOutOfRange;
  const std::string_view prefix = format.substr(0, format.find("%d"));
  if (!format.ends_with("%d") || !text.starts_with(prefix)) return false;
  const std::string_view number = text.substr(prefix.size());
  if (number.empty() || number.front() == '0') return false;
  for (const char c : number) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace binx::fuzz
