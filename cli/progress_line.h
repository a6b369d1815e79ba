#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace binx::cli {

// "3/40 files, 30.0 of 400.0 MiB".
[[nodiscard]] std::string ProgressText(std::size_t filesDone, std::size_t files, std::uint64_t bytesDone,
                                       std::uint64_t bytes);

// One line on a terminal, redrawn in place with a carriage return, which Clear blanks out so
// that a message can take its place and nothing of it is left at the end. Does nothing at all
// when not shown.
class ProgressLine {
 public:
  ProgressLine(std::ostream& terminal, bool shown) : terminal_(terminal), shown_(shown) {}
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Show(const std::string& text);
  void Clear();

 private:
  std::ostream& terminal_;
  bool shown_;
  std::size_t drawn_ = 0;  // characters on the line now
};

}  // namespace binx::cli
