#include "app/failure.h"

#include "core/binx_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace binx::app {
namespace {

using ::testing::AllOf;
using ::testing::Eq;
using ::testing::Field;
using ::testing::Optional;

template <typename Thrown>
std::exception_ptr PointerTo(Thrown thrown) {
  return std::make_exception_ptr(std::move(thrown));
}

TEST(FailureOf, GivesTheKindOnlyForTheProgramsOwnErrorsAndOutOfMemory) {
  struct Row {
    const char* name;
    std::exception_ptr thrown;
    std::optional<ErrorKind> kind;
    std::string message;
  };
  const std::vector<Row> rows{
      {"a kind with its fixed text", PointerTo(BinxError(ErrorKind::StreamRead)), ErrorKind::StreamRead,
       "Stream read error"},
      {"a kind with a text of its own", PointerTo(BinxError(ErrorKind::CannotOpen, "Cannot open file \"x\"")),
       ErrorKind::CannotOpen, "Cannot open file \"x\""},
      {"out of memory raised by the program", PointerTo(BinxError(ErrorKind::OutOfMemory)), ErrorKind::OutOfMemory,
       "Out of memory"},
      {"out of memory from the free store", PointerTo(std::bad_alloc()), ErrorKind::OutOfMemory, "Out of memory"},
      {"a size no array can have", PointerTo(std::bad_array_new_length()), ErrorKind::OutOfMemory, "Out of memory"},
      {"a library's own error", PointerTo(std::runtime_error("thread limit")), std::nullopt, "thread limit"},
      {"a system error", PointerTo(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "spawn")),
       std::nullopt, std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "spawn").what()},
      {"a length error", PointerTo(std::length_error("vector::reserve")), std::nullopt, "vector::reserve"},
  };
  for (const Row& row : rows) {
    const Failure failure = FailureOf(row.thrown);
    EXPECT_EQ(failure.Kind, row.kind) << row.name;
    EXPECT_EQ(failure.Message, row.message) << row.name;
  }
}

TEST(CurrentFailure, IsTheFailureOfTheExceptionBeingHandled) {
  Failure failure;
  try {
    throw BinxError(ErrorKind::InvalidNumberText, "'abc' is not a valid floating point value.");
  } catch (const std::exception&) {
    failure = CurrentFailure();
  }
  EXPECT_THAT(failure, AllOf(Field(&Failure::Kind, Optional(ErrorKind::InvalidNumberText)),
                             Field(&Failure::Message, Eq("'abc' is not a valid floating point value."))));
}

TEST(FailureOf, ThrowsOnWhatIsNotAStandardException) {
  EXPECT_THROW((void)FailureOf(PointerTo(42)), int);
}

}  // namespace
}  // namespace binx::app
