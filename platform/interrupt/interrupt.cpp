#include "platform/interrupt/interrupt.hpp"

#include <limits.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

namespace interrupt {

namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// What the handler undoes: the one mutable object at namespace scope, since
// a signal handler can reach no other. Written only while the signals are
// held back, so the handler never sees it half written; read only by the
// handler.
struct Undo {
  volatile sig_atomic_t group;       // leader of a child's process group, or 0
  volatile sig_atomic_t has_file;    // whether `file` names a file to remove
  volatile sig_atomic_t has_folder;  // whether `folder` names a folder to remove
  char file[PATH_MAX];
  char folder[PATH_MAX];
};
Undo undo;

sigset_t signal_set() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int sig : kSignals) ::sigaddset(&set, sig);
  return set;
}

// Async-signal-safe calls only. The signal stays blocked while the handler
// runs, so the one raised here is delivered, with the default action, as it
// returns; the main code never resumes.
void undo_and_end(int sig) {
  const pid_t leader = undo.group;
  if (leader > 0) {
    ::kill(-leader, SIGKILL);
    ::kill(leader, SIGKILL);
  }
  if (undo.has_file != 0) ::unlink(undo.file);
  if (undo.has_folder != 0) ::rmdir(undo.folder);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  ::sigemptyset(&default_action.sa_mask);
  ::sigaction(sig, &default_action, nullptr);
  ::raise(sig);
}

}  // namespace

Hold::Hold() {
  const sigset_t set = signal_set();
  ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

Hold::~Hold() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

Watch::Watch() {
  struct sigaction caught {};
  caught.sa_handler = undo_and_end;
  caught.sa_mask = signal_set();  // one handler at a time
  caught.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    // Only a signal with its default action: an ignored one stays ignored,
    // and one that another part of the process handles (an outer watch)
    // stays with it.
    if (::sigaction(kSignals[i], nullptr, &previous_[i]) != 0) continue;
    if ((previous_[i].sa_flags & SA_SIGINFO) != 0 || previous_[i].sa_handler != SIG_DFL) continue;
    caught_[i] = ::sigaction(kSignals[i], &caught, nullptr) == 0;
  }
}

Watch::~Watch() {
  if (file_) keep_file();
  if (folder_) keep_folder();
  if (group_) forget_group();
  for (int i = 0; i < 3; ++i) {
    if (caught_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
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

bool Watch::remove_file(std::string_view path) {
  if (!record_path(path, undo.file, undo.has_file)) return false;
  file_ = true;
  return true;
}

void Watch::keep_file() {
  const Hold hold;
  undo.has_file = 0;
  file_ = false;
}

bool Watch::remove_folder(std::string_view path) {
  if (!record_path(path, undo.folder, undo.has_folder)) return false;
  folder_ = true;
  return true;
}

void Watch::keep_folder() {
  const Hold hold;
  undo.has_folder = 0;
  folder_ = false;
}

void Watch::kill_group(pid_t leader) {
  const Hold hold;
  undo.group = leader;
  group_ = true;
}

void Watch::forget_group() {
  const Hold hold;
  undo.group = 0;
  group_ = false;
}

}  // namespace interrupt
