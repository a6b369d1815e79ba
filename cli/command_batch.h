#pragma once

#include "batch_runner.h"
#include "command_line.h"
#include "json_output.h"

#include <string>
#include <string_view>

// What the commands of many FILEs make of their command line: the batch, and its JSON frame.
namespace binx::cli {

// Gathers a file's output into pieces big enough that handing each one over costs little.
class OutputPieces {
 public:
  explicit OutputPieces(OutputSink& sink) : sink_(sink) {}
  std::string& Text() { return text_; }
  void Added() {
    if (text_.size() >= kPieceSize) HandOver();
  }
  void HandOver() {
    if (!text_.empty()) sink_.Write(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kPieceSize = std::size_t{64} << 10;
  OutputSink& sink_;
  std::string text_;
};

// Whether --format asks for JSON; other is the name of the default, text or tsv.
[[nodiscard]] bool WantsJson(std::string_view command, const CommandLine& line, std::string_view other);
// Fails with UsageError for a --jobs that is not a whole number from 1 up.
[[nodiscard]] unsigned JobsOf(std::string_view command, const CommandLine& line);
[[nodiscard]] Batch BatchOf(std::string_view command, const CommandLine& line);
// With one FILE its JSON object, with several an array of them.
void FrameJson(Batch& batch);
[[nodiscard]] int IndentOf(const Batch& batch);
// For use in a catch block: the failure being handled, as the file's error and in object.
void AddCurrentError(Json& object, FileOutcome& outcome);

}  // namespace binx::cli
