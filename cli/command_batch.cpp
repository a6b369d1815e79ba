#include "command_batch.h"

#include "platform.h"

#include "app/failure.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace binx::cli {

bool WantsJson(std::string_view command, const CommandLine& line, std::string_view other) {
  if (!line.Format || *line.Format == other) return false;
  if (*line.Format == "json") return true;
  throw UsageError(command, "--format takes " + std::string(other) + " or json, not '" + *line.Format + "'");
}

// No more threads than files, and without --jobs one per processor.
unsigned JobsOf(std::string_view command, const CommandLine& line) {
  const auto files = static_cast<unsigned>(std::min<std::size_t>(line.Operands.size(), std::numeric_limits<unsigned>::max()));
  if (!line.Jobs) return std::max(1U, std::min(platform::ProcessorCount(), files));
  const std::string& text = *line.Jobs;
  const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  unsigned jobs = 0;
  const std::errc error = std::from_chars(text.data(), text.data() + text.size(), jobs).ec;
  if (!digits || (error == std::errc{} && jobs == 0)) {
    throw UsageError(command, "--jobs takes a whole number from 1 up, not '" + text + "'");
  }
  // Any number of jobs beyond the files' is the files'.
  if (error == std::errc::result_out_of_range) jobs = files;
  return std::max(1U, std::min(jobs, files));
}

Batch BatchOf(std::string_view command, const CommandLine& line) {
  Batch batch;
  batch.Files = line.Operands;
  batch.Jobs = JobsOf(command, line);
  batch.Progress = platform::StandardErrorIsTerminal();
  return batch;
}

void FrameJson(Batch& batch) {
  if (batch.Files.size() > 1) {
    // Whole strings moved in: g++ 12 at -O3 takes an assignment of a short literal here for an
    // overlapping copy (-Wrestrict).
    batch.Before = std::string("[\n");
    batch.Between = std::string(",\n");
    batch.After = std::string("\n]\n");
  } else {
    batch.After = std::string("\n");
  }
}

int IndentOf(const Batch& batch) { return batch.Files.size() > 1 ? 1 : 0; }

void AddCurrentError(Json& object, FileOutcome& outcome) {
  const app::Failure failure = app::CurrentFailure();
  outcome.Error = failure.Message;
  AddError(object, failure.Message, failure.Kind);
}

}  // namespace binx::cli
