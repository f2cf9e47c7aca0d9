// Child processes run to completion with their output captured.
//
// A child is started from an argument vector, never through a shell; its
// standard input is /dev/null, and its standard output and standard error
// are read together (poll) until both close, so a child that fills one
// pipe while the parent waits on the other cannot hang. The program is
// looked up on the search path by the parent, among absolute directories
// only: a relative entry of PATH ("", ".", "bin") would resolve against
// the child's working directory, which may be a tree that is being read
// rather than trusted.
//
// A child with a time limit leads a process group of its own: at the limit
// the whole group is killed (and the child itself, should it have moved to
// another group), so that nothing it started (a helper, a hook, a `sleep`)
// outlives the run; then the child is reaped. Being outside the terminal's
// foreground group, the group does not get the terminal's interrupt: while
// it runs, a signal that ends this process kills it first
// (`interrupt::Watch`). Its standard input is /dev/null and its output
// goes to pipes, so it never reads or writes the terminal through them. What
// it starts in a session or group of its own is beyond reach.
//
// A child may also be told to end with its group (`end_group`; it then
// leads one with or without a time limit): whatever it leaves running in its
// group is killed as soon as it ends, whatever the reason (its own end, its
// time limit, a signal to this process), so that nothing holds the pipes
// open after it, and waited for (interrupt::kGroupEndWait at most), with this
// process as the subreaper of all the child starts while it runs (an orphan
// becomes this process's child, not init's), so that nothing of the group
// runs, or writes into a folder the child was given, once `run` returns or
// the process has ended by the signal. Its output ends with it: once the
// child has ended, the pipes are read kOutputAfterExit longer at most, so
// that a process it started in a session of its own that keeps them open
// holds the run no longer. Such a group ends with this process also when
// this process ends without a handler (SIGKILL, a fault): a child started
// by fork is ended by the kernel (PR_SET_PDEATHSIG), and a guard, a small
// process forked beside it that waits for this one to end, kills the rest
// of its group. And a child may be given a
// memory limit, which binds every process it starts in turn: a child with
// one is started by fork and exec rather than posix_spawn, since the limit
// must be set between the two (posix_spawn has no attribute for it, and a
// limit set from outside once the child runs would miss what it started
// meanwhile); between the two the child makes system calls only, on values
// prepared before the fork.
//
// A child may also be given an output limit: the most bytes kept of each of
// its standard output and standard error. Past it, the child is ended as at
// its time limit (with its group, where it leads one), so that one that
// writes without end costs a bounded amount of memory.
//
// However `run` is left (a failure to allocate while reading the child's
// output included), a child it started has ended, with its group where it
// leads one that ends with it, and has been reaped: nothing it started is
// left behind by a way out the code did not plan. A child whose group is to
// end with it is not left running unguarded either: when its guard cannot
// be started (the limit of processes, say), the child is ended and `run`
// fails.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"

namespace process {

// How long the output of a child whose group ends with it is read once the
// child has ended: what it wrote is in the pipes by then, and what holds
// them open longer (a helper it started in a session of its own) writes
// nothing the caller waits for.
inline constexpr std::chrono::milliseconds kOutputAfterExit{500};

struct Command {
  // A path (with a "/") or a name to look up on PATH.
  std::string program;
  std::vector<std::string> args;
  // The child's working directory; the parent's when absent.
  std::optional<std::filesystem::path> cwd;
  // Changes to the inherited environment, applied in order: a value sets
  // the variable, no value removes it.
  using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;
  Env env;
  // How long the child may run; without one it runs to completion.
  std::optional<std::chrono::milliseconds> time_limit = std::nullopt;
  // The most memory, in bytes, that the child and each process it starts may
  // take for their data (heap and other private writable memory, the
  // limit's data size: RLIMIT_DATA), where the caller's own limit allows
  // that much; without one, the caller's limits pass on unchanged.
  std::optional<std::uint64_t> memory_limit = std::nullopt;
  // Whether the child leads a process group that ends with it (above).
  bool end_group = false;
  // The most bytes kept of each of its standard output and standard error
  // (above); without one, all it writes is kept.
  std::optional<std::size_t> output_limit = std::nullopt;
};

// A size as a limit's failure names it: "2 GiB", "256 MiB", or bytes.
std::string size_text(std::uint64_t bytes);

// A time limit as the failure of a child that outlived it names it: "60 s",
// or "250 ms" for a limit that is no whole number of seconds.
std::string time_limit_text(std::chrono::milliseconds limit);

// The inherited environment with `changes` applied, as "NAME=value", in
// time linear in the number of entries and changes.
std::vector<std::string> environment_with(const Command::Env& changes);

// The null-terminated array of pointers into `texts` that exec and spawn
// take (argv, envp); valid while `texts` lives unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts);

// How a child ended: its exit code, or the signal that ended it.
struct ExitStatus {
  bool signaled = false;
  int code = 0;  // exit code, or signal number when `signaled`

