#include "platform/interrupt/interrupt.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace interrupt {

namespace {

// The signals whose default action ends the process, but for those the
// process raises at a fault of its own (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT): there its memory may be broken, so the handler is not to be
// trusted, and the sanitizers and a debugger have their own use for them. A
// child's group ends with the process all the same (the kernel and a guard
// see to it, platform/process); only the folder may stay, as after SIGKILL.
// The real-time signals (SIGRTMIN to SIGRTMAX) come besides.
constexpr int kSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTRAP, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                            SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// Calls `f` with each signal the watch catches.
template <class F>
void each_signal(const F& f) {
  for (const int sig : kSignals) f(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// What the handler undoes: the one mutable object at namespace scope, since
// a signal handler can reach no other. Written only while the signals are
// held back, so the handler never sees it half written; read only by the
// handler.
struct Undo {
  volatile sig_atomic_t group;       // leader of a child's process group, or 0
  volatile sig_atomic_t guard;       // the process that ends the group after this one, or 0
  volatile sig_atomic_t wait;        // whether the group's end is waited for
  volatile sig_atomic_t killed;      // whether the group has been killed already
  volatile sig_atomic_t has_file;    // whether `file` names a file to remove
  volatile sig_atomic_t file_folder; // the folder `file` is taken from (AT_FDCWD: the current one)
  volatile sig_atomic_t has_folder;  // whether `folder` names a folder to remove
  const KeptFile* volatile kept;     // files to put back, the caller's
  volatile std::size_t kept_count;
  char file[PATH_MAX];
  char folder[PATH_MAX];
};
Undo undo;

sigset_t signal_set() {
  sigset_t set;
  ::sigemptyset(&set);
  each_signal([&](int sig) { ::sigaddset(&set, sig); });
  return set;
}

// Milliseconds from `start` to now on the monotonic clock.
long elapsed_ms(const timespec& start) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1'000'000;
}

// Waits until no process of the killed group `group` is left that this
// process can reap, kGroupEndWait at most. Where this process is the
// subreaper of the group's processes, each one that dies is, or becomes,
// its child before it can be reaped, so no child of that group left means
// nothing of the group runs.
void wait_for_group(pid_t group) {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  while (true) {
    int status = 0;
    const pid_t got = ::waitpid(-group, &status, WNOHANG);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    if (got < 0 || elapsed_ms(start) >= kGroupEndWait.count()) return;
    const timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

// The most entries the handler looks at in a folder tree, and the deepest it
// goes into it: bounds that no target folder of a child comes near, so that
// the handler ends whatever the tree holds.
constexpr long kMostEntries = 200'000;
constexpr int kDeepest = 4096;

// Folders that were left with something in them, which the walk does not
// enter again: a few are remembered, and the budget bounds the rest.
struct Left {
  static constexpr int kKept = 64;
  dev_t device[kKept];
  ino_t inode[kKept];
  int count = 0;

  bool holds(const struct stat& st) const {
    for (int i = 0; i < count; ++i) {
      if (device[i] == st.st_dev && inode[i] == st.st_ino) return true;
    }
    return false;
  }
  void add(int dir) {
    struct stat st {};
    if (count == kKept || ::fstat(dir, &st) != 0) return;
    device[count] = st.st_dev;
    inode[count] = st.st_ino;
    ++count;
  }
};

// Opens a folder without following a symbolic link in its last component.
int open_folder(int at, const char* name) {
  return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes what the folder open as `dir` holds that can be removed as it is;
// returns the subfolder that still holds something, opened, to be emptied
// first: one on the same file system (`device`) and not `left` before.
// Returns -1 when there is none. `budget` counts the entries looked at.
int empty_folder(int dir, dev_t device, const Left& left, long& budget) {
  alignas(8) char buffer[8192];
  ::lseek(dir, 0, SEEK_SET);
  while (budget > 0) {
    const ssize_t got = ::getdents64(dir, buffer, sizeof buffer);
    if (got <= 0) return -1;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      --budget;
      // A link, a file, a pipe: removed as it is, never followed.
      if (::unlinkat(dir, name, 0) == 0) continue;
      if (errno != EISDIR && errno != EPERM) continue;
      if (::unlinkat(dir, name, AT_REMOVEDIR) == 0) continue;
      if (errno != ENOTEMPTY && errno != EEXIST) continue;
      const int sub = open_folder(dir, name);
      if (sub < 0) continue;
      struct stat st {};
      if (::fstat(sub, &st) == 0 && st.st_dev == device && !left.holds(st)) return sub;
      ::close(sub);
    }
  }
  return -1;
}

// Removes the folder at `path` with all it holds, depth first, with one
// descriptor open at a time beside the parent's while it goes down, and
// going back up by "..": nothing is allocated and nothing recurses.
void remove_tree(const char* path) {
  int dir = open_folder(AT_FDCWD, path);
  if (dir < 0) return;
  struct stat top {};
  if (::fstat(dir, &top) != 0) {
    ::close(dir);
    return;
  }
  Left left;
  long budget = kMostEntries;
  int depth = 0;
  while (budget > 0) {
    const int sub = depth < kDeepest ? empty_folder(dir, top.st_dev, left, budget) : -1;
    if (sub >= 0) {
      ::close(dir);
      dir = sub;
      ++depth;
      continue;
    }
    if (depth == 0) break;
    // Back to the parent, where the folder just left is removed on the next
    // pass, should it be empty now.
    left.add(dir);
    const int up = ::openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    if (up < 0) return;
    dir = up;
    --depth;
  }
  ::close(dir);
  ::rmdir(path);
}

// Whether the regular file open as `fd` holds exactly the `size` bytes at
// `bytes`, read in pieces into a buffer of its own.
bool holds(int fd, const char* bytes, std::size_t size) {
  alignas(8) char buffer[8192];
  std::size_t at = 0;
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return at == size;
    const auto n = static_cast<std::size_t>(got);
    if (size - at < n || ::memcmp(buffer, bytes + at, n) != 0) return false;
    at += n;
  }
}

// Writes the `size` bytes at `bytes` to `fd`: 0, or the errno of the write.
int write_all(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Async-signal-safe calls only. The signal stays blocked while the handler
// runs, so the one raised here is delivered, with the default action, as it
// returns; the main code never resumes. The group goes first, and its end is
// awaited where told, so that nothing writes into the kept files or the
// folder any more.
void undo_and_end(int sig) {
  const int saved_errno = errno;
  // The guard first: the group's id may name another group once its leader
  // is reaped below.
  if (undo.guard > 0) ::kill(undo.guard, SIGKILL);
  const pid_t leader = undo.group;
  if (leader > 0) {
    if (undo.killed == 0) {
      ::kill(-leader, SIGKILL);
      ::kill(leader, SIGKILL);
    }
    if (undo.wait != 0) wait_for_group(leader);
  }
  for (std::size_t i = 0; i < undo.kept_count; ++i) put_back(undo.kept[i]);
  if (undo.has_folder != 0) remove_tree(undo.folder);
  if (undo.has_file != 0) ::unlinkat(undo.file_folder, undo.file, 0);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(sig, &default_action, nullptr);
  errno = saved_errno;
  ::raise(sig);
  // Let through at once, the signal ends the process by its default action.
  // The first process of a PID namespace is spared that action (the kernel
  // drops the signal), and would go on where the signal found it, its work
  // undone: it ends as a shell tells a signal's end.
  sigset_t just_this;
  ::sigemptyset(&just_this);
  ::sigaddset(&just_this, sig);
  ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  ::_exit(128 + sig);
}

// The action that runs the handler.
struct sigaction handler_action() {
  struct sigaction caught {};
  caught.sa_handler = undo_and_end;
  caught.sa_mask = signal_set();  // one handler at a time
  caught.sa_flags = SA_RESTART;
  return caught;
}

}  // namespace

int put_back(const KeptFile& file) {
  struct stat st {};
  const bool there = ::lstat(file.path, &st) == 0;
  if (!there && errno != ENOENT) return errno;
  if (!file.existed) {
    // What stands there now was made while the file was kept; only a
    // regular file, as a child writes it, is removed.
    if (!there || !S_ISREG(st.st_mode)) return 0;
    return ::unlink(file.path) == 0 || errno == ENOENT ? 0 : errno;
  }
  if (there && !S_ISREG(st.st_mode)) return EEXIST;
  if (there && static_cast<std::size_t>(st.st_size) == file.size) {
    const int read_fd = ::open(file.path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (read_fd >= 0) {
      const bool same = holds(read_fd, file.bytes, file.size);
      ::close(read_fd);
      if (same) return 0;
    }
  }
  int fd = ::open(file.path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(file.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file.mode & 07777);
  }
  if (fd < 0) return errno;
  const int written = write_all(fd, file.bytes, file.size);
  ::fchmod(fd, file.mode & 07777);
  ::futimens(fd, file.times);
  ::close(fd);
  return written;
}

Hold::Hold() {
  const sigset_t set = signal_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

Hold::~Hold() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void end_by_signals() {
  const struct sigaction caught = handler_action();
  each_signal([&](int sig) {
    struct sigaction now {};
    if (::sigaction(sig, nullptr, &now) != 0) return;
    if ((now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL) return;
    ::sigaction(sig, &caught, nullptr);
  });
}

Watch::Watch() {
  const struct sigaction caught = handler_action();
  each_signal([&](int sig) {
    // Only a signal with its default action: an ignored one stays ignored,
    // and one that another part of the process handles (an outer watch, or
    // the handler for the life of the process) stays with it.
    if (::sigaction(sig, nullptr, &previous_[sig]) != 0) return;
    if ((previous_[sig].sa_flags & SA_SIGINFO) != 0 || previous_[sig].sa_handler != SIG_DFL) return;
    caught_[sig] = ::sigaction(sig, &caught, nullptr) == 0;
  });
}

Watch::~Watch() {
  if (file_) forget_file();
  if (folder_) forget_folder();
  if (kept_) forget_files();
  if (group_) forget_group();
  for (int sig = 1; sig < NSIG; ++sig) {
    if (caught_[sig]) ::sigaction(sig, &previous_[sig], nullptr);
  }
}

namespace {

// Copies `path` into `slot` while the signals are held and marks it there.
bool record_path(std::string_view path, char (&slot)[PATH_MAX], volatile sig_atomic_t& has) {
  if (path.size() >= sizeof slot || path.find('\0') != std::string_view::npos) return false;
  const Hold hold;
  ::memcpy(slot, path.data(), path.size());
  slot[path.size()] = '\0';
  has = 1;
  return true;
}

}  // namespace

bool Watch::remove_file(std::string_view path) { return remove_file_at(AT_FDCWD, path); }

bool Watch::remove_file_at(int folder, std::string_view name) {
  const Hold hold;
  undo.file_folder = folder;
  if (!record_path(name, undo.file, undo.has_file)) return false;
  file_ = true;
  return true;
}

void Watch::forget_file() {
  const Hold hold;
  undo.has_file = 0;
  file_ = false;
}

bool Watch::remove_folder(std::string_view path) {
  if (!record_path(path, undo.folder, undo.has_folder)) return false;
  folder_ = true;
  return true;
}

void Watch::forget_folder() {
  const Hold hold;
  undo.has_folder = 0;
  folder_ = false;
}

void Watch::remove_folder_now() {
  if (!folder_) return;
  const Hold hold;
  remove_tree(undo.folder);
  forget_folder();
}

void Watch::put_back_files(std::span<const KeptFile> files) {
  const Hold hold;
  undo.kept = files.data();
  undo.kept_count = files.size();
  kept_ = true;
}

void Watch::forget_files() {
  const Hold hold;
  undo.kept_count = 0;
  undo.kept = nullptr;
  kept_ = false;
}

void Watch::kill_group(pid_t leader, bool wait) {
  const Hold hold;
  undo.group = leader;
  undo.wait = wait ? 1 : 0;
  undo.killed = 0;
  group_ = true;
}

void Watch::group_killed() {
  const Hold hold;
  undo.killed = 1;
}

void Watch::guard_group(pid_t guard) {
  const Hold hold;
  undo.guard = guard;
}

void Watch::forget_group() {
  const Hold hold;
  undo.group = 0;
  undo.guard = 0;
  undo.wait = 0;
  undo.killed = 0;
  group_ = false;
}

}  // namespace interrupt
