#pragma once

#include "platform.h"

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace binx::cli {

// What the work on one file leaves to be shown.
struct FileOutcome {
  std::string Out;                   // for standard output
  std::string Notice;                // whole lines for standard error that report no failure
  std::optional<std::string> Error;  // why the file failed, as the core or the app says it
  // The line of a file stored, after Out (or after Notice where it goes to standard error).
  std::shared_ptr<platform::StoredLine> Stored;
};

struct Batch {
  std::vector<std::string> Files;  // as the user named them
  unsigned Jobs = 1;               // files worked on at once
  bool Progress = false;           // a progress line on standard error (a terminal) for several files
  // Standard output before the first file's, between two files' and after the last file's.
  std::string Before;
  std::string Between;
  std::string After;
  // Each file's output goes out, flushed, as soon as the file is done, in the order the files
  // are done, rather than in the order of Files: a caller that ends the batch early has then
  // been told of every file done before.
  bool AsDone = false;
};

// Where the work on one file writes its output as it makes it: out at once when every file
// before it has gone out, otherwise kept until then. A write waits while much output is kept
// for files behind one still worked on, so that what waits stays bounded.
class OutputSink {
 public:
  virtual void Write(std::string_view text) = 0;

 protected:
  ~OutputSink() = default;
};

// Runs work for each file, up to batch.Jobs of them at once, each in a thread of its own, and
// shows what each leaves in the order of batch.Files whatever the order they finish in: a
// file's output goes out once every file before it has gone out (unless batch.AsDone). A
// failure is one line on err, "NAME: REASON." where there are several files, "REASON." for
// one. An exception that escapes work counts as the file's failure; one that says a file could
// not be opened or created for want of descriptors ("Too many open files", for the process or
// the system) fails the file only where no other job runs: otherwise the job waits until
// another has finished a file or stopped to wait, and tries the file again. Once
// platform::StopAsked, the files not begun are left out without a word. Returns whether no
// file failed.
bool RunBatch(const Batch& batch, const std::function<FileOutcome(std::size_t file)>& work, std::ostream& out,
              std::ostream& err);
// The same with work that writes through out as it goes; its FileOutcome::Out follows that.
bool RunBatch(const Batch& batch, const std::function<FileOutcome(std::size_t file, OutputSink& out)>& work,
              std::ostream& out, std::ostream& err);

// The message of the std::exception being handled, "Out of memory" for std::bad_alloc; for use
// in a catch block.
[[nodiscard]] std::string CurrentFailureMessage();

}  // namespace binx::cli
