#include "batch_runner.h"

#include "one_line.h"
#include "platform.h"
#include "progress_line.h"

#include "app/error_text.h"
#include "core/messages.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

namespace binx::cli {

namespace {

FileOutcome Guarded(const std::function<FileOutcome(std::size_t)>& work, std::size_t file) {
  try {
    return work(file);
  } catch (const std::exception&) {
    FileOutcome outcome;
    outcome.Error = CurrentFailureMessage();
    return outcome;
  }
}

// Shows the files' outcomes, which it is given in the order of the files, and the progress,
// which counts them in the order they finish.
class Shower {
 public:
  Shower(const Batch& batch, std::ostream& out, std::ostream& err)
      : batch_(batch), out_(out), err_(err), progress_(err, batch.Progress && batch.Files.size() > 1) {
    if (batch.Progress) {
      for (const std::string& file : batch_.Files) {
        sizes_.push_back(platform::SizeOf(file).value_or(0));
        totalBytes_ += sizes_.back();
      }
    }
    out_ << batch_.Before;
    ShowProgress();
  }

  void Finished(std::size_t file) {
    ++filesDone_;
    if (!sizes_.empty()) bytesDone_ += sizes_[file];
  }

  void Show(const FileOutcome& outcome) {
    const std::size_t file = shown_++;
    // A terminal that shows both streams would get the output drawn over the progress line.
    progress_.Clear();
    if (file > 0) out_ << batch_.Between;
    out_ << outcome.Out;
    if (outcome.Notice.empty() && !outcome.Error) return;
    // What the file wrote goes out before the reason it stopped.
    out_.flush();
    err_ << outcome.Notice;
    if (outcome.Error) {
      const std::string name = batch_.Files.size() > 1 ? batch_.Files[file] + ": " : std::string();
      err_ << OneLine(name + app::WithFullStop(*outcome.Error)) << '\n';
      failed_ = true;
    }
  }

  void ShowProgress() {
    if (batch_.Progress && batch_.Files.size() > 1) {
      out_.flush();
      progress_.Show(ProgressText(filesDone_, batch_.Files.size(), bytesDone_, totalBytes_));
    }
  }

  bool End() {
    progress_.Clear();
    out_ << batch_.After;
    return !failed_;
  }

 private:
  const Batch& batch_;
  std::ostream& out_;
  std::ostream& err_;
  ProgressLine progress_;
  std::vector<std::uint64_t> sizes_;
  std::uint64_t totalBytes_ = 0;
  std::uint64_t bytesDone_ = 0;
  std::size_t filesDone_ = 0;
  std::size_t shown_ = 0;
  bool failed_ = false;
};

void RunInTurn(const Batch& batch, const std::function<FileOutcome(std::size_t)>& work, Shower& shower) {
  for (std::size_t file = 0; file < batch.Files.size(); ++file) {
    const FileOutcome outcome = Guarded(work, file);
    shower.Finished(file);
    shower.Show(outcome);
    shower.ShowProgress();
  }
}

// Each thread takes the next file nobody has taken. A thread holds one file's image at a time
// and drops it before it hands its outcome over, so that at most Jobs files are in memory;
// the outcomes of files that finish early wait here, as text, for the files before them.
class Pool {
 public:
  Pool(const Batch& batch, const std::function<FileOutcome(std::size_t)>& work)
      : batch_(batch), work_(work), outcomes_(batch.Files.size()) {}

  void Run(Shower& shower) {
    const std::size_t threads = std::min<std::size_t>(batch_.Jobs, batch_.Files.size());
    for (std::size_t i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // the threads there are take the files
      }
    }
    if (threads_.empty()) {
      RunInTurn(batch_, work_, shower);
      return;
    }
    std::size_t collected = 0;
    while (collected < outcomes_.size()) {
      std::vector<std::size_t> finished;
      std::vector<FileOutcome> ready;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !finished_.empty(); });
        finished.swap(finished_);
        for (; collected < outcomes_.size() && outcomes_[collected]; ++collected) {
          ready.push_back(std::move(*outcomes_[collected]));
          outcomes_[collected].reset();
        }
      }
      for (const std::size_t file : finished) shower.Finished(file);
      for (const FileOutcome& outcome : ready) shower.Show(outcome);
      shower.ShowProgress();
    }
  }

 private:
  void Work() {
    for (;;) {
      std::size_t file = 0;
      {
        const std::lock_guard lock(mutex_);
        if (next_ == outcomes_.size()) return;
        file = next_++;
      }
      FileOutcome outcome = Guarded(work_, file);
      {
        const std::lock_guard lock(mutex_);
        outcomes_[file] = std::move(outcome);
        finished_.push_back(file);
      }
      changed_.notify_one();
    }
  }

  const Batch& batch_;
  const std::function<FileOutcome(std::size_t)>& work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::vector<std::optional<FileOutcome>> outcomes_;
  std::vector<std::size_t> finished_;
  std::vector<std::jthread> threads_;
};

}  // namespace

bool RunBatch(const Batch& batch, const std::function<FileOutcome(std::size_t file)>& work, std::ostream& out,
              std::ostream& err) {
  Shower shower(batch, out, err);
  if (batch.Jobs <= 1 || batch.Files.size() <= 1) {
    RunInTurn(batch, work, shower);
  } else {
    Pool(batch, work).Run(shower);
  }
  return shower.End();
}

std::string CurrentFailureMessage() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return messages::OutOfMemory;
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace binx::cli
