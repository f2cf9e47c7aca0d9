#include "platform/process/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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

// What `drain` returns when a stream passes the output limit.
constexpr int kOverLimit = -1;

// Reads both pipes until both are closed, or until the deadline passes
// (ETIMEDOUT), or until one of them has brought more than `limit` bytes
// (kOverLimit, `over` set; what it brought is cut at the limit). With a
// descriptor of the child's process (`child_fd`, a pidfd, or -1), `ended`
// runs once when the child ends, even while something it started keeps the
// pipes open; the child's end is then the end of its output: the pipes are
// read kOutputAfterExit longer at most.
template <class Ended>
int drain(int out_fd, int err_fd, std::string& out, std::string& err,
          const std::optional<Clock::time_point>& deadline, std::size_t limit, Output::Stream& over, int child_fd,
          const Ended& ended) {
  pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {child_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buffer[1 << 16];
  std::optional<Clock::time_point> until = deadline;
  bool child_ended = false;
  while (open > 0) {
    const int ready = ::poll(fds, 3, wait_ms(until));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // On every pass, not only when poll timed out: a child that never stops
    // writing keeps poll ready.
    if (until && Clock::now() >= *until) return child_ended ? 0 : ETIMEDOUT;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        std::string& sink = *sinks[i];
        const std::size_t room = limit - sink.size();
        if (static_cast<std::size_t>(got) > room) {
          sink.append(buffer, room);
          over = i == 0 ? Output::Stream::out : Output::Stream::err;
          return kOverLimit;
        }
        sink.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        fds[i].fd = -1;  // poll skips negative descriptors
        --open;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      fds[2].fd = -1;
      ended();
      child_ended = true;
      const Clock::time_point last = Clock::now() + kOutputAfterExit;
      if (!until || last < *until) until = last;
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

// Reaps a child that leads a group to be ended with it: once the child has
// ended (not yet reaped, so that its pid, the group's id, names no other
// process), what is left of its group is killed, and every process of the
// group that is, or becomes, a child of this process is reaped until none
// is left (interrupt::kGroupEndWait at most): the child's wait status, or -1
// (errno set).
template <class StopGuard>
int reap_group(pid_t pid, interrupt::Watch& watch, const StopGuard& stop_guard) {
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return -1;
  }
  {
    const interrupt::Hold hold;
    ::kill(-pid, SIGKILL);
    watch.group_killed();
  }
  stop_guard();
  const auto end = Clock::now() + interrupt::kGroupEndWait;
  std::optional<int> leader;
  while (true) {
    int status = 0;
    const pid_t got = ::waitpid(-pid, &status, WNOHANG);
    if (got == pid) leader = status;
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    if (got < 0 || Clock::now() >= end) break;
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
  {
    const interrupt::Hold hold;
    watch.forget_group();
  }
  return leader ? *leader : wait_for(pid);
}

// This process as the subreaper of its descendants while it lives: an
// orphan among them becomes its child rather than init's. The setting it
// had before comes back.
class Subreaper {
 public:
  Subreaper() {
    int previous = 0;
    if (::prctl(PR_GET_CHILD_SUBREAPER, &previous) == 0) previous_ = previous;
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  }
  ~Subreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, previous_); }
  Subreaper(const Subreaper&) = delete;
  Subreaper& operator=(const Subreaper&) = delete;

 private:
  unsigned long previous_ = 0;
};

// Runs `f` when it goes out of scope, unless released first: what a way
// out that was not planned (an exception) must still do.
template <class F>
class Unplanned {
 public:
  explicit Unplanned(const F& f) : f_(f) {}
  ~Unplanned() {
    if (armed_) f_();
  }
  Unplanned(const Unplanned&) = delete;
  Unplanned& operator=(const Unplanned&) = delete;
  void release() { armed_ = false; }

 private:
  const F& f_;
  bool armed_ = true;
};

// What a guard does, in a process forked for it: system calls only. It
// ignores every signal it can, keeps no descriptor but the lifeline (as its
// standard input), and waits until the lifeline ends, which is when the
// process that forked it ends, however it ends; then it kills the group.
[[noreturn]] void guard_group(int lifeline, pid_t group) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &ignore, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (lifeline != 0 && ::dup2(lifeline, 0) < 0) ::_exit(1);
  if (::close_range(1, ~0U, 0) != 0) {
    rlimit files{};
    const rlim_t most = ::getrlimit(RLIMIT_NOFILE, &files) == 0 ? std::min<rlim_t>(files.rlim_cur, 1 << 20) : 1024;
    for (rlim_t fd = 1; fd < most; ++fd) ::close(static_cast<int>(fd));
  }
  char byte = 0;
  while (::read(0, &byte, 1) < 0 && errno == EINTR) {
  }
  ::kill(-group, SIGKILL);
  ::_exit(0);
}

