// The built program started and left running, for a test that acts on it
// while it works (sends it a signal, stops it) and then waits for its end.
//
//   e2e::Started run(dir, {"report", "."});
//   ::kill(run.pid(), SIGTERM);
//   const std::optional<int> status = run.wait(std::chrono::seconds(30));
//   EXPECT_TRUE(status && WIFSIGNALED(*status));
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.hpp"

namespace e2e {

class Started {
 public:
  // Starts the program with `args` in `cwd` and `env` applied to the
  // inherited environment; standard input and output are /dev/null and
  // standard error goes to a file (`err`). A program that cannot be started
  // fails the test, and `pid` is then -1.
  Started(const std::filesystem::path& cwd, std::vector<std::string> args,
          const process::Command::Env& env = {{"NO_COLOR", "1"}});
  // A program still running is killed (SIGKILL) and reaped.
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it has ended, without waiting (it is reaped then).
  bool ended();
  // Waits at most `bound` for the program to end: its wait status, or
  // nothing when it was still running (it is then killed).
  std::optional<int> wait(std::chrono::milliseconds bound);
  // Stops it (SIGSTOP) and waits until it is stopped: true, or false when
  // it had ended already (it is reaped then). SIGCONT goes on.
  bool stop();
  // What it wrote to standard error so far.
  std::string err() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path err_;
};

// "exit status N" or "signal N" for a wait status.
std::string describe_status(int status);

// Whether the process `pid`, which need not be a child of this one, ends
// within `bound`: it no longer exists, or it is a zombie whose parent has
// not reaped it yet.
bool ends_within(pid_t pid, std::chrono::milliseconds bound);

}  // namespace e2e
