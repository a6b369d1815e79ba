#include "core/binx_error.h"
#include "core/file_image.h"
#include "tests/support/binx_error_matchers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace binx {
namespace {

FileImage ImageOf(std::vector<std::uint8_t> bytes) { return FileImage::FromBytes(bytes); }

void ExpectStreamReadError(FileImage& image, std::int64_t n) {
  std::array<std::uint8_t, 8> out{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  const std::int64_t before = image.Position();
  EXPECT_THAT([&] { image.ReadExact(out.data(), n); }, testing::FailsWith(ErrorKind::StreamRead, "Stream read error"))
      << "read of " << n << " at " << before;
  EXPECT_EQ(image.Position(), before) << "a failed read must not move";
  for (const auto b : out) EXPECT_EQ(b, 0xEE) << "a failed read must deliver nothing";
}

TEST(FileImage, ExactFitReadsAndOneByteMoreFails) {
  FileImage image = ImageOf({1, 2, 3, 4, 5});
  image.Seek(2);
  ExpectStreamReadError(image, 4);
  std::array<std::uint8_t, 3> out{};
  image.ReadExact(out.data(), 3);
  EXPECT_EQ(out, (std::array<std::uint8_t, 3>{3, 4, 5}));
  EXPECT_EQ(image.Position(), 5);
}

TEST(FileImage, PositionOutsideTheImageFailsEveryNonEmptyRead) {
  FileImage image = ImageOf({1, 2, 3, 4});
  for (const std::int64_t position : {std::int64_t{-1}, std::int64_t{5}, std::numeric_limits<std::int64_t>::min(),
                                      std::numeric_limits<std::int64_t>::max()}) {
    image.Seek(position);
    ExpectStreamReadError(image, 1);
    // A read of nothing succeeds wherever the position stands.
    image.ReadExact(nullptr, 0);
    EXPECT_EQ(image.Position(), position);
  }
}

TEST(FileImage, HugeReadLengthsDoNotOverflowTheBoundsCheck) {
  FileImage image = ImageOf({1, 2, 3, 4});
  image.Seek(1);
  ExpectStreamReadError(image, std::numeric_limits<std::int64_t>::max());
  ExpectStreamReadError(image, -1);
}

TEST(FileImage, MoveByChecksNothingAndMayPassEitherEnd) {
  FileImage image = ImageOf({1, 2, 3});
  image.MoveBy(10);
  EXPECT_EQ(image.Position(), 10);
  image.MoveBy(-25);
  EXPECT_EQ(image.Position(), -15);
  image.Seek(std::numeric_limits<std::int64_t>::max());
  image.MoveBy(1);  // wraps rather than being undefined
  EXPECT_EQ(image.Position(), std::numeric_limits<std::int64_t>::min());
}

TEST(FileImage, WritesReplaceBytesInPlaceAndNeverGrowTheImage) {
  FileImage image = ImageOf({1, 2, 3, 4});
  image.Seek(1);
  const std::array<std::uint8_t, 2> two{9, 8};
  image.WriteInPlace(two.data(), 2);
  EXPECT_EQ(image.Position(), 3);
  EXPECT_EQ(std::vector<std::uint8_t>(image.Bytes().begin(), image.Bytes().end()),
            (std::vector<std::uint8_t>{1, 9, 8, 4}));
  EXPECT_THAT([&] { image.WriteInPlace(two.data(), 2); }, testing::FailsWith(ErrorKind::StreamWrite, "Stream write error"));
  EXPECT_EQ(image.Size(), 4);
  EXPECT_EQ(image.Bytes()[3], 4);
}

// Memory of a test's own, which tells the test when the image gives it back.
class CountedStorage final : public ImageStorage {
 public:
  CountedStorage(std::vector<std::uint8_t>& bytes, int& givenBack) : bytes_(bytes), givenBack_(givenBack) {}
  ~CountedStorage() override { ++givenBack_; }
  std::uint8_t* Data() override { return bytes_.data(); }

 private:
  std::vector<std::uint8_t>& bytes_;
  int& givenBack_;
};

TEST(FileImage, MemoryHandedInHoldsTheBytesAndIsGivenBackOnceByItsLastHolder) {
  std::vector<std::uint8_t> memory{1, 2, 3, 4, 5, 6};
  int givenBack = 0;
  {
    FileImage image(std::make_unique<CountedStorage>(memory, givenBack), 4);
    EXPECT_EQ(image.Size(), 4);
    EXPECT_EQ(image.Bytes().data(), memory.data());
    const std::array<std::uint8_t, 2> two{9, 8};
    image.Seek(1);
    image.WriteInPlace(two.data(), 2);
    EXPECT_EQ(memory, (std::vector<std::uint8_t>{1, 9, 8, 4, 5, 6}));

    FileImage holder = std::move(image);
    EXPECT_EQ(image.Size(), 0) << "a moved-from image is empty";
    EXPECT_TRUE(image.Bytes().empty());
    FileImage last;
    last = std::move(holder);
    EXPECT_EQ(last.Size(), 4);
    EXPECT_EQ(last.Position(), 3);
    EXPECT_EQ(givenBack, 0);
  }
  EXPECT_EQ(givenBack, 1);
}

}  // namespace
}  // namespace binx