// A process that kills a child's group should this process end without
// doing so itself (SIGKILL, a crash, a fault): the kernel ends the child
// (PR_SET_PDEATHSIG), but not what the child started. It is stopped (killed
// and reaped) before the child is reaped, while the group's id names that
// group alone.
class Guard {
 public:
  Guard() = default;
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
  ~Guard() { stop(); }

  // Forks the guard of `group`: 0, or the error of the pipe or the fork.
  int start(pid_t group) {
    int lifeline[2];
    if (::pipe2(lifeline, O_CLOEXEC) != 0) return errno;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(lifeline[1]);
      guard_group(lifeline[0], group);
    }
    const int forked = errno;
    ::close(lifeline[0]);
    *write_.out() = lifeline[1];
    if (pid_ < 0) {
      write_.reset();
      return forked;
    }
    return 0;
  }
  pid_t pid() const { return pid_; }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait_for(pid_);
    }
    pid_ = -1;
    write_.reset();
  }

 private:
  pid_t pid_ = -1;
  Fd write_;
};

// The data size a child gets for a limit of `bytes`: no more than this
// process's own (soft) limit, which is also the ceiling of the child's.
rlim_t data_limit(std::uint64_t bytes) {
  rlimit own{};
  const rlim_t wanted = static_cast<rlim_t>(bytes);
  if (::getrlimit(RLIMIT_DATA, &own) != 0) return wanted;
  return std::min(wanted, own.rlim_cur);
}

// What a child started by fork needs, all made before the fork.
struct ForkPlan {
  const char* program;
  char* const* argv;
  char* const* envp;
  int out_fd;
  int err_fd;
  const char* cwd;  // or nullptr
  bool grouped;
  rlim_t data;
  pid_t parent;  // this process
};

// Ends a forked child that could not exec: the reason goes to the parent
// through `report`.
[[noreturn]] void give_up(int report, int error) {
  while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The forked child's way to exec: system calls only, on the plan's values.
// It starts with the interrupting signals held back (the parent forks
// under interrupt::Hold) and the parent's signal actions, and execs with
// default actions and an empty mask, as posix_spawn does.
[[noreturn]] void become(const ForkPlan& plan, int report) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &default_action, nullptr);
  // The child ends with this process, however it ends; should it have ended
  // already, the child was given to another parent before it could ask.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) give_up(report, errno);
  if (::getppid() != plan.parent) ::_exit(127);
  if (plan.grouped && ::setpgid(0, 0) != 0) give_up(report, errno);
  const rlimit data{plan.data, plan.data};
  if (::setrlimit(RLIMIT_DATA, &data) != 0) give_up(report, errno);
  // The pipes move above the standard descriptors first, so that putting
  // one in place never closes the other.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = ::fcntl(plan.out_fd, F_DUPFD_CLOEXEC, 3);
  const int err = ::fcntl(plan.err_fd, F_DUPFD_CLOEXEC, 3);
  if (in < 0 || out < 0 || err < 0) give_up(report, errno);
  if ((in == 0 ? ::fcntl(0, F_SETFD, 0) : ::dup2(in, 0)) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    give_up(report, errno);
  }
  if (plan.cwd != nullptr && ::chdir(plan.cwd) != 0) give_up(report, errno);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.program, plan.argv, plan.envp);
  give_up(report, errno);
}

