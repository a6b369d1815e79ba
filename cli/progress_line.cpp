#include "progress_line.h"

#include "app/dead_time_text.h"

#include <ostream>

namespace binx::cli {

namespace {

std::string Mebibytes(std::uint64_t bytes) {
  return app::FormatFixed(static_cast<double>(bytes) / (1024.0 * 1024.0), 1, ".");
}

}  // namespace

std::string ProgressText(std::size_t filesDone, std::size_t files, std::uint64_t bytesDone, std::uint64_t bytes) {
  return std::to_string(filesDone) + "/" + std::to_string(files) + " files, " + Mebibytes(bytesDone) + " of " +
         Mebibytes(bytes) + " MiB";
}

void ProgressLine::Show(const std::string& text) {
  if (!shown_) return;
  std::string line = "\r" + text;
  // A shorter text must not leave the end of the longer one behind.
  if (text.size() < drawn_) line += std::string(drawn_ - text.size(), ' ');
  drawn_ = text.size();
  terminal_ << line << std::flush;
}

void ProgressLine::Clear() {
  if (!shown_ || drawn_ == 0) return;
  terminal_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
  drawn_ = 0;
}

}  // namespace binx::cli
