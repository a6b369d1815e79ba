#pragma once

#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace binx::cli {

// Text bytes passed on in pieces that a console shows as they are meant: a piece never ends
// inside a UTF-8 sequence, and ends at a line end unless a flush asks for what there is. What
// is held is passed on when the buffer is full (up to its last line end), at each line end when
// every line is to go out at once, at a flush, and at the end. Bytes that are no UTF-8 are
// passed on as they are, never held.
class Utf8LineBuffer : public std::streambuf {
 public:
  // put writes a piece whole, or returns false; from then on nothing more is written, and a
  // flush of the stream fails.
  using Put = std::function<bool(std::string_view piece)>;
  Utf8LineBuffer(Put put, bool eachLine);
  ~Utf8LineBuffer() override;
  Utf8LineBuffer(const Utf8LineBuffer&) = delete;
  Utf8LineBuffer& operator=(const Utf8LineBuffer&) = delete;

  // How many bytes are held before a piece goes out without a flush.
  static constexpr std::size_t kPieceSize = std::size_t{64} << 10;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void Added(std::string_view added);
  // Passes on the first n bytes held.
  bool PassOn(std::size_t n);

  Put put_;
  bool eachLine_;
  bool failed_ = false;
  std::string held_;
};

// The length of text without an incomplete UTF-8 sequence at its end.
[[nodiscard]] std::size_t WholeSequencesEnd(std::string_view text);

}  // namespace binx::cli