// Starts the child of `plan` by fork and exec, as posix_spawn would: 0 with
// its pid, or the error of the fork (pid -1) or of what the child did
// before exec (it has then ended, and is the caller's to reap). Called with
// the interrupting signals held; `started` runs in the parent as soon as the
// child exists, with them still held.
template <class Started>
int fork_exec(const ForkPlan& plan, pid_t& pid, const Started& started) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    become(plan, report[1]);
  }
  const int forked = errno;
  ::close(report[1]);
  if (pid < 0) {
    ::close(report[0]);
    return forked;
  }
  // Both sides set the group, so that it exists whichever runs first.
  if (plan.grouped) ::setpgid(pid, pid);
  started(pid);
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  return got == static_cast<ssize_t>(sizeof error) ? error : 0;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  if (bytes != 0 && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string_view stream_name(Output::Stream stream) {
  return stream == Output::Stream::err ? "standard error" : "standard output";
}

bool is_missing_program(const error::Error& error) {
  if (error.chain().size() != 1) return false;
  for (const int code : {ENOENT, EACCES, ENOEXEC, ENOTDIR, ELOOP, EISDIR}) {
    if (error.cause() == std::generic_category().message(code)) return true;
  }
  return false;
}

std::optional<std::string> start_failure_advice(const error::Error& error) {
  const struct {
    int code;
    const char* advice;
  } known[] = {
      {EAGAIN, "the limit of processes, ulimit -u, is reached"},
      {EMFILE, "the limit of open files, ulimit -n, is reached"},
      {ENFILE, "the system's limit of open files is reached"},
      {ENOMEM, "memory is short"},
  };
  for (const auto& k : known) {
    if (error.cause() == std::generic_category().message(k.code)) return std::string(k.advice);
  }
  return std::nullopt;
}

std::string shell_word(std::string_view text) {
  const bool plain = !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                             "0123456789/._-+:,@%=") == std::string_view::npos;
  if (plain) return std::string(text);
  std::string word = "'";
  for (const char c : text) {
    if (c == '\'') {
      word += "'\\''";
    } else {
      word += c;
    }
  }
  return word + "'";
}

std::string shell_line(const Command& command) {
  // Each variable once, as the last change leaves it, in the order of its
  // first change; `env` takes its removals before its settings.
  std::vector<std::string> names;
  std::unordered_map<std::string, std::optional<std::string>> last;
  for (const auto& [name, value] : command.env) {
    if (last.insert_or_assign(name, value).second) names.push_back(name);
  }
  std::string line = "(";
  if (command.cwd) line += "cd " + shell_word(command.cwd->native()) + " && ";
  if (!names.empty()) {
    line += "env";
    for (const std::string& name : names) {
      if (!last[name]) line += " -u " + shell_word(name);
    }
    for (const std::string& name : names) {
      if (last[name]) line += " " + shell_word(name + "=" + *last[name]);
    }
    line += ' ';
  }
  line += shell_word(command.program);
  for (const std::string& arg : command.args) line += " " + shell_word(arg);
  return line + ")";
}

void default_child_signal() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGCHLD, &default_action, nullptr);
}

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
  error::Result<Output> result = run_to_limit(command);
  if (result.ok() && result->timed_out) return error::Error("timed out after " + time_limit_text(*command.time_limit));
  if (result.ok() && result->over_limit != Output::Stream::none) {
    return error::Error("wrote more than " + size_text(*command.output_limit) + " on its " +
                        std::string(stream_name(result->over_limit)));
  }
  return result;
}

