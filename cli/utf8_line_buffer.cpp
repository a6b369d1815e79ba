#include "utf8_line_buffer.h"

#include <utility>

namespace binx::cli {

std::size_t WholeSequencesEnd(std::string_view text) {
  // A sequence is at most four bytes: only the last three can be the start of one left open.
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
    const std::size_t length = (byte & 0xE0) == 0xC0 ? 2 : (byte & 0xF0) == 0xE0 ? 3 : (byte & 0xF8) == 0xF0 ? 4 : 1;
    return length > back ? text.size() - back : text.size();
  }
  return text.size();
}

Utf8LineBuffer::Utf8LineBuffer(Put put, bool eachLine) : put_(std::move(put)), eachLine_(eachLine) {}

// An incomplete sequence left at the very end can only be bytes that are no UTF-8.
Utf8LineBuffer::~Utf8LineBuffer() { PassOn(held_.size()); }

bool Utf8LineBuffer::PassOn(std::size_t n) {
  if (n == 0) return !failed_;
  if (!failed_) failed_ = !put_(std::string_view(held_).substr(0, n));
  held_.erase(0, failed_ ? held_.size() : n);
  return !failed_;
}

void Utf8LineBuffer::Added(std::string_view added) {
  if (eachLine_ && added.find('\n') != std::string_view::npos) {
    PassOn(held_.rfind('\n') + 1);
  } else if (held_.size() >= kPieceSize) {
    const std::size_t lineEnd = held_.rfind('\n');
    PassOn(lineEnd == std::string::npos ? WholeSequencesEnd(held_) : lineEnd + 1);
  }
}

Utf8LineBuffer::int_type Utf8LineBuffer::overflow(int_type c) {
  if (failed_) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char added = traits_type::to_char_type(c);
  held_ += added;
  Added(std::string_view(&added, 1));
  return failed_ ? traits_type::eof() : c;
}

std::streamsize Utf8LineBuffer::xsputn(const char* s, std::streamsize n) {
  if (failed_) return 0;
  const std::string_view added(s, static_cast<std::size_t>(n));
  held_ += added;
  Added(added);
  return failed_ ? 0 : n;
}

int Utf8LineBuffer::sync() { return PassOn(WholeSequencesEnd(held_)) ? 0 : -1; }

}  // namespace binx::cli
