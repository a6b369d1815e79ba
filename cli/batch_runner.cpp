#include "batch_runner.h"

#include "one_line.h"
#include "platform.h"
#include "progress_line.h"

#include "app/error_text.h"
#include "app/failure.h"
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

using FileWork = std::function<FileOutcome(std::size_t, OutputSink&)>;

// Output kept for files that cannot go out yet, beyond which their work waits; and how much a
// file that goes out at once may get ahead of the writing.
constexpr std::size_t kWaitingOutputLimit = std::size_t{16} << 20;
constexpr std::size_t kAheadOfWritingLimit = std::size_t{1} << 20;

FileOutcome Guarded(const FileWork& work, std::size_t file, OutputSink& sink) {
  try {
    return work(file, sink);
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

  // Output of the file to be shown next, before its outcome.
  void Write(std::string_view text) {
    if (!begun_) {
      // A terminal that shows both streams would get the output drawn over the progress line.
      progress_.Clear();
      if (shown_ > 0) out_ << batch_.Between;
      begun_ = true;
    }
    out_ << text;
  }

  void Show(const FileOutcome& outcome) {
    Write(outcome.Out);
    const std::size_t file = shown_++;
    begun_ = false;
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
  bool begun_ = false;  // the output of file shown_ has begun
  bool failed_ = false;
};

class ShowerSink final : public OutputSink {
 public:
  explicit ShowerSink(Shower& shower) : shower_(shower) {}
  void Write(std::string_view text) override { shower_.Write(text); }

 private:
  Shower& shower_;
};

void RunInTurn(const Batch& batch, const FileWork& work, Shower& shower) {
  ShowerSink sink(shower);
  for (std::size_t file = 0; file < batch.Files.size(); ++file) {
    const FileOutcome outcome = Guarded(work, file, sink);
    shower.Finished(file);
    shower.Show(outcome);
    shower.ShowProgress();
  }
}

// Each thread takes the next file nobody has taken. A thread holds one file's image at a time
// and drops it before it hands its outcome over, so that at most Jobs files are in memory;
// the output and outcomes of files that get ahead wait here, as text, for the files before
// them. The file shown next (the head) is never made to wait for the others, so the wait
// for room always ends.
class Pool {
 public:
  Pool(const Batch& batch, const FileWork& work)
      : batch_(batch), work_(work), outcomes_(batch.Files.size()), pending_(batch.Files.size()) {}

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
    while (head_ < outcomes_.size()) {
      std::vector<std::size_t> finished;
      std::string text;
      std::optional<FileOutcome> ready;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !finished_.empty() || !pending_[head_].empty() || outcomes_[head_]; });
        finished.swap(finished_);
        // What the head's work wrote comes before its outcome, which it hands over last.
        text.swap(pending_[head_]);
        waiting_ -= text.size();
        if (outcomes_[head_]) {
          ready.swap(outcomes_[head_]);
          waiting_ -= KeptSize(*ready);
        }
      }
      room_.notify_all();
      for (const std::size_t file : finished) shower.Finished(file);
      if (!text.empty()) shower.Write(text);
      if (ready) {
        shower.Show(*ready);
        {
          const std::lock_guard lock(mutex_);
          ++head_;
        }
        room_.notify_all();
      }
      shower.ShowProgress();
    }
  }

 private:
  // For the work on file: what it writes waits in pending_ until the file is the head.
  void Write(std::size_t file, std::string_view text) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [&] {
        return file == head_ ? pending_[file].size() < kAheadOfWritingLimit : waiting_ < kWaitingOutputLimit;
      });
      pending_[file].append(text);
      waiting_ += text.size();
    }
    changed_.notify_one();
  }

  class FileSink final : public OutputSink {
   public:
    FileSink(Pool& pool, std::size_t file) : pool_(pool), file_(file) {}
    void Write(std::string_view text) override { pool_.Write(file_, text); }

   private:
    Pool& pool_;
    std::size_t file_;
  };

  static std::size_t KeptSize(const FileOutcome& outcome) { return outcome.Out.size() + outcome.Notice.size(); }

  void Work() {
    for (;;) {
      std::size_t file = 0;
      {
        // No new file while much waits behind the head, unless it is the head itself.
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return next_ == head_ || waiting_ < kWaitingOutputLimit; });
        if (next_ == outcomes_.size()) return;
        file = next_++;
      }
      FileSink sink(*this, file);
      FileOutcome outcome = Guarded(work_, file, sink);
      {
        const std::lock_guard lock(mutex_);
        waiting_ += KeptSize(outcome);
        outcomes_[file] = std::move(outcome);
        finished_.push_back(file);
      }
      changed_.notify_one();
    }
  }

  const Batch& batch_;
  const FileWork& work_;
  std::mutex mutex_;
  std::condition_variable changed_;  // for the showing thread: finished_, pending_ or outcomes_
  std::condition_variable room_;     // for the workers: head_ or waiting_
  std::size_t next_ = 0;
  std::size_t head_ = 0;     // the file shown next
  std::size_t waiting_ = 0;  // bytes in pending_ and in the outcomes not yet shown
  std::vector<std::optional<FileOutcome>> outcomes_;
  std::vector<std::string> pending_;
  std::vector<std::size_t> finished_;
  std::vector<std::jthread> threads_;
};

}  // namespace

bool RunBatch(const Batch& batch, const std::function<FileOutcome(std::size_t file)>& work, std::ostream& out,
              std::ostream& err) {
  return RunBatch(
      batch, [&](std::size_t file, OutputSink&) { return work(file); }, out, err);
}

bool RunBatch(const Batch& batch, const std::function<FileOutcome(std::size_t file, OutputSink& out)>& work,
              std::ostream& out, std::ostream& err) {
  Shower shower(batch, out, err);
  if (batch.Jobs <= 1 || batch.Files.size() <= 1) {
    RunInTurn(batch, work, shower);
  } else {
    Pool(batch, work).Run(shower);
  }
  return shower.End();
}

std::string CurrentFailureMessage() { return app::CurrentFailure().Message; }

}  // namespace binx::cli
