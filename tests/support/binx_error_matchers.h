#pragma once

#include "core/binx_error.h"

#include <gmock/gmock.h>

#include <string>

namespace binx::testing {

// Matches a callable that throws a BinxError of this kind with exactly this message.
inline auto FailsWith(ErrorKind kind, const std::string& message) {
  using ::testing::AllOf;
  using ::testing::Property;
  return ::testing::Throws<BinxError>(
      AllOf(Property(&BinxError::Kind, kind), Property(&BinxError::what, ::testing::StrEq(message))));
}

}  // namespace binx::testing
