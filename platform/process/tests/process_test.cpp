#include "platform/process/process.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

process::Command sh(std::string script) { return process::Command{"sh", {"-c", std::move(script)}, {}, {}}; }

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("vorlix-process-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

void write_script(const fs::path& path, mode_t mode) {
  std::ofstream(path) << "#!/bin/sh\necho ran\n";
  ::chmod(path.c_str(), mode);
}

TEST(ProcessRun, StatusAndBothStreams) {
  const struct {
    std::string script;
    process::ExitStatus status;
    std::string out, err, describe;
  } cases[] = {
      {"printf out; printf err >&2", {false, 0}, "out", "err", "exit status: 0"},
      {"printf partial; exit 3", {false, 3}, "partial", "", "exit status: 3"},
      {"kill -9 $$", {true, 9}, "", "", "signal: 9 (SIGKILL)"},
      // Standard input is /dev/null: a reader sees its end at once.
      {"cat; echo done", {false, 0}, "done\n", "", "exit status: 0"},
  };
  for (const auto& c : cases) {
    auto r = process::run(sh(c.script));
    ASSERT_TRUE(r.ok()) << c.script << ": " << r.error().message();
    EXPECT_EQ(r->status, c.status) << c.script;
    EXPECT_EQ(r->status.success(), c.status == process::ExitStatus{}) << c.script;
    EXPECT_EQ(r->status.describe(), c.describe) << c.script;
    EXPECT_EQ(r->out, c.out) << c.script;
    EXPECT_EQ(r->err, c.err) << c.script;
  }
}

// Far more than a pipe holds on both streams: reading one stream to its end
// before the other would hang.
TEST(ProcessRun, LargeOutputOnBothStreamsDoesNotHang) {
  auto r = process::run(sh("i=0; while [ $i -lt 4 ]; do head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; "
                           "i=$((i+1)); done"));
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->out.size(), 1'200'000u);
  EXPECT_EQ(r->err.size(), 1'200'000u);
}

TEST(ProcessRun, ArgumentsReachTheChildVerbatim) {
  auto r = process::run(process::Command{"printf", {"[%s]\n", "a b", "$HOME", "*", "", "'q'"}, {}, {}});
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->out, "[a b]\n[$HOME]\n[*]\n[]\n['q']\n");
}

TEST(ProcessRun, WorkingDirectoryAndEnvironment) {
  TempDir dir;
  ::setenv("VORLIX_PROCESS_DROP", "x", 1);
  process::Command c = sh("pwd; echo ${VORLIX_PROCESS_SET-unset} ${VORLIX_PROCESS_DROP-unset}");
  c.cwd = dir.path();
  c.env = {{"VORLIX_PROCESS_SET", "set"}, {"VORLIX_PROCESS_DROP", std::nullopt}};
  auto r = process::run(c);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->out, fs::canonical(dir.path()).string() + "\nset unset\n");
  ::unsetenv("VORLIX_PROCESS_DROP");
}

// Changes apply in order: a later change of a name replaces an earlier one
// and moves it to the end, a removal drops every inherited entry of the
// name, an empty value is a value. Thousands of changes give the same.
TEST(ProcessEnvironment, ChangesApplyInOrder) {
  ::setenv("VORLIX_ENV_KEEP", "k", 1);
  ::setenv("VORLIX_ENV_DROP", "d", 1);
  ::setenv("VORLIX_ENV_SWAP", "old", 1);
  const auto ours = [](const std::vector<std::string>& env) {
    std::vector<std::string> out;
    for (const std::string& e : env) {
      if (e.starts_with("VORLIX_ENV_")) out.push_back(e);
    }
    return out;
  };
  const std::vector<std::string> env = process::environment_with({{"VORLIX_ENV_NEW", "1"},
                                                                  {"VORLIX_ENV_DROP", std::nullopt},
                                                                  {"VORLIX_ENV_SWAP", "new"},
                                                                  {"VORLIX_ENV_NEW", "2"},
                                                                  {"VORLIX_ENV_EMPTY", ""},
                                                                  {"VORLIX_ENV_GONE", std::nullopt}});
  EXPECT_EQ(ours(env), (std::vector<std::string>{"VORLIX_ENV_KEEP=k", "VORLIX_ENV_SWAP=new", "VORLIX_ENV_NEW=2",
                                                 "VORLIX_ENV_EMPTY="}));

  process::Command::Env many;
  for (int i = 0; i < 30000; ++i) many.emplace_back("VORLIX_ENV_N" + std::to_string(i % 20000), std::to_string(i));
  const std::vector<std::string> big = ours(process::environment_with(many));
  ASSERT_EQ(big.size(), 20003u);
  EXPECT_EQ(big[3], "VORLIX_ENV_N10000=10000");  // set once, never replaced
  EXPECT_EQ(big[10003], "VORLIX_ENV_N0=20000");  // replaced: after the names set once
  EXPECT_EQ(big.back(), "VORLIX_ENV_N9999=29999");
  for (const char* name : {"VORLIX_ENV_KEEP", "VORLIX_ENV_DROP", "VORLIX_ENV_SWAP"}) ::unsetenv(name);
}

