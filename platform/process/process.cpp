#include "platform/process/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <cstdlib>
#include <system_error>
#include <unordered_map>

#include "platform/interrupt/interrupt.hpp"

extern char** environ;

namespace process {

namespace {

error::Error system_error(int code) { return error::Error(std::generic_category().message(code)); }

// A file descriptor closed when it goes out of scope.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int* out() { return &fd_; }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

int make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  *p.read.out() = fds[0];
  *p.write.out() = fds[1];
  return 0;
}

bool is_executable_file(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

using Clock = std::chrono::steady_clock;

// The poll timeout until `deadline`: -1 (none) without one, else the
// milliseconds left, rounded up.
int wait_ms(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<std::int64_t>(left, 0, std::numeric_limits<int>::max()));
}

// Reads both pipes until both are closed, or until the deadline passes
// (ETIMEDOUT).
int drain(int out_fd, int err_fd, std::string& out, std::string& err,
          const std::optional<Clock::time_point>& deadline) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buffer[1 << 16];
  while (open > 0) {
    const int ready = ::poll(fds, 2, wait_ms(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // On every pass, not only when poll timed out: a child that never stops
    // writing keeps poll ready.
    if (deadline && Clock::now() >= *deadline) return ETIMEDOUT;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;  // poll skips negative descriptors
        --open;
      }
    }
  }
  return 0;
}

// Waits for the child to end and reaps it: its wait status, or -1 (errno
// set).
int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// The same for a watched child: it is waited for without being reaped, then
// forgotten by the watch and reaped with the signals held, so that the
// handler never kills a group whose leader's pid may have been reused.
int reap(pid_t pid, interrupt::Watch* watch) {
  if (watch == nullptr) return wait_for(pid);
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return -1;
  }
  const interrupt::Hold hold;
  watch->forget_group();
  return wait_for(pid);
}

}  // namespace

std::string time_limit_text(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::vector<std::string> environment_with(const Command::Env& changes) {
  // One pass over the inherited entries and one over the changes, whatever
  // their number: each name leads to the entries that hold it (the inherited
  // environment may name a variable twice); a change drops those and
  // appends its own.
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) env.emplace_back(*e);
  std::vector<bool> dropped(env.size(), false);
  std::unordered_map<std::string, std::vector<std::size_t>> holding;
  holding.reserve(env.size() + changes.size());
  for (std::size_t i = 0; i < env.size(); ++i) holding[env[i].substr(0, env[i].find('='))].push_back(i);
  for (const auto& [name, value] : changes) {
    std::vector<std::size_t>& at = holding[name];
    for (const std::size_t i : at) dropped[i] = true;
    at.clear();
    if (!value) continue;
    at.push_back(env.size());
    env.push_back(name + "=" + *value);
    dropped.push_back(false);
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < env.size(); ++i) {
    if (dropped[i]) continue;
    if (kept != i) env[kept] = std::move(env[i]);
    ++kept;
  }
  env.resize(kept);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

std::string ExitStatus::describe() const {
  if (!signaled) return "exit status: " + std::to_string(code);
  std::string text = "signal: " + std::to_string(code);
  if (const char* abbrev = ::sigabbrev_np(code)) text += std::string(" (SIG") + abbrev + ")";
  return text;
}

std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view path_list) {
  if (name.empty()) return std::nullopt;
  while (true) {
    const size_t colon = path_list.find(':');
    const std::string_view dir = path_list.substr(0, colon);
    if (!dir.empty() && dir.front() == '/') {
      std::filesystem::path candidate = std::filesystem::path(dir) / name;
      if (is_executable_file(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    path_list.remove_prefix(colon + 1);
  }
}

std::optional<std::filesystem::path> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  return find_on_path(name, path != nullptr ? path : "/usr/bin:/bin");
}

error::Result<Output> run(const Command& command) {
  const auto start = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (command.time_limit) deadline = start + *command.time_limit;

  std::filesystem::path program;
  if (command.program.find('/') != std::string::npos) {
    std::error_code ec;
    program = std::filesystem::absolute(command.program, ec);
    if (ec) return system_error(ec.value());
  } else {
    auto found = find_program(command.program);
    if (!found) return system_error(ENOENT);
    program = std::move(*found);
  }

  Pipe out, err;
  if (int e = make_pipe(out)) return system_error(e);
  if (int e = make_pipe(err)) return system_error(e);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
  ::posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
  if (command.cwd) ::posix_spawn_file_actions_addchdir_np(&actions, command.cwd->c_str());

  // The child starts with default signal handling and an empty mask. A
  // child with a time limit leads a process group of its own, so that what
  // it starts in turn ends with it.
  posix_spawnattr_t attr;
  ::posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  ::posix_spawnattr_setsigmask(&attr, &none);
  ::posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  const bool grouped = command.time_limit.has_value();
  if (grouped) {
    ::posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  ::posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> argv_text;
  argv_text.reserve(command.args.size() + 1);
  argv_text.push_back(command.program);
  argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_text = environment_with(command.env);
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env_text);

  // Outside the terminal's foreground group the child no longer gets the
  // terminal's interrupt: a signal that ends this process ends its group.
  std::optional<interrupt::Watch> watch;
  if (grouped) watch.emplace();
  pid_t pid = -1;
  int spawned = 0;
  {
    const interrupt::Hold hold;
    spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    if (spawned == 0 && watch) watch->kill_group(pid);
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attr);
  if (spawned != 0) return system_error(spawned);

  // Only the child may hold the write ends, so that reading sees the end.
  out.write.reset();
  err.write.reset();

  Output result;
  const int drained = drain(out.read.get(), err.read.get(), result.out, result.err, deadline);

  // Past the time limit, or when reading fails (only on a broken system), the
  // child is killed: it may be blocked on a full pipe, or still at work. Its
  // whole group goes with it, and the child itself, should it have moved to
  // another group. It is killed before it is reaped, while its pid (and so
  // its group's id) cannot name another process.
  if (drained != 0) {
    if (grouped) ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
  const int waited = reap(pid, watch ? &*watch : nullptr);
  if (waited < 0) return system_error(errno);
  if (drained == ETIMEDOUT) return error::Error("timed out after " + time_limit_text(*command.time_limit));
  if (drained != 0) return system_error(drained);
  if (WIFSIGNALED(waited)) {
    result.status = ExitStatus{true, WTERMSIG(waited)};
  } else {
    result.status = ExitStatus{false, WEXITSTATUS(waited)};
  }
  result.elapsed = Clock::now() - start;
  return result;
}

}  // namespace process
