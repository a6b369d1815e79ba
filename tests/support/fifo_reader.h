#pragma once

// Readers of a FIFO for saves that must not wait for one (POSIX only).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace binx::testing {

// Runs a save to a FIFO that nobody reads, here (a window's export draws in its own thread):
// whether it gave up within a second. One that waits for a reader instead is then given one,
// so that the test goes on to its failure.
inline bool DoneWithinASecond(const std::filesystem::path& fifo, const std::function<void()>& save) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  bool late = false;
  std::thread watch([&] {
    std::unique_lock lock(mutex);
    if (ended.wait_for(lock, std::chrono::seconds(1), [&] { return done; })) return;
    late = true;
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::vector<std::uint8_t> drained(1 << 16);
    while (!ended.wait_for(lock, std::chrono::milliseconds(10), [&] { return done; })) {
      while (::read(reader, drained.data(), drained.size()) > 0) {
      }
    }
    ::close(reader);
  });
  save();
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  watch.join();
  return !late;
}

// A reader that is there at once but slow to start: it opens the FIFO, sleeps 100 ms, then
// reads until it has the bytes expected (or none come for ten seconds). A writer that opened
// the FIFO without blocking and did not make it blocking again meets the full pipe meanwhile
// and fails. Opened for reading and writing, the FIFO never shows its end before the writer
// has come, which a reader alone could see.
class SlowFifoReader {
 public:
  SlowFifoReader(const std::filesystem::path& fifo, std::size_t expected)
      : fd_(::open(fifo.c_str(), O_RDWR | O_CLOEXEC)), reading_([this, expected] { Read(expected); }) {}
  ~SlowFifoReader() {
    if (reading_.joinable()) reading_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  SlowFifoReader(const SlowFifoReader&) = delete;
  SlowFifoReader& operator=(const SlowFifoReader&) = delete;

  // Once the reading has ended.
  const std::vector<std::uint8_t>& Bytes() {
    if (reading_.joinable()) reading_.join();
    return bytes_;
  }

 private:
  void Read(std::size_t expected) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::uint8_t> buffer(1 << 16);
    pollfd wanted{fd_, POLLIN, 0};
    while (fd_ >= 0 && bytes_.size() < expected && ::poll(&wanted, 1, 10000) == 1) {
      const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
      if (n <= 0) break;
      bytes_.insert(bytes_.end(), buffer.begin(), buffer.begin() + n);
    }
  }

  int fd_;
  std::vector<std::uint8_t> bytes_;
  std::thread reading_;
};

}  // namespace binx::testing
