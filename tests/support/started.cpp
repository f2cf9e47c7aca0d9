/*
 * Starts the built program with posix_spawn and keeps it running for a test to act on: standard
 * input and output go to /dev/null, standard error to a temporary file that `err` reads back and
 * the destructor removes. `pid_` is the child and `status_` its wait status once reaped; a set
 * `status_` means the pid is never waited on or killed again. `ended` polls without blocking,
 * `wait` polls until a bound and then kills, `stop` waits for the stop itself. `ends_within`
 * watches any process, not only a child, through kill and /proc.
 */
#include "tests/support/started.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace e2e {

Started::Started(const std::filesystem::path& cwd, std::vector<std::string> args, const process::Command::Env& env) {
  // mkstemp rewrites the XXXXXX in place, so `err` holds the real name; the descriptor is closed
  // because the child reopens the file by name with O_TRUNC.
  std::string err = (std::filesystem::temp_directory_path() / "vorlix-e2e-stderr-XXXXXX").string();
  const int err_fd = ::mkstemp(err.data());
  if (err_fd < 0) {
    ADD_FAILURE() << "creating a file for standard error: " << std::strerror(errno);
    return;
  }
  ::close(err_fd);
  err_ = err;

  args.insert(args.begin(), binary());
  std::vector<std::string> env_text = process::environment_with(env);
  std::vector<char*> argv = process::pointers(args);
  std::vector<char*> envp = process::pointers(env_text);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_TRUNC, 0);
  ::posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  // Default actions and no mask, whatever the test process has.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  // An empty mask and every signal at its default keep a blocked or ignored signal of the test
  // runner from reaching the child, so a signal the test sends acts.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const int spawned = ::posix_spawn(&pid_, binary(), &actions, &attr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number instead of setting errno.
  if (spawned != 0) {
    pid_ = -1;
    ADD_FAILURE() << "starting " << binary() << ": " << std::strerror(spawned);
  }
}

Started::~Started() {
  // Once `status_` is set the child is reaped and its pid may belong to another process, so
  // nothing is killed.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (!err_.empty()) ::unlink(err_.c_str());
}

bool Started::ended() {
  // A start that failed counts as ended, so `wait` gives the empty `status_` at once.
  if (status_ || pid_ <= 0) return true;
  int status = 0;
  // WNOHANG returns 0 while the child still runs.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = status;
  return true;
}

std::optional<int> Started::wait(std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!ended()) {
    if (std::chrono::steady_clock::now() >= end) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      status_ = status;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

bool Started::stop() {
  if (ended()) return false;
  ::kill(pid_, SIGSTOP);
  int status = 0;
  // WUNTRACED makes waitpid report the stop as well as an end.
  while (::waitpid(pid_, &status, WUNTRACED) < 0) {
    if (errno != EINTR) return false;
  }
  if (WIFSTOPPED(status)) return true;
  // It ended before stopping: the status is kept, as it is reaped.
  status_ = status;
  return false;
}

std::string Started::err() const { return err_.empty() ? std::string() : read(err_); }

std::string describe_status(int status) {
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  if (WIFSTOPPED(status)) return "stopped by " + std::to_string(WSTOPSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

bool ends_within(pid_t pid, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (true) {
    // ESRCH alone means gone; EPERM means it exists under another user.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    // The state follows the command name, which is in parentheses.
    const std::string stat = read("/proc/" + std::to_string(pid) + "/stat");
    // rfind, as the name itself may hold ")". In "1234 (vorlix) Z 1", the last ")" is at index 12
    // and the state "Z" at 14.
    const size_t paren = stat.rfind(')');
    if (paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace e2e
