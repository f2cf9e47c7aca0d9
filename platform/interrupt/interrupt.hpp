// Undoing work in progress when the process is told to stop.
//
// A signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time signals, …) ends it at
// once, wherever it is. While a `Watch` lives they are caught instead (each
// one the process does not ignore: an ignored signal stays ignored): the
// handler undoes what the watch was told of -- it kills one child's process
// group, which would otherwise outlive the process, and, where told to,
// waits until nothing of that group is left; then it puts back files the
// child may have changed as they were before it ran, removes one folder made
// for the child to work in, with all the child wrote into it, and one file
// that is being made -- then gives the signal its default action back and
// raises it again, so that the process still ends by that signal (status
// 130, 143 or 129 in a shell). The signal is never swallowed: where the
// kernel drops it (the first process of a PID namespace is spared the
// default action of a signal, in a container without an init), the process
// ends with status 128 + n all the same. The signals of the process's own
// faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are left alone: a
// handler cannot be trusted in a process whose memory may be broken; nor can
// signals 32 and 33, which the C library keeps for itself, be caught.
//
// `end_by_signals` installs the handler for the life of the process, so
// that such a signal ends it also while no watch lives; the first process
// of a PID namespace would otherwise not end by it at all.
//
// What the handler reads is written while those signals are held back
// (`Hold`): create a file or start a child and record it under one `Hold`,
// so that no signal falls between the step and its record, nor inside a
// half-written record. A signal that comes while they are held is delivered
// when the `Hold` ends, and finds the record.
//
// The handler uses only async-signal-safe calls (kill, waitpid, nanosleep,
// clock_gettime, open, openat, getdents64, fstat, lstat, read, write,
// fchmod, futimens, unlinkat, rmdir, close, unlink, sigaction, raise) on
// values prepared beforehand, held in one fixed-size record and in the
// caller's memory it points to. One file, one folder, one child group and
// one set of files to put back are recorded at a time, across all watches.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <span>
#include <string_view>

namespace interrupt {

// A file as it was before a child ran that may change it: what it held,
// with its permission bits and times, or that it was not there. The path
// and the bytes are the caller's.
struct KeptFile {
  const char* path = nullptr;  // NUL-terminated
  bool existed = false;
  const char* bytes = nullptr;  // what it held, where it existed
  std::size_t size = 0;
  mode_t mode = 0;         // its permission bits
  timespec times[2] = {};  // its access and modification times
};

// Puts `file` back as it was. One that was there and holds other bytes now
// gets its bytes, its permission bits and its times back: written over the
// regular file that stands there, in place (its inode, links and owner
// kept), never through a symbolic link, or made anew where it is gone; one
// that holds its bytes still is left alone. A regular file that stands where
// there was none is removed. Makes async-signal-safe system calls only and
// allocates nothing, so that the handler may call it. 0, or the errno of
// the step that failed (EEXIST where something else than a regular file
// stands there now).
int put_back(const KeptFile& file);

// How long the end of a child's process group is waited for, at most: the
// processes of a killed group are gone within milliseconds, unless one is
// held in a system call that cannot be interrupted (a file system that does
// not answer).
inline constexpr std::chrono::milliseconds kGroupEndWait{5000};

// Holds the signals a watch catches back while it lives; one that came
// meanwhile is delivered when it ends. Nests.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  sigset_t previous_;
};

// Installs the handler for each signal above that has its default action,
// for the life of the process (an ignored one stays ignored). Watches then
// leave the signals to it. Called once, at start.
void end_by_signals();

class Watch {
 public:
  // Catches the signals that are not ignored.
  Watch();
  // Forgets what this watch recorded and gives each signal the action it
  // had before.
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // The file to remove when a signal comes. False (and nothing recorded)
  // when the path is longer than a path can be.
  bool remove_file(std::string_view path);
  // The same for the entry `name` of the open folder `folder` (a handle
  // that must stay open while it is recorded): removed there, wherever that
  // folder has been moved meanwhile.
  bool remove_file_at(int folder, std::string_view name);
  // The file is no longer this watch's to remove (it was renamed into place
  // or removed).
  void forget_file();

  // The folder to remove, with all it holds, when a signal comes: what it
  // holds is removed without following a symbolic link or entering another
  // file system. False (and nothing recorded) when the path is longer than a
  // path can be.
  bool remove_folder(std::string_view path);
  // The folder is no longer this watch's to remove.
  void forget_folder();
  // Removes the folder now, with all it holds, as a signal would (allocating
  // nothing, so that it may run while an error unwinds the stack), and
  // forgets it.
  void remove_folder_now();

  // Files to put back as they were (`put_back`) when a signal comes, once
  // the child's group has ended: `files`, and the paths and bytes they point
  // to, must stay as they are until `forget_files` or the watch's end.
  void put_back_files(std::span<const KeptFile> files);
  // The files are no longer this watch's to put back.
  void forget_files();

  // A child that leads its own process group: when a signal comes the
  // group is killed (SIGKILL: what ignores or holds back the signal, or is
  // stopped, goes too), and the child itself, should it have left the group.
  // With `wait`, the handler then waits (kGroupEndWait at most) until no
  // process of the group is left, reaping each one that is this process's
  // child (every one, where this process is their subreaper), before it
  // removes the folder: a process being killed may still finish the system
  // call it is in, such as the write of a file into that folder.
  void kill_group(pid_t leader, bool wait = false);
  // The process that kills the group should this one end without its
  // handler (SIGKILL): the handler kills it first, so that it never kills a
  // group whose id has been given to another.
  void guard_group(pid_t guard);
  // The group has been killed already: a signal only waits for its end,
  // where it was to wait.
  void group_killed();
  // The child is gone or about to be reaped: no longer killed.
  void forget_group();

 private:
  struct sigaction previous_[NSIG];
  bool caught_[NSIG] = {};
  bool file_ = false;
  bool folder_ = false;
  bool kept_ = false;
  bool group_ = false;
};

}  // namespace interrupt
