#pragma once

// Runs the real binx-deadtime-cli executable (BINX_CLI_PATH) and collects what it prints and
// its exit status.
#include "tests/app/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace binx::testing {

struct Result {
  int status = -1;  // -1 when a signal ended the program
  int signal = 0;
  std::string out;
  std::string err;
};

// Where the program's standard output goes.
enum class Sink {
  Pipe,                      // read back into Result::out
  FullDevice,                // /dev/full: every write fails for lack of space
  ClosedPipe,                // a pipe nobody reads any more, SIGPIPE at its default
  ClosedPipeSigpipeIgnored,  // the same, with SIGPIPE ignored by whoever started the program
};

inline std::string Drain(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs the program args[0] with the arguments after it.
inline Result RunProgram(std::vector<std::string> args, const std::filesystem::path& cwd = {}, Sink sink = Sink::Pipe) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // stderr goes to a file so that two pipes cannot block each other.
  TempDir scratch;
  const std::string errPath = (scratch / "stderr").string();
  // Not inherited but as standard output, so that a daemon the program starts (a FUSE mount's)
  // does not hold the pipe open after it.
  int outPipe[2];
  EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
  const bool closedPipe = sink == Sink::ClosedPipe || sink == Sink::ClosedPipeSigpipeIgnored;
  if (closedPipe) ::close(outPipe[0]);  // before the start, so that the very first write finds no reader
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (sink == Sink::FullDevice) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  }
  if (!closedPipe) posix_spawn_file_actions_addclose(&actions, outPipe[0]);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // Whatever the test runner did with SIGPIPE, the program starts as a shell would start it,
  // or with SIGPIPE ignored where the row asks for that.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  struct sigaction saved {};
  if (sink == Sink::ClosedPipeSigpipeIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
  } else {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  pid_t pid = 0;
  EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
  if (sink == Sink::ClosedPipeSigpipeIgnored) ::sigaction(SIGPIPE, &saved, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  Result r;
  if (!closedPipe) r.out = Drain(outPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const std::vector<std::uint8_t> err = ReadBytes(errPath);
  r.err.assign(err.begin(), err.end());
  return r;
}

inline Result RunCli(std::vector<std::string> args, const std::filesystem::path& cwd = {}, Sink sink = Sink::Pipe) {
  args.insert(args.begin(), BINX_CLI_PATH);
  return RunProgram(std::move(args), cwd, sink);
}

}  // namespace binx::testing
