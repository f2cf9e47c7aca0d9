// Undoing work in progress when the process is told to stop.
//
// SIGINT, SIGTERM and SIGHUP end a process at once, wherever it is. While a
// `Watch` lives they are caught instead (each one the process does not
// ignore: an ignored signal stays ignored): the handler undoes what the
// watch was told of -- it removes one file that is being made and one empty
// folder made for a child to work in, and kills one child's process group,
// which would otherwise outlive the process -- then gives the signal its
// default action back and raises it again, so that the process still ends by
// that signal (status 130, 143 or 129 in a shell). The signal is never
// swallowed.
//
// What the handler reads is written while the three signals are held back
// (`Hold`): create a file or start a child and record it under one `Hold`,
// so that no signal falls between the step and its record, nor inside a
// half-written record. A signal that comes while they are held is delivered
// when the `Hold` ends, and finds the record.
//
// The handler uses only async-signal-safe calls (kill, unlink, rmdir,
// sigaction, raise) on values prepared beforehand, held in one fixed-size
// record. One file, one folder and one child group are recorded at a time,
// across all watches.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string_view>

namespace interrupt {

// Holds SIGINT, SIGTERM and SIGHUP back while it lives; one that came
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
  // The file is no longer this watch's to remove (it was renamed into place
  // or removed).
  void keep_file();

  // The folder to remove when a signal comes, should it then be empty (a
  // folder with something in it stays: the handler cannot walk it). False
  // (and nothing recorded) when the path is longer than a path can be.
  bool remove_folder(std::string_view path);
  // The folder is no longer this watch's to remove.
  void keep_folder();

  // A child that leads its own process group: when a signal comes the
  // group is killed (SIGKILL: what ignores or holds back the signal, or is
  // stopped, goes too), and the child itself, should it have left the group.
  void kill_group(pid_t leader);
  // The child is gone or about to be reaped: no longer killed.
  void forget_group();

 private:
  struct sigaction previous_[3];
  bool caught_[3] = {false, false, false};
  bool file_ = false;
  bool folder_ = false;
  bool group_ = false;
};

}  // namespace interrupt