TEST(ProcessRun, FailsToStart) {
  TempDir dir;
  process::Command missing_program{"vorlix-no-such-program", {}, {}, {}};
  process::Command missing_dir = sh("true");
  missing_dir.cwd = dir.path() / "absent";
  write_script(dir.path() / "plain", 0644);
  process::Command not_executable{(dir.path() / "plain").string(), {}, {}, {}};
  const struct {
    const char* what;
    process::Command command;
    std::string message;
  } cases[] = {
      {"program", missing_program, "No such file or directory"},
      {"working directory", missing_dir, "No such file or directory"},
      {"permission", not_executable, "Permission denied"},
  };
  for (const auto& c : cases) {
    auto r = process::run(c.command);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error().message(), c.message) << c.what;
    // Started by fork and exec, for a memory limit, it fails alike.
    process::Command limited = c.command;
    limited.memory_limit = std::uint64_t{1} << 30;
    limited.end_group = true;
    auto forked = process::run(limited);
    ASSERT_FALSE(forked.ok()) << c.what << ", forked";
    EXPECT_EQ(forked.error().message(), c.message) << c.what << ", forked";
  }
}

// A child past its time limit is killed and the run fails, also when a
// child of its own keeps the output pipes open or it never stops writing;
// one within it runs as usual.
TEST(ProcessRun, TimeLimit) {
  process::Command slow = sh("echo started; exec sleep 30");
  slow.time_limit = std::chrono::milliseconds(200);
  process::Command holder = sh("sleep 8 & echo started; exec sleep 30");
  holder.time_limit = std::chrono::milliseconds(1000);
  // Never quiet: its pipe is ready at every look.
  process::Command writer = sh("while :; do echo more; done");
  writer.time_limit = std::chrono::milliseconds(200);
  for (const process::Command& command : {slow, holder, writer}) {
    const auto start = std::chrono::steady_clock::now();
    auto r = process::run(command);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().message(), command.time_limit->count() == 1000 ? "timed out after 1 s" : "timed out after 200 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
  }
  process::Command quick = sh("echo done");
  quick.time_limit = std::chrono::seconds(60);
  auto r = process::run(quick);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->out, "done\n");
  EXPECT_TRUE(r->status.success());
  EXPECT_FALSE(r->timed_out);
}

// Run to its limit, a child killed there is no failure: what it wrote on
// both streams until then is kept, with the kill as its status.
TEST(ProcessRun, WhatAChildSaidBeforeItsTimeLimit) {
  for (const bool end_group : {false, true}) {
    process::Command slow = sh("echo started; echo 'Blocking waiting for file lock' >&2; exec sleep 30");
    slow.time_limit = std::chrono::milliseconds(300);
    slow.end_group = end_group;
    auto r = process::run_to_limit(slow);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_TRUE(r->timed_out) << end_group;
    EXPECT_EQ(r->status, (process::ExitStatus{true, SIGKILL})) << end_group;
    EXPECT_EQ(r->out, "started\n") << end_group;
    EXPECT_EQ(r->err, "Blocking waiting for file lock\n") << end_group;
  }
}

