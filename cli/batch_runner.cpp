#include "batch_runner.h"

#include "one_line.h"
#include "platform.h"
#include "progress_line.h"

#include "app/error_text.h"
#include "app/failure.h"
#include "app/path_text.h"
#include "core/binx_error.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <ostream>
#include <string_view>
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

// The loader and the save report a descriptor they could not get as a file they could not
// open or create, with the system's reason.
bool ForWantOfDescriptors(const std::exception& error) {
  const auto* binx = dynamic_cast<const BinxError*>(&error);
  if (binx == nullptr || (binx->Kind() != ErrorKind::CannotOpen && binx->Kind() != ErrorKind::CannotCreate)) return false;
  const std::string_view text = binx->what();
  for (const int number : {EMFILE, ENFILE}) {
    const std::string reason = ". " + app::SystemReason(number);
    if (text.ends_with(reason)) return true;
  }
  return false;
}

// wanting, when given, is set to whether the file failed for want of descriptors.
FileOutcome Guarded(const FileWork& work, std::size_t file, OutputSink& sink, bool* wanting = nullptr) {
  try {
    return work(file, sink);
  } catch (const std::exception& error) {
    if (wanting != nullptr) *wanting = ForWantOfDescriptors(error);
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

  void Show(std::size_t file, const FileOutcome& outcome) {
    Write(outcome.Out);
    if (outcome.Stored && !outcome.Stored->ToStandardError()) {
      err_.flush();
      outcome.Stored->WriteTo(out_);
    }
    ++shown_;
    begun_ = false;
    if (batch_.AsDone) out_.flush();
    if (outcome.Notice.empty() && !outcome.Error && !outcome.Stored) return;
    // What the file wrote goes out before the reason it stopped.
    out_.flush();
    err_ << outcome.Notice;
    if (outcome.Stored && outcome.Stored->ToStandardError()) outcome.Stored->WriteTo(err_);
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

// Once a stop is asked, the files not yet begun are left as they are, without a word.
void RunInTurn(const Batch& batch, const FileWork& work, Shower& shower) {
  ShowerSink sink(shower);
  for (std::size_t file = 0; file < batch.Files.size(); ++file) {
    const FileOutcome outcome = platform::StopAsked() ? FileOutcome{} : Guarded(work, file, sink);
    shower.Finished(file);
    shower.Show(file, outcome);
    shower.ShowProgress();
  }
}

// Each thread takes the next file nobody has taken. A thread holds one file's image at a time
// and drops it before it hands its outcome over, so that at most Jobs files are in memory;
// the output and outcomes of files that get ahead wait here, as text, for the files before
// them (unless they are shown as they are done). The file shown next (the head) is never made
// to wait for the others, so the wait for room always ends.
class Pool {
 public:
  Pool(const Batch& batch, const FileWork& work)
      : batch_(batch), work_(work), outcomes_(batch.Files.size()), pending_(batch.Files.size()) {}

  void Run(Shower& shower) {
    const std::size_t threads = std::min<std::size_t>(batch_.Jobs, batch_.Files.size());
    // Counted before any starts, so that the first to run out of descriptors knows of the others.
    busy_ = threads;
    for (std::size_t i = 0; i < threads; ++i) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        const std::lock_guard lock(mutex_);
        busy_ -= threads - i;
        ++changes_;
        break;  // the threads there are take the files
      }
    }
    descriptors_.notify_all();
    if (threads_.empty()) {
      RunInTurn(batch_, work_, shower);
      return;
    }
    if (batch_.AsDone) {
      ShowAsDone(shower);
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
        shower.Show(head_, *ready);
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
  // Each file with what it wrote, as it finishes.
  void ShowAsDone(Shower& shower) {
    for (std::size_t shown = 0; shown < outcomes_.size();) {
      std::vector<std::pair<std::size_t, FileOutcome>> ready;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !finished_.empty(); });
        for (const std::size_t file : finished_) {
          FileOutcome outcome = std::move(*outcomes_[file]);
          outcomes_[file].reset();
          waiting_ -= KeptSize(outcome) + pending_[file].size();
          outcome.Out.insert(0, pending_[file]);
          pending_[file].clear();
          ready.emplace_back(file, std::move(outcome));
        }
        finished_.clear();
      }
      room_.notify_all();
      for (const auto& [file, outcome] : ready) {
        shower.Finished(file);
        shower.Show(file, outcome);
        ++shown;
      }
      shower.ShowProgress();
    }
  }

  // A job that waits for room holds no descriptor the others could use: it stops counting as
  // busy meanwhile, which tells a job that ran out of them.
  template <class Ready>
  void WaitForRoom(std::unique_lock<std::mutex>& lock, Ready ready) {
    if (ready()) return;
    --busy_;
    ++changes_;
    descriptors_.notify_all();
    room_.wait(lock, ready);
    ++busy_;
  }

  // For the work on file: what it writes waits in pending_ until the file is the head (or,
  // shown as done, until it is done).
  void Write(std::size_t file, std::string_view text) {
    {
      std::unique_lock lock(mutex_);
      if (!batch_.AsDone) {
        WaitForRoom(lock, [&] {
          return file == head_ ? pending_[file].size() < kAheadOfWritingLimit : waiting_ < kWaitingOutputLimit;
        });
      }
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
        WaitForRoom(lock, [&] { return batch_.AsDone || next_ == head_ || waiting_ < kWaitingOutputLimit; });
        if (next_ == outcomes_.size()) {
          --busy_;
          ++changes_;
          descriptors_.notify_all();
          return;
        }
        file = next_++;
      }
      FileSink sink(*this, file);
      FileOutcome outcome = platform::StopAsked() ? FileOutcome{} : Attempt(file, sink);
      {
        const std::lock_guard lock(mutex_);
        waiting_ += KeptSize(outcome);
        outcomes_[file] = std::move(outcome);
        finished_.push_back(file);
        ++changes_;
      }
      changed_.notify_one();
      descriptors_.notify_all();
    }
  }

  // The descriptors another job holds come free when it finishes a file, stops to wait or
  // ends, so a job that found none tries again after such a change, and gives up only when
  // nothing changed since its try and no other job is working that could change it. A file
  // runs out of them when it is opened, before it has written anything.
  FileOutcome Attempt(std::size_t file, OutputSink& sink) {
    for (;;) {
      std::uint64_t before = 0;
      {
        const std::lock_guard lock(mutex_);
        before = changes_;
      }
      bool wanting = false;
      FileOutcome outcome = Guarded(work_, file, sink, &wanting);
      if (!wanting) return outcome;
      std::unique_lock lock(mutex_);
      if (changes_ != before) continue;
      if (busy_ <= 1) return outcome;
      --busy_;
      const std::uint64_t waiting = ++changes_;
      descriptors_.notify_all();
      descriptors_.wait(lock, [&] { return changes_ != waiting; });
      ++busy_;
    }
  }

  const Batch& batch_;
  const FileWork& work_;
  std::mutex mutex_;
  std::condition_variable changed_;      // for the showing thread: finished_, pending_ or outcomes_
  std::condition_variable room_;         // for the workers: head_ or waiting_
  std::condition_variable descriptors_;  // a job finished a file, stopped to wait, or ended
  std::size_t next_ = 0;
  std::size_t head_ = 0;     // the file shown next
  std::size_t waiting_ = 0;  // bytes in pending_ and in the outcomes not yet shown
  std::size_t busy_ = 0;     // jobs working, not waiting for descriptors or room
  std::uint64_t changes_ = 0;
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
