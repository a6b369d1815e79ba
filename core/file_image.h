#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace binx {

// Memory that holds an image's bytes. An image takes it from the free store unless its maker
// hands in memory of its own (the loader's mapping, which the system fills faster), together
// with the way to give it back, which is the storage's destructor.
class ImageStorage {
 public:
  virtual ~ImageStorage() = default;
  // At least the image's size in bytes, at an address that stays put for the storage's lifetime.
  [[nodiscard]] virtual std::uint8_t* Data() = 0;
};

// The complete bytes of an opened BINX file, with a cursor. Size and position are signed
// 64-bit; the position may stand outside the image after MoveBy, and every read checks it.
class FileImage {
 public:
  FileImage() = default;
  // An image of size bytes whose content is left for the caller to fill (see MutableBytes).
  // Throws std::bad_alloc when the free store has no room.
  explicit FileImage(std::int64_t size);
  // The same over storage of at least size bytes (none for a size of 0 or less).
  FileImage(std::unique_ptr<ImageStorage> storage, std::int64_t size);
  static FileImage FromBytes(std::span<const std::uint8_t> bytes);

  // A moved-from image is empty.
  FileImage(FileImage&& other) noexcept;
  FileImage& operator=(FileImage&& other) noexcept;
  FileImage(const FileImage&) = delete;
  FileImage& operator=(const FileImage&) = delete;
  ~FileImage() = default;

  [[nodiscard]] std::int64_t Size() const { return size_; }
  [[nodiscard]] std::int64_t Position() const { return position_; }

  void Seek(std::int64_t position) { position_ = position; }
  // Moves by a signed offset without any bounds check; wraps rather than overflowing.
  void MoveBy(std::int64_t offset);

  // Copies exactly n bytes at the position into destination and advances by n. Fails with
  // "Stream read error", delivering nothing and not moving, when the position is outside the
  // image or fewer than n bytes remain. A read of 0 bytes always succeeds.
  void ReadExact(void* destination, std::int64_t n);
  // Replaces n bytes at the position and advances by n. The image never grows: a write that
  // does not fit fails with "Stream write error" and changes nothing.
  void WriteInPlace(const void* source, std::int64_t n);

  // Whether n bytes can be read at the position.
  [[nodiscard]] bool CanRead(std::int64_t n) const;

  [[nodiscard]] std::span<const std::uint8_t> Bytes() const;
  [[nodiscard]] std::span<std::uint8_t> MutableBytes();
  // Drops the bytes from size on; used when a file turns out shorter than it said.
  void Shrink(std::int64_t size);

 private:
  std::unique_ptr<ImageStorage> storage_;
  std::uint8_t* bytes_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

}  // namespace binx