  bool success() const { return !signaled && code == 0; }
  // "exit status: 1" or "signal: 9 (SIGKILL)".
  std::string describe() const;

  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

struct Output {
  ExitStatus status;
  std::string out;  // standard output, as bytes
  std::string err;  // standard error, as bytes
  std::chrono::nanoseconds elapsed{0};
  // Whether the child was killed at its time limit (only `run_to_limit`
  // tells: `run` fails instead).
  bool timed_out = false;
  // The stream that passed the output limit, whereupon the child was killed
  // (only `run_to_limit` tells: `run` fails instead). What it holds is cut
  // at the limit.
  enum class Stream : unsigned char { none, out, err };
  Stream over_limit = Stream::none;
};

// "standard output", "standard error".
std::string_view stream_name(Output::Stream stream);

// The absolute path of an executable regular file named `name` in one of
// the absolute directories of `path_list` (a PATH value), or nothing.
std::optional<std::filesystem::path> find_on_path(std::string_view name, std::string_view path_list);
// The same with the process's PATH.
std::optional<std::filesystem::path> find_program(std::string_view name);

// Runs the command to completion. Fails when the child cannot be started
// (program not found, not executable, working directory missing, too many
// open files, the limit of processes reached): the message is the system's
// text, as "No such file or directory" (with the context "no guard of its
// process group can be started" when the child started but its guard did
// not); when it outlives the command's time limit: it is then killed with
// its process group (SIGKILL), not waited for further, and the message is
// "timed out after 60 s" (or "… 250 ms" for a limit that is no whole number
// of seconds); and when it writes more than its output limit: "wrote more
// than 256 MiB on its standard output". A child that runs and fails is a
// success of `run`, with its status.
error::Result<Output> run(const Command& command);

// The same, but a child killed at its time limit or its output limit is a
// success too: what it wrote until then, the status of its kill, and
// `timed_out` or `over_limit`.
error::Result<Output> run_to_limit(const Command& command);

// Whether `error` is the failure to start a child whose program is missing
// or cannot be run (not found, not executable, no program it can run): its
// cause alone is the system's text of ENOENT, EACCES, ENOEXEC, ENOTDIR,
// ELOOP or EISDIR.
bool is_missing_program(const error::Error& error);

// The program's advice on a failure of the system to start a child that is
// none of those: "the limit of processes, ulimit -u, is reached" for
// EAGAIN, "the limit of open files, ulimit -n, is reached" for EMFILE, and
// so on; nothing for a cause it has none for.
std::optional<std::string> start_failure_advice(const error::Error& error);

// `text` as a POSIX shell reads it as one word: as it is when it holds only
// letters, digits and "/._-+:,@%=", else in single quotes.
std::string shell_word(std::string_view text);

// The command as one line a POSIX shell runs the same way, in a subshell:
// "(cd / && env -u NAME NAME=value program arg…)", each word as
// `shell_word` writes it; without "cd" when it names no working directory,
// and without "env" when it changes no variable.
std::string shell_line(const Command& command);

// Gives SIGCHLD its default action. A caller may have set it to be ignored
// (which the program inherits): children are then reaped by the kernel as
// they end, and no child's status can be read. Called once, at start.
void default_child_signal();

}  // namespace process
