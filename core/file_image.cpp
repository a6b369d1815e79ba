#include "file_image.h"

#include "binx_error.h"
#include "messages.h"

#include <cstring>
#include <utility>

namespace binx {

namespace {

class FreeStoreStorage final : public ImageStorage {
 public:
  explicit FreeStoreStorage(std::size_t size) : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(size)) {}
  std::uint8_t* Data() override { return bytes_.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace

FileImage::FileImage(std::int64_t size)
    : FileImage(size > 0 ? std::make_unique<FreeStoreStorage>(static_cast<std::size_t>(size)) : nullptr, size) {}

FileImage::FileImage(std::unique_ptr<ImageStorage> storage, std::int64_t size)
    : storage_(size > 0 ? std::move(storage) : nullptr),
      bytes_(storage_ ? storage_->Data() : nullptr),
      size_(storage_ ? size : 0) {}

FileImage::FileImage(FileImage&& other) noexcept
    : storage_(std::move(other.storage_)),
      bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      position_(std::exchange(other.position_, 0)) {}

FileImage& FileImage::operator=(FileImage&& other) noexcept {
  if (this != &other) {
    storage_ = std::move(other.storage_);
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    position_ = std::exchange(other.position_, 0);
  }
  return *this;
}

FileImage FileImage::FromBytes(std::span<const std::uint8_t> bytes) {
  FileImage image(static_cast<std::int64_t>(bytes.size()));
  if (!bytes.empty()) std::memcpy(image.bytes_, bytes.data(), bytes.size());
  return image;
}

void FileImage::MoveBy(std::int64_t offset) {
  position_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(position_) +
                                        static_cast<std::uint64_t>(offset));
}

bool FileImage::CanRead(std::int64_t n) const {
  if (n == 0) return true;
  // Compare n with what remains, never position + n, which could overflow.
  return n > 0 && position_ >= 0 && position_ <= size_ && n <= size_ - position_;
}

void FileImage::ReadExact(void* destination, std::int64_t n) {
  if (!CanRead(n)) throw BinxError(ErrorKind::StreamRead);
  if (n == 0) return;
  std::memcpy(destination, bytes_ + position_, static_cast<std::size_t>(n));
  position_ += n;
}

void FileImage::WriteInPlace(const void* source, std::int64_t n) {
  if (!CanRead(n)) throw BinxError(ErrorKind::StreamWrite);
  if (n == 0) return;
  std::memcpy(bytes_ + position_, source, static_cast<std::size_t>(n));
  position_ += n;
}

std::span<const std::uint8_t> FileImage::Bytes() const {
  return {bytes_, static_cast<std::size_t>(size_)};
}

std::span<std::uint8_t> FileImage::MutableBytes() {
  return {bytes_, static_cast<std::size_t>(size_)};
}

void FileImage::Shrink(std::int64_t size) {
  if (size >= 0 && size < size_) size_ = size;
}

}  // namespace binx
