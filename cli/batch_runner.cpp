#include "batch_runner.h"

#include "one_line.h"
#include "platform.h"
#include "progress_line.h"

#include "app/error_text.h"
#include "app/path_text.h"
#include "core/binx_error.h"
#include "core/messages.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <ostream>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace binx::cli {

namespace {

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
FileOutcome Guarded(const std::function<FileOutcome(std::size_t)>& work, std::size_t file, bool* wanting = nullptr) {
  try {
    return work(file);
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

  void Show(std::size_t file, const FileOutcome& outcome) {
    // A terminal that shows both streams would get the output drawn over the progress line.
    progress_.Clear();
    if (shown_++ > 0) out_ << batch_.Between;
    out_ << outcome.Out;
    if (batch_.AsDone) out_.flush();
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

// Once a stop is asked, the files not yet begun are left as they are, without a word.
void RunInTurn(const Batch& batch, const std::function<FileOutcome(std::size_t)>& work, Shower& shower) {
  for (std::size_t file = 0; file < batch.Files.size(); ++file) {
    const FileOutcome outcome = platform::StopAsked() ? FileOutcome{} : Guarded(work, file);
    shower.Finished(file);
    shower.Show(file, outcome);
    shower.ShowProgress();
  }
}

// Each thread takes the next file nobody has taken. A thread holds one file's image at a time
// and drops it before it hands its outcome over, so that at most Jobs files are in memory;
// the outcomes of files that finish early wait here, as text, for the files before them
// (unless they are shown as they are done).
class Pool {
 public:
  Pool(const Batch& batch, const std::function<FileOutcome(std::size_t)>& work)
      : batch_(batch), work_(work), outcomes_(batch.Files.size()) {}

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
    changed_.notify_all();
    if (threads_.empty()) {
      RunInTurn(batch_, work_, shower);
      return;
    }
    std::size_t collected = 0;
    while (collected < outcomes_.size()) {
      std::vector<std::size_t> finished;
      std::vector<std::pair<std::size_t, FileOutcome>> ready;
      {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return !finished_.empty(); });
        finished.swap(finished_);
        if (batch_.AsDone) {
          for (const std::size_t file : finished) {
            ready.emplace_back(file, std::move(*outcomes_[file]));
            outcomes_[file].reset();
          }
          collected += finished.size();
        } else {
          for (; collected < outcomes_.size() && outcomes_[collected]; ++collected) {
            ready.emplace_back(collected, std::move(*outcomes_[collected]));
            outcomes_[collected].reset();
          }
        }
      }
      for (const std::size_t file : finished) shower.Finished(file);
      for (const auto& [file, outcome] : ready) shower.Show(file, outcome);
      shower.ShowProgress();
    }
  }

 private:
  void Work() {
    for (;;) {
      std::size_t file = 0;
      {
        const std::lock_guard lock(mutex_);
        if (next_ == outcomes_.size()) {
          --busy_;
          ++changes_;
          changed_.notify_all();
          return;
        }
        file = next_++;
      }
      FileOutcome outcome = platform::StopAsked() ? FileOutcome{} : Attempt(file);
      {
        const std::lock_guard lock(mutex_);
        outcomes_[file] = std::move(outcome);
        finished_.push_back(file);
        ++changes_;
      }
      done_.notify_one();
      changed_.notify_all();
    }
  }

  // The descriptors another job holds come free when it finishes a file, stops to wait or
  // ends, so a job that found none tries again after such a change, and gives up only when
  // nothing changed since its try and no other job is working that could change it.
  FileOutcome Attempt(std::size_t file) {
    for (;;) {
      std::uint64_t before = 0;
      {
        const std::lock_guard lock(mutex_);
        before = changes_;
      }
      bool wanting = false;
      FileOutcome outcome = Guarded(work_, file, &wanting);
      if (!wanting) return outcome;
      std::unique_lock lock(mutex_);
      if (changes_ != before) continue;
      if (busy_ <= 1) return outcome;
      --busy_;
      const std::uint64_t waiting = ++changes_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return changes_ != waiting; });
      ++busy_;
    }
  }

  const Batch& batch_;
  const std::function<FileOutcome(std::size_t)>& work_;
  std::mutex mutex_;
  std::condition_variable done_;     // a file's outcome is there to show
  std::condition_variable changed_;  // a job finished a file, stopped to wait, or ended
  std::size_t next_ = 0;
  std::size_t busy_ = 0;  // jobs working, not waiting for descriptors
  std::uint64_t changes_ = 0;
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