error::Result<Output> run_to_limit(const Command& command) {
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

  std::vector<std::string> argv_text;
  argv_text.reserve(command.args.size() + 1);
  argv_text.push_back(command.program);
  argv_text.insert(argv_text.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_text = environment_with(command.env);
  std::vector<char*> argv = pointers(argv_text);
  std::vector<char*> envp = pointers(env_text);

  // A child with a time limit, or one whose group ends with it, leads a
  // process group of its own, so that what it starts in turn ends with it.
  // Outside the terminal's foreground group it no longer gets the terminal's
  // interrupt: a signal that ends this process ends its group.
  const bool grouped = command.time_limit.has_value() || command.end_group;
  std::optional<Subreaper> subreaper;
  if (command.end_group) subreaper.emplace();
  std::optional<interrupt::Watch> watch;
  if (grouped) watch.emplace();
  // A group that ends with the child is guarded from the child's start; a
  // guard that cannot be started is told (`unguarded`).
  Guard guard;
  int unguarded = 0;
  const auto record = [&](pid_t child) {
    if (!watch) return;
    watch->kill_group(child, command.end_group);
    if (!command.end_group) return;
    unguarded = guard.start(child);
    if (unguarded == 0) watch->guard_group(guard.pid());
  };
  const auto stop_guard = [&] {
    if (!watch) return;
    {
      const interrupt::Hold hold;
      watch->guard_group(0);
    }
    guard.stop();
  };

  pid_t pid = -1;
  int spawned = 0;
  if (command.memory_limit) {
    const ForkPlan plan{program.c_str(), argv.data(), envp.data(),
                        out.write.get(),  err.write.get(), command.cwd ? command.cwd->c_str() : nullptr,
                        grouped,          data_limit(*command.memory_limit), ::getpid()};
    const interrupt::Hold hold;
    spawned = fork_exec(plan, pid, record);
  } else {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
    ::posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
    if (command.cwd) ::posix_spawn_file_actions_addchdir_np(&actions, command.cwd->c_str());
    // The child starts with default signal handling and an empty mask.
    posix_spawnattr_t attr;
    ::posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (grouped) {
      ::posix_spawnattr_setpgroup(&attr, 0);
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    ::posix_spawnattr_setflags(&attr, flags);
    {
      const interrupt::Hold hold;
      spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
      if (spawned == 0) record(pid);
    }
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
  }
  if (spawned != 0) {
    // A forked child that could not exec has ended by itself.
    stop_guard();
    if (pid > 0) reap(pid, watch ? &*watch : nullptr);
    return system_error(spawned);
  }

  // From here on the child ends, and is reaped, however this function is
  // left: killed with its group first when it is left otherwise than
  // planned. It is killed before it is reaped, while its pid (and so its
  // group's id) cannot name another process.
  const auto end_child = [&] {
    if (grouped) ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    return command.end_group ? reap_group(pid, *watch, stop_guard) : reap(pid, watch ? &*watch : nullptr);
  };
  Unplanned<decltype(end_child)> unplanned(end_child);
  if (unguarded != 0) {
    unplanned.release();
    end_child();
    return system_error(unguarded).context("no guard of its process group can be started");
  }

  // Only the child may hold the write ends, so that reading sees the end.
  out.write.reset();
  err.write.reset();

  // A child whose group ends with it: as soon as it ends, what it left in
  // its group is killed, so that nothing it started holds the pipes open
  // (while it is not reaped its pid, the group's id, names no other
  // process). Without a pidfd (a kernel before 5.3) that waits for the pipes
  // to close.
  Fd child;
  if (command.end_group) *child.out() = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  const auto end_what_is_left = [pid] { ::kill(-pid, SIGKILL); };
  Output result;
  const int drained = drain(out.read.get(), err.read.get(), result.out, result.err, deadline,
                            command.output_limit.value_or(std::numeric_limits<std::size_t>::max()),
                            result.over_limit, child.get(), end_what_is_left);

  // Past the time limit or the output limit, or when reading fails (only on
  // a broken system), the child is killed: it may be blocked on a full pipe,
  // or still at work. Its whole group goes with it, and the child itself,
  // should it have moved to another group.
  unplanned.release();
  const int waited = drained != 0 ? end_child()
                     : command.end_group ? reap_group(pid, *watch, stop_guard)
                                         : reap(pid, watch ? &*watch : nullptr);
  if (waited < 0) return system_error(errno);
  if (drained != 0 && drained != ETIMEDOUT && drained != kOverLimit) return system_error(drained);
  if (WIFSIGNALED(waited)) {
    result.status = ExitStatus{true, WTERMSIG(waited)};
  } else {
    result.status = ExitStatus{false, WEXITSTATUS(waited)};
  }
  result.timed_out = drained == ETIMEDOUT;
  result.elapsed = Clock::now() - start;
  return result;
}

}  // namespace process