// The pid a script wrote to `file`, once it is there (0 after ten seconds).
pid_t pid_in(const fs::path& file) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    long pid = 0;
    if (std::ifstream(file) >> pid && pid > 0) return static_cast<pid_t>(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

// Whether the process has ended within `bound`: no such process, or a
// zombie that its new parent has not reaped yet.
bool ended(pid_t pid, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (true) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t paren = text.rfind(')');
    if (paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// At the time limit nothing the child started is left: not what it left
// running in the background (also when that is stopped), nor the child
// itself when it moved to another process group.
TEST(ProcessRun, TimeLimitEndsWhatTheChildStarted) {
  const struct {
    const char* what;
    std::string script;  // writes the pid to watch to the file $1
  } cases[] = {
      {"background", "sleep 30 & echo $! >\"$1\"; exec sleep 30"},
      {"stopped", "sleep 30 & kill -STOP $!; echo $! >\"$1\"; exec sleep 30"},
      {"quiet background", "sleep 30 </dev/null >/dev/null 2>&1 & echo $! >\"$1\"; exec sleep 30"},
      // Into the group of this test, its parent.
      {"left its group", "exec perl -e 'setpgrp(0, getpgrp(getppid())) or exit 9; open(my $f, \">\", $ARGV[0]); "
                         "print $f $$; close $f; sleep 30' \"$1\""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path file = dir.path() / "pid";
    process::Command command{"sh", {"-c", c.script, "sh", file.string()}, {}, {}};
    command.time_limit = std::chrono::milliseconds(1000);
    const auto start = std::chrono::steady_clock::now();
    auto r = process::run(command);
    ASSERT_FALSE(r.ok()) << c.what << ": " << r->status.describe();
    EXPECT_EQ(r.error().message(), "timed out after 1 s") << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6)) << c.what;
    const pid_t pid = pid_in(file);
    ASSERT_NE(pid, 0) << c.what;
    EXPECT_TRUE(ended(pid)) << c.what << ": " << pid << " is still running";
    ::kill(pid, SIGKILL);
  }
}

// A child with a time limit leads a group of its own; one without stays in
// this process's group, where the terminal's signals reach it.
TEST(ProcessRun, OnlyALimitedChildLeadsItsOwnGroup) {
  // Field 5 of /proc/PID/stat is the process group; the shell's name has no
  // blank.
  process::Command command = sh("echo $$ $(cut -d' ' -f5 /proc/$$/stat)");
  for (const bool limited : {false, true}) {
    if (limited) command.time_limit = std::chrono::seconds(60);
    auto r = process::run(command);
    ASSERT_TRUE(r.ok()) << r.error().message();
    std::istringstream words(r->out);
    long pid = 0, group = 0;
    ASSERT_TRUE(words >> pid >> group) << r->out;
    EXPECT_EQ(group, limited ? pid : static_cast<long>(::getpgrp())) << (limited ? "limited" : "unlimited");
  }
}

// A SIGTERM, SIGINT or SIGHUP that ends this process while a limited child
// runs ends the child's group too, also what ignores that signal (a shell's
// background job ignores SIGINT): nothing is left running unwatched.
TEST(ProcessRun, AnInterruptReachesALimitedChild) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir;
    const fs::path file = dir.path() / "pid";
    const pid_t runner = ::fork();
    if (runner == 0) {
      process::Command command{"sh", {"-c", "sleep 30 & echo $! >\"$1\"; exec sleep 30", "sh", file.string()},
                               {}, {}};
      command.time_limit = std::chrono::seconds(60);
      (void)process::run(command);
      ::_exit(3);
    }
    const pid_t background = pid_in(file);
    ::kill(runner, sig);
    int status = 0;
    while (::waitpid(runner, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_NE(background, 0) << sig;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": status " << status;
    EXPECT_TRUE(ended(background)) << sig << ": " << background << " is still running";
    ::kill(background, SIGKILL);
  }
}

// A program is found in absolute PATH directories only, as an executable
// regular file.
TEST(ProcessFind, SearchPath) {
  TempDir dir;
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(bin / "tool-dir");
  write_script(bin / "tool", 0755);
  write_script(bin / "plain", 0644);
  const std::string abs = bin.string();
  const fs::path cwd = fs::current_path();
  fs::current_path(bin);
  EXPECT_EQ(process::find_on_path("tool", abs), bin / "tool");
  EXPECT_EQ(process::find_on_path("tool", "/nonexistent:" + abs), bin / "tool");
  EXPECT_EQ(process::find_on_path("tool", ".:bin::"), std::nullopt);  // relative entries never count
  EXPECT_EQ(process::find_on_path("plain", abs), std::nullopt);
  EXPECT_EQ(process::find_on_path("tool-dir", abs), std::nullopt);
  EXPECT_EQ(process::find_on_path("", abs), std::nullopt);
  fs::current_path(cwd);
}

// The pid of a process that has ended and been reaped is free: no process,
// not even a zombie, answers to it.
bool reaped(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A child whose group ends with it: what it leaves running in its group (a
// background job and a child of that job), holding the output pipes open,
// is killed and reaped as soon as the child ends, before `run` returns,
// which keeps the child's own answer. Without, the run waits for the pipes
// until its time limit. This process is a subreaper no longer afterwards.
TEST(ProcessRun, AGroupEndsWithItsChild) {
  for (const bool end_group : {true, false}) {
    TempDir dir;
    const fs::path file = dir.path() / "pids";
    process::Command command{"sh",
                             {"-c", "sh -c 'sleep 30 & echo $! $$ >\"$1\"; exec sleep 30' sh \"$1\" & "
                                    "while [ ! -s \"$1\" ]; do sleep 0.01; done; echo done",
                              "sh", file.string()},
                             {},
                             {}};
    command.time_limit = end_group ? std::chrono::milliseconds(60'000) : std::chrono::milliseconds(1'500);
    command.end_group = end_group;
    const auto start = std::chrono::steady_clock::now();
    auto r = process::run_to_limit(command);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->timed_out, !end_group);
    EXPECT_EQ(r->out, "done\n") << end_group;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    std::ifstream in(file);
    long job_child = 0, job = 0;
    ASSERT_TRUE(in >> job_child >> job) << end_group;
    for (const long pid : {job, job_child}) {
      if (end_group) {
        EXPECT_TRUE(reaped(static_cast<pid_t>(pid))) << pid << " is left";
      } else {
        EXPECT_TRUE(ended(static_cast<pid_t>(pid))) << pid << " is still running";
      }
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    int subreaper = -1;
    ASSERT_EQ(::prctl(PR_GET_CHILD_SUBREAPER, &subreaper), 0);
    EXPECT_EQ(subreaper, 0) << "this process is still a subreaper";
  }
}

// The pids a runner's group wrote and the status by which the runner ended.
struct EndedRunner {
  long job = 0;
  long leader = 0;
  int status = 0;
};

// Forks a runner that starts SCRIPT (which writes "job leader" into the file
// named by its first argument) as a child whose group ends with it, under a
// memory limit when one is given (so started by fork); once the pids are
// written, ends the runner by SIG and waits for it.
EndedRunner end_runner_by(int sig, const char* script, std::uint64_t memory_limit = 0) {
  TempDir dir;
  const fs::path file = dir.path() / "pids";
  const pid_t runner = ::fork();
  if (runner == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    process::Command command{"sh", {"-c", script, "sh", file.string()}, {}, {}};
    command.time_limit = std::chrono::seconds(60);
    if (memory_limit != 0) command.memory_limit = memory_limit;
    command.end_group = true;
    (void)process::run(command);
    ::_exit(3);
  }
  (void)pid_in(file);
  std::ifstream in(file);
  EndedRunner ended_runner;
  in >> ended_runner.job >> ended_runner.leader;
  ::kill(runner, sig);
  while (::waitpid(runner, &ended_runner.status, 0) < 0 && errno == EINTR) {
  }
  return ended_runner;
}

// A child whose group ends with it, and a SIGTERM, SIGINT or SIGHUP that
// ends this process while it runs: when this process has ended, nothing of
// the group is left, not even unreaped.
TEST(ProcessRun, AnInterruptEndsTheGroupBeforeTheProcess) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const EndedRunner runner =
        end_runner_by(sig, "sleep 30 & sh -c 'sleep 30 & exec sleep 30' & echo $! $$ >\"$1\"; exec sleep 30");
    ASSERT_NE(runner.leader, 0) << sig;
    EXPECT_TRUE(WIFSIGNALED(runner.status) && WTERMSIG(runner.status) == sig) << sig << ": status " << runner.status;
    for (const long pid : {runner.job, runner.leader}) {
      EXPECT_TRUE(reaped(static_cast<pid_t>(pid))) << sig << ": " << pid << " is left";
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
}

// A child whose group ends with it, started by fork for a memory limit, and
// this process ended by a signal its watch catches (beyond SIGINT, SIGTERM
// and SIGHUP) or by SIGKILL, which nothing catches: within three seconds
// nothing of the group runs (the kernel ends the child, a guard the rest).
TEST(ProcessRun, AGroupEndsWithThisProcessHoweverItEnds) {
  for (const int sig : {SIGKILL, SIGQUIT, SIGUSR1, SIGPIPE, SIGALRM, SIGRTMIN}) {
    const EndedRunner runner = end_runner_by(
        sig, "sh -c 'sleep 30 & exec sleep 30' & echo $! $$ >\"$1\"; exec sleep 30", std::uint64_t{1} << 30);
    ASSERT_NE(runner.leader, 0) << sig;
    EXPECT_TRUE(WIFSIGNALED(runner.status) && WTERMSIG(runner.status) == sig) << sig << ": status " << runner.status;
    for (const long pid : {runner.job, runner.leader}) {
      EXPECT_TRUE(ended(static_cast<pid_t>(pid), std::chrono::seconds(3))) << sig << ": " << pid << " is left";
      ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
  }
}

// A child whose group ends with it: its end is the end of its output. What
// it started in a session of its own, holding the pipes open, holds the run
// a moment at most, and what the child wrote is kept.
TEST(ProcessRun, AChildsOutputEndsWithIt) {
  TempDir dir;
  const fs::path file = dir.path() / "pid";
  process::Command command{"sh",
                           {"-c", "setsid sh -c 'echo $$ > \"$0\"; exec sleep 30' \"$1\" & "
                                  "while [ ! -s \"$1\" ]; do sleep 0.01; done; echo done; echo said >&2",
                            "sh", file.string()},
                           {},
                           {}};
  command.time_limit = std::chrono::seconds(30);
  command.end_group = true;
  auto r = process::run_to_limit(command);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_FALSE(r->timed_out);
  EXPECT_TRUE(r->status.success());
  EXPECT_EQ(r->out, "done\n");
  EXPECT_EQ(r->err, "said\n");
  EXPECT_LT(r->elapsed, std::chrono::seconds(10));
  ::kill(pid_in(file), SIGKILL);
}

// The data size limit of /proc/self/limits, as the child reads it: soft and
// hard, in bytes.
const char* const kReadDataLimit = "grep '^Max data size' /proc/self/limits | tr -s ' ' | cut -d' ' -f4,5";

// The bytes of private writable memory this process maps, which its data
// size limit bounds (VmData of /proc/self/status), rounded up to a page.
std::uint64_t data_mapped() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  ADD_FAILURE() << "no VmData in /proc/self/status";
  return 0;
}

// Runs `body` in a forked process, which exits 0 when it returns true: the
// wait status.
int forked(const std::function<bool()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body() ? 0 : 1);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// A memory limit binds the child and what it starts (a program the shell
// runs): a mapping past it is refused, one within it granted; the limit
// is the child's hard limit too, and never more than this process's own,
// which stays as it was.
TEST(ProcessRun, MemoryLimit) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  // perl maps (mmap) private writable memory of the size given, untouched.
  const std::string map = "perl -e 'print syscall(9, 0, $ARGV[0] + 0, 3, 0x22, -1, 0) == -1 ? \"refused\" : \"mapped\"' ";
  const struct {
    const char* what;
    std::string script;
    std::string out;
  } cases[] = {
      {"past the limit", map + std::to_string(3 * kGiB), "refused"},
      {"within the limit", map + std::to_string(kGiB / 2), "mapped"},
      {"the limit as the child reads it", kReadDataLimit, std::to_string(kGiB) + " " + std::to_string(kGiB) + "\n"},
  };
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &before), 0);
  for (const auto& c : cases) {
    for (const bool grandchild : {false, true}) {
      process::Command command = grandchild ? process::Command{"sh", {"-c", "sh -c \"$0\"", c.script}, {}, {}}
                                            : sh(c.script);
      command.memory_limit = kGiB;
      auto r = process::run(command);
      ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().message();
      EXPECT_EQ(r->out, c.out) << c.what << (grandchild ? ", in a grandchild" : "") << "\n" << r->err;
    }
  }
  rlimit after{};
  ASSERT_EQ(::getrlimit(RLIMIT_DATA, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
  EXPECT_EQ(after.rlim_max, before.rlim_max);

  // Under a lower limit of this process's own, the child gets that one.
  // The limit is set above what this process maps already: the sanitizers'
  // run-time reserves terabytes of shadow memory, and under a limit below
  // that it could map nothing more while it starts the child.
  const std::uint64_t own_limit = data_mapped() + 3 * kGiB;
  const int status = forked([&] {
    const rlimit own{own_limit, own_limit};
    if (::setrlimit(RLIMIT_DATA, &own) != 0) return false;
    process::Command command = sh(kReadDataLimit);
    command.memory_limit = own_limit + kGiB;
    auto r = process::run(command);
    return r.ok() && r->out == std::to_string(own_limit) + " " + std::to_string(own_limit) + "\n";
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Whether started by posix_spawn or by fork and exec (for a memory limit),
// a child starts with no signal blocked, and with the signals this process
// ignores back at their default.
TEST(ProcessRun, AChildStartsWithDefaultSignalHandling) {
  struct sigaction ignore {}, old_usr1{}, old_pipe{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGUSR1, &ignore, &old_usr1);
  ::sigaction(SIGPIPE, &ignore, &old_pipe);
  sigset_t blocked, old_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  ::sigprocmask(SIG_BLOCK, &blocked, &old_mask);
  for (const bool forked : {false, true}) {
    process::Command command = sh("grep -E '^Sig(Blk|Ign)' /proc/self/status");
    if (forked) command.memory_limit = std::uint64_t{1} << 30;
    auto r = process::run(command);
    ASSERT_TRUE(r.ok()) << r.error().message();
    // Two lines of hexadecimal masks, signal n at bit n - 1.
    std::istringstream lines(r->out);
    std::string blk_name, ign_name;
    std::uint64_t blk = 0, ign = 0;
    ASSERT_TRUE(lines >> blk_name >> std::hex >> blk >> ign_name >> ign) << r->out;
    const std::uint64_t ours = (std::uint64_t{1} << (SIGUSR1 - 1)) | (std::uint64_t{1} << (SIGUSR2 - 1)) |
                               (std::uint64_t{1} << (SIGPIPE - 1));
    EXPECT_EQ(blk, 0u) << (forked ? "forked: " : "spawned: ") << r->out;
    EXPECT_EQ(ign & ours, 0u) << (forked ? "forked: " : "spawned: ") << r->out;
  }
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  ::sigaction(SIGUSR1, &old_usr1, nullptr);
  ::sigaction(SIGPIPE, &old_pipe, nullptr);
}

// A child that writes without end on one stream, past the output limit: it
// is killed there with what it started, and what it wrote is kept up to the
// limit; `run` fails naming the stream. Within the limit nothing changes.
TEST(ProcessRun, OutputLimit) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  for (const bool on_err : {false, true}) {
    for (const bool end_group : {false, true}) {
      const std::string what = std::string(on_err ? "standard error" : "standard output") +
                               (end_group ? ", group ending with it" : "");
      TempDir dir;
      const fs::path file = dir.path() / "pid";
      process::Command command = sh(std::string("sleep 30 & echo $! > \"$0\"; exec yes ") + (on_err ? ">&2" : ""));
      command.args.push_back(file.string());
      command.output_limit = kLimit;
      command.time_limit = std::chrono::seconds(60);
      command.end_group = end_group;
      auto r = process::run_to_limit(command);
      ASSERT_TRUE(r.ok()) << what << ": " << r.error().message();
      EXPECT_EQ(r->over_limit, on_err ? process::Output::Stream::err : process::Output::Stream::out) << what;
      EXPECT_EQ((on_err ? r->err : r->out).size(), kLimit) << what;
      EXPECT_EQ(r->status, (process::ExitStatus{true, SIGKILL})) << what;
      EXPECT_FALSE(r->timed_out) << what;
      const pid_t job = pid_in(file);
      EXPECT_TRUE(end_group ? reaped(job) : ended(job)) << what << ": " << job << " is left";
      ::kill(job, SIGKILL);
      auto failed = process::run(command);
      ASSERT_FALSE(failed.ok()) << what;
      EXPECT_EQ(failed.error().message(), "wrote more than 1 MiB on its " + std::string(on_err ? "standard error"
                                                                                                 : "standard output"))
          << what;
    }
  }
  process::Command within = sh("head -c 1048576 /dev/zero");
  within.output_limit = kLimit;
  auto r = process::run(within);
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->out.size(), kLimit);
  EXPECT_EQ(r->over_limit, process::Output::Stream::none);
}

// A child whose group is to end with it, and no descriptor left for its
// guard's pipe (as no process is left for its guard at the limit of
// processes): the child is ended and reaped at once, and the run fails
// naming why. (A child started by fork needs more descriptors of its own
// than the guard: there the child fails first.)
TEST(ProcessRun, NoChildRunsUnguarded) {
  TempDir dir;
  const fs::path file = dir.path() / "pid";
  const int status = forked([&] {
    const rlimit few{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
    // The undefined-behaviour sanitizer checks the type of an object on its
    // first call, through a pipe of its own: the error category is called
    // once while descriptors are left.
    (void)std::generic_category().message(EMFILE);
    // Every descriptor taken but five: four for the child's output, one it
    // opens for its input.
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    for (int i = 0; i < 5 && !taken.empty(); ++i) {
      ::close(taken.back());
      taken.pop_back();
    }
    process::Command command = sh("echo $$ > \"$0\"; exec sleep 2");
    command.args.push_back(file.string());
    command.end_group = true;
    const auto start = std::chrono::steady_clock::now();
    auto r = process::run(command);
    const bool quick = std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500);
    return quick && !r.ok() &&
           r.error().message() == "no guard of its process group can be started: Too many open files" &&
           !process::is_missing_program(r.error()) &&
           process::start_failure_advice(r.error()) == "the limit of open files, ulimit -n, is reached";
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  if (fs::exists(file)) {
    const pid_t child = pid_in(file);
    EXPECT_TRUE(ended(child)) << child << " is left";
    ::kill(child, SIGKILL);
  }
}

// A caller that ignores SIGCHLD (inherited across exec) has the kernel reap
// every child, whose status is then lost: with SIGCHLD back at its default,
// children run as usual.
TEST(ProcessRun, AnIgnoredChildSignalIsTakenBack) {
  const int status = forked([] {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGCHLD, &ignore, nullptr);
    process::Command command = sh("exit 3");
    command.end_group = true;
    const bool lost = !process::run(command).ok();
    process::default_child_signal();
    auto r = process::run(command);
    return lost && r.ok() && r->status == process::ExitStatus{false, 3};
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The failures to start a program that mean it is missing or cannot be run,
// and the advice on the others.
TEST(ProcessRun, WhyAChildDidNotStart) {
  const struct {
    int code;
    bool missing;
    std::optional<std::string> advice;
  } cases[] = {
      {ENOENT, true, std::nullopt},
      {EACCES, true, std::nullopt},
      {ENOEXEC, true, std::nullopt},
      {EAGAIN, false, "the limit of processes, ulimit -u, is reached"},
      {EMFILE, false, "the limit of open files, ulimit -n, is reached"},
      {ECHILD, false, std::nullopt},
  };
  for (const auto& c : cases) {
    const error::Error e(std::generic_category().message(c.code));
    EXPECT_EQ(process::is_missing_program(e), c.missing) << c.code;
    EXPECT_EQ(process::start_failure_advice(e), c.advice) << c.code;
  }
  const error::Error guarded = error::Error(std::generic_category().message(ENOENT)).context("no guard");
  EXPECT_FALSE(process::is_missing_program(guarded));
}

// A command as one line of the shell: its folder, the variables it removes
// and sets (each once, as last changed), and its words, quoted where the
// shell would read them otherwise.
TEST(ProcessRun, ACommandAsAShellLine) {
  process::Command command{"cargo", {"metadata", "--manifest-path", "/a b/it's/Cargo.toml"}, "/", {}};
  command.env = {{"RUSTC_WRAPPER", std::nullopt}, {"RUSTC", "/usr/bin/rustc"}, {"X", "1"}, {"X", std::nullopt}};
  EXPECT_EQ(process::shell_line(command),
            "(cd / && env -u RUSTC_WRAPPER -u X RUSTC=/usr/bin/rustc cargo metadata --manifest-path '/a b/it'\\''s/"
            "Cargo.toml')");
  EXPECT_EQ(process::shell_line(process::Command{"/bin/echo", {"$HOME", "a;b"}, {}, {}}), "(/bin/echo '$HOME' 'a;b')");
  EXPECT_EQ(process::shell_word(""), "''");
  EXPECT_EQ(process::size_text(std::uint64_t{2} << 30), "2 GiB");
  EXPECT_EQ(process::size_text(std::uint64_t{256} << 20), "256 MiB");
  EXPECT_EQ(process::size_text(1000), "1000 bytes");
}

}  // namespace
