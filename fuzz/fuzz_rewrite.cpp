#include "fuzz_checks.h"
#include "model_arithmetic.h"
#include "rewrite_request.h"

#include "core/binx_error.h"
#include "core/binx_layout.h"
#include "core/dead_time_rewrite.h"
#include "core/extended_float.h"
#include "core/file_image.h"
#include "core/messages.h"

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A save of the bytes of a BINX file with a chosen dead time, checked against a plain model
// of the rewrite built on the flag-testing arithmetic of model_arithmetic.h.
namespace binx::fuzz {
namespace {

std::int32_t Checked(std::int32_t entering, std::int64_t result, std::int64_t recordNumber) {
  const bool fits = result >= INT32_MIN && result <= INT32_MAX;
  if (!fits || (entering > 0 && result <= 0)) {
    throw BinxError(ErrorKind::CountOutOfRange,
                    FormatMessage(messages::CorrectedCountOutOfRange, {std::to_string(recordNumber)}));
  }
  return static_cast<std::int32_t>(result);
}

float ModelNewDeadTime(Extended requestedNs) { return ToFloat(Mul(requestedNs, 1e-9L)); }

// Only version 8 has RECTYPE, its byte 14; 128 there is a record of 504-byte region
// definitions, copied as it stands whatever its MeasType byte says.
bool IsRoiAt(std::span<const std::uint8_t> bytes, std::int32_t version, std::int64_t position) {
  return version == 8 && bytes[static_cast<std::size_t>(position) + 14] == 128;
}

// Rewrites bytes as the core must, record by record, each written only once it is done.
void ModelRewrite(std::vector<std::uint8_t>& bytes, std::int32_t version, const HeaderLayout& layout, bool apply,
                  Extended requestedNs) {
  const float newDeadTime = ModelNewDeadTime(requestedNs);
  FileImage image = FileImage::FromBytes(bytes);
  const auto size = static_cast<std::int64_t>(bytes.size());
  std::int64_t position = 0;
  std::int64_t recordNumber = 0;
  std::vector<std::int32_t> counts;
  while (position < size) {
    ++recordNumber;
    if (size - position < layout.HeaderSize) Fail(ErrorKind::StreamRead);
    image.Seek(position);
    const RecordHeader header = ReadRecordHeader(image, layout);
    if (header.PointCount < 0 || header.PointCount >= PointCountLimit) Fail(ErrorKind::RangeCheck);
    const bool roi = IsRoiAt(bytes, version, position);
    const std::int64_t countsAt = position + layout.HeaderSize;
    const std::int64_t blockSize = (roi ? std::int64_t{504} : std::int64_t{4}) * header.PointCount;
    if (size - countsAt < blockSize) Fail(ErrorKind::StreamRead);
    const std::int64_t next = countsAt + blockSize;
    if (roi || !IsCorrectableType(header.MeasType)) {
      position = next;
      continue;
    }

    counts.resize(static_cast<std::size_t>(header.PointCount));
    if (blockSize > 0) std::memcpy(counts.data(), bytes.data() + countsAt, static_cast<std::size_t>(blockSize));

    const Extended t = ModelChannelTime(header);

    if (header.DTenabled == 1) {
      for (std::int32_t& count : counts) {
        const Extended c = count;
        const Extended numerator = Mul(c, t);
        const Extended denominator = Add(Mul(c, FromField(header.DeadTime)), t);
        count = Checked(count, ToCount(Div(numerator, denominator)), recordNumber);
      }
    }
    if (apply) {
      for (std::int32_t& count : counts) {
        const Extended c = count;
        const Extended numerator = Mul(c, t);
        const Extended denominator = Sub(t, Mul(c, newDeadTime));
        count = Checked(count, ToCount(Div(numerator, denominator)), recordNumber);
      }
    }

    bytes[static_cast<std::size_t>(position + layout.DTenabled)] = apply ? 1 : 0;
    const float deadTime = apply ? newDeadTime : 0.0F;
    std::memcpy(bytes.data() + position + layout.DeadTime, &deadTime, sizeof deadTime);
    if (blockSize > 0) std::memcpy(bytes.data() + countsAt, counts.data(), static_cast<std::size_t>(blockSize));
    position = next;
  }
}

// After a successful rewrite, read back through the core's own walk: every correctable record
// carries the new state and otherwise its own header bytes, every other record all its bytes.
void CheckRewrittenRecords(FileImage& image, std::span<const std::uint8_t> input, std::int32_t version,
                           const HeaderLayout& layout, bool apply, float newDeadTime) {
  const std::uint32_t wantedDeadTime = apply ? std::bit_cast<std::uint32_t>(newDeadTime) : 0U;
  WalkRecordHeaders(image, layout, [&](const RecordHeader& header, std::int64_t offset) {
    const auto at = static_cast<std::size_t>(offset);
    const auto headerSize = static_cast<std::size_t>(layout.HeaderSize);
    const bool roi = IsRoiAt(input, version, offset);
    const auto blockSize = static_cast<std::size_t>((roi ? 504 : 4) * std::int64_t{header.PointCount});
    BINX_FUZZ_REQUIRE(at + headerSize + blockSize <= input.size());
    const std::span<const std::uint8_t> before = input.subspan(at, headerSize);
    const std::span<const std::uint8_t> after(header.Bytes.data(), headerSize);
    if (roi || !IsCorrectableType(header.MeasType)) {
      BINX_FUZZ_REQUIRE(std::ranges::equal(image.Bytes().subspan(at, headerSize + blockSize),
                                           input.subspan(at, headerSize + blockSize)));
      return;
    }
    BINX_FUZZ_REQUIRE(header.DTenabled == (apply ? 1 : 0));
    BINX_FUZZ_REQUIRE(std::bit_cast<std::uint32_t>(header.DeadTime) == wantedDeadTime);
    for (std::size_t i = 0; i < headerSize; ++i) {
      const auto field = static_cast<std::ptrdiff_t>(i);
      const bool written = field == layout.DTenabled || (field >= layout.DeadTime && field < layout.DeadTime + 4);
      BINX_FUZZ_REQUIRE(written || before[i] == after[i]);
    }
    // Counts taken as uncorrected and not corrected again stay as they were.
    if (!apply && before[static_cast<std::size_t>(layout.DTenabled)] != 1) {
      BINX_FUZZ_REQUIRE(std::ranges::equal(image.Bytes().subspan(at + headerSize, blockSize),
                                           input.subspan(at + headerSize, blockSize)));
    }
  });
}

}  // namespace
}  // namespace binx::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace binx;
  const std::span<const std::uint8_t> whole(data, size);
  const std::optional<fuzz::RewriteRequest> request = fuzz::DecodeRewriteRequest(whole);
  if (!request) return 0;
  const std::span<const std::uint8_t> input = whole.subspan(request->ControlSize);
  if (input.size() < 2) return 0;
  const std::int32_t version = ReadVersionWord(input.first<2>());
  const HeaderLayout* layout = LayoutFor(version);
  if (layout == nullptr) return 0;

  std::vector<std::uint8_t> expected(input.begin(), input.end());
  std::optional<fuzz::Failure> expectedError;
  try {
    fuzz::ModelRewrite(expected, version, *layout, request->Apply, request->DeadTimeNs);
  } catch (const BinxError& e) {
    expectedError = fuzz::Failure{e.Kind(), e.what()};
  }

  FileImage image = FileImage::FromBytes(input);
  std::optional<fuzz::Failure> error;
  try {
    RewriteDeadTime(image, version, request->Apply, request->DeadTimeNs);
  } catch (const BinxError& e) {
    BINX_FUZZ_REQUIRE(fuzz::IsCoreError(e));
    error = fuzz::Failure{e.Kind(), e.what()};
  }

  BINX_FUZZ_REQUIRE(image.Size() == static_cast<std::int64_t>(input.size()));
  // The kind, and for a count out of range the record it names.
  BINX_FUZZ_REQUIRE(error == expectedError);
  BINX_FUZZ_REQUIRE(std::ranges::equal(image.Bytes(), expected));
  if (!error) {
    const float newDeadTime = NewDeadTimeFor(request->DeadTimeNs);
    fuzz::CheckRewrittenRecords(image, input, version, *layout, request->Apply, newDeadTime);
  }
  return 0;
}
