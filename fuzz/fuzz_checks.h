#pragma once

#include "core/messages.h"

#include <cstdio>
#include <cstdlib>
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

// Whether text is one of the messages the core may fail with; the record number of the
// count message is a decimal number from 1.
[[nodiscard]] inline bool IsCoreMessage(std::string_view text) {
  for (const std::string_view known :
       {messages::StreamRead, messages::StreamWrite, messages::InvalidOperation, messages::DivisionByZero,
        messages::Overflow, messages::RangeCheck, messages::OutOfMemory}) {
    if (text == known) return true;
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
