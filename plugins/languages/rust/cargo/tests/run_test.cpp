#include "plugins/languages/rust/cargo/run.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/languages/rust/cargo/command.hpp"
#include "plugins/languages/rust/tests/fake_tools.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::rust::testing::ScopedEnv;

// Limits short enough for a test: a quarter of a second, 256 MiB; and the
// same memory limit with time enough for any stand-in that ends by itself,
// however loaded the machine.
constexpr plugins::rust::cargo::CargoLimits kTestLimits{std::chrono::milliseconds(250), std::uint64_t{256} << 20};
constexpr plugins::rust::cargo::CargoLimits kTestMemoryLimit{std::chrono::seconds(60), kTestLimits.memory};

// A stand-in for cargo: a shell script with `body`, made executable.
fs::path cargo_script(const shared_test::TempTree& tree, const std::string& name, const std::string& body) {
  tree.file("bin/" + name, "#!/bin/sh\n" + body);
  const fs::path path = tree.root() / "bin" / name;
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// What a stand-in maps to reach the memory limit and says when it is
// refused: perl maps (mmap) 512 MiB of private writable memory, untouched.
const std::string kMapPastTheLimit =
    "perl -e 'exit(syscall(9, 0, 512 << 20, 3, 0x22, -1, 0) == -1 ? 1 : 0)'";

// A run stopped at a limit fails with an error that names the manifest, the
// limit and its likely cause, and relays what cargo said until then; a run
// that ends by itself, failed or not, is cargo's own. The time limit tells a
// cargo that waits for the lock on its package cache, which another process
// holds at the limit (this test), from one that hangs, also after it said it
// waited for the lock; the memory limit binds what cargo starts (the perl of
// the stand-ins) and is told by cargo's own words or the Rust runtime's; the
// output limit stops a cargo that writes without end.
TEST(RustCargoRun, ALimitStopsCargoAndSaysWhichAndWhy) {
  shared_test::TempTree tree;
  tree.dir("tmp");
  tree.dir("cargo-home");
  ScopedEnv env;
  env.set("TMPDIR", (tree.root() / "tmp").string()).set("CARGO_HOME", (tree.root() / "cargo-home").string());
  const fs::path manifest = tree.root() / "ws/Cargo.toml";
  const std::string member = (tree.root() / "ws/m/Cargo.toml").string();
  const std::string stopped = "cargo metadata for " + manifest.string() + " was stopped at its ";
  const std::string waits = "echo '    Blocking waiting for file lock on package cache' >&2\nexec sleep 30\n";
  const struct {
    const char* what;
    std::string body;
    std::string message;  // empty: cargo's own end
    bool lock_held = false;
  } cases[] = {
      {"hangs", "exec sleep 30\n",
       stopped + "time limit of 250 ms: a manifest it reads may never end (a named pipe, say)"},
      {"waits for the package cache", waits,
       stopped + "time limit of 250 ms: it was waiting for the lock on cargo's package cache, which another cargo "
                 "holds (a build or a fetch running meanwhile); run vorlix again once that one is done",
       true},
      {"said it waits for the package cache, which no one holds at the limit", waits,
       stopped + "time limit of 250 ms: a manifest it reads may never end (a named pipe, say); it also waited for the "
                 "lock on cargo's package cache, which another cargo held for a while"},
      {"writes without end", "exec yes\n",
       stopped + "output limit of 1 MiB: it wrote more than that on its standard output, more than the description "
                 "of any workspace takes"},
      {"waited for the package cache, then hangs",
       "echo '    Blocking waiting for file lock on package cache' >&2\n"
       "echo '     Locking 2 packages to latest compatible versions' >&2\nexec sleep 30\n",
       stopped + "time limit of 250 ms: a manifest it reads may never end (a named pipe, say); it also waited for the "
                 "lock on cargo's package cache, which another cargo held for a while"},
      {"runs out of memory reading a manifest",
       kMapPastTheLimit + " && exit 0\nprintf 'error: failed to read `" + member + "`\\n\\nCaused by:\\n  out of "
                          "memory\\n' >&2\nexit 101\n",
       stopped + "memory limit of 256 MiB for each process: a manifest it reads may never end (a link to /dev/zero, "
                 "say): error: failed to read `" + member + "`\n\nCaused by:\n  out of memory"},
      {"runs out of memory on a manifest outside the tree, whose values stay unsaid",
       kMapPastTheLimit + " && exit 0\nprintf 'error: failed to parse `/elsewhere/Cargo.toml`\\n\\nCaused by:\\n  "
                          "out of memory for \"SECRET\"\\n' >&2\nexit 101\n",
       stopped + "memory limit of 256 MiB for each process: a manifest it reads may never end (a link to /dev/zero, "
                 "say): cargo's message is not shown: it concerns /elsewhere/Cargo.toml, outside the analysed tree; "
                 "to read it, run: " + plugins::rust::cargo::CargoScope(tree.root(), manifest).advice() + " >/dev/null"},
      {"aborts for want of memory",
       kMapPastTheLimit + " && exit 0\necho 'memory allocation of 536870912 bytes failed' >&2\nkill -ABRT $$\n",
       stopped + "memory limit of 256 MiB for each process: a manifest it reads may never end (a link to /dev/zero, "
                 "say)"},
      {"fails", "echo 'error: no matching package named `rand` found' >&2\nexit 101\n", ""},
      {"answers", "echo '{}'\n", ""},
  };
  for (const auto& c : cases) {
    const fs::path cargo = cargo_script(tree, "cargo", c.body);
    const bool timed = c.message.find("time limit") != std::string::npos;
    plugins::rust::cargo::CargoLimits limits = timed ? kTestLimits : kTestMemoryLimit;
    limits.output = std::size_t{1} << 20;
    const int lock =
        ::open((tree.root() / "cargo-home/.package-cache").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lock, 0);
    if (c.lock_held) {
      ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    }
    const plugins::rust::cargo::CargoRun run =
        plugins::rust::cargo::run_cargo("cargo metadata", manifest, plugins::rust::cargo::CargoScope(tree.root(), manifest),
                                 process::Command{cargo.string(), {}, "/", {}}, limits);
    ::close(lock);
    if (c.message.empty()) {
      EXPECT_FALSE(run.stopped) << c.what << ": " << run.stopped->message();
      ASSERT_TRUE(run.output.ok()) << c.what << ": " << run.output.error().message();
    } else {
      ASSERT_TRUE(run.stopped) << c.what;
      EXPECT_EQ(run.stopped->message(), c.message) << c.what;
    }
    EXPECT_TRUE(fs::is_empty(tree.root() / "tmp")) << c.what;
  }
}

// Whatever cargo, or what it started, wrote into its target folder goes with
// the folder, and what it left running in its group is ended first: a
// writer that keeps adding files, and its own child, are gone (reaped) when
// the run returns, whether cargo ended by itself or at the time limit.
TEST(RustCargoRun, NothingOfTheRunIsLeft) {
  for (const bool hangs : {false, true}) {
    shared_test::TempTree tree;
    tree.dir("tmp");
    ScopedEnv env;
    env.set("TMPDIR", (tree.root() / "tmp").string());
    const fs::path pids = tree.root() / "pids";
    const fs::path cargo = cargo_script(
        tree, "cargo",
        "mkdir -p \"$CARGO_TARGET_DIR/debug/deps\"\n"
        "sh -c 'sleep 30 & i=0; while :; do : > \"$1/debug/deps/f$((i % 500))\"; i=$((i + 1)); done' sh "
        "\"$CARGO_TARGET_DIR\" &\n"
        "echo $! > '" + pids.string() + ".part' && mv '" + pids.string() + ".part' '" + pids.string() + "'\n"
        "sleep 0.2\n" + (hangs ? "exec sleep 30\n" : "exit 0\n"));
    const plugins::rust::cargo::CargoRun run = plugins::rust::cargo::run_cargo(
        "cargo metadata", tree.root() / "ws/Cargo.toml",
        plugins::rust::cargo::CargoScope(tree.root(), tree.root() / "ws/Cargo.toml"),
        process::Command{cargo.string(), {}, "/", {}},
        hangs ? plugins::rust::cargo::CargoLimits{std::chrono::milliseconds(1000), kTestLimits.memory} : kTestMemoryLimit);
    EXPECT_EQ(run.stopped.has_value(), hangs) << (run.stopped ? run.stopped->message() : "");
    EXPECT_TRUE(fs::is_empty(tree.root() / "tmp")) << hangs;
    std::ifstream in(pids);
    long writer = 0;
    ASSERT_TRUE(in >> writer) << hangs;
    EXPECT_TRUE(::kill(static_cast<pid_t>(writer), 0) != 0 && errno == ESRCH) << hangs << ": the writer is left";
    ::kill(static_cast<pid_t>(writer), SIGKILL);
  }
}

// A temporary folder the user may not write is named, and cargo does not
// start. (A permission test: run as a user other than root.)
TEST(RustCargoRun, AReadOnlyTemporaryFolderIsNamed) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  shared_test::TempTree tree;
  tree.dir("tmp");
  fs::permissions(tree.root() / "tmp", fs::perms::owner_read | fs::perms::owner_exec);
  ScopedEnv env;
  env.set("TMPDIR", (tree.root() / "tmp").string());
  const fs::path marker = tree.root() / "ran";
  const fs::path cargo = cargo_script(tree, "cargo", "touch '" + marker.string() + "'\n");
  const fs::path manifest = tree.root() / "ws/Cargo.toml";
  const plugins::rust::cargo::CargoRun run =
      plugins::rust::cargo::run_cargo("cargo metadata", manifest, plugins::rust::cargo::CargoScope(tree.root(), manifest),
                                 process::Command{cargo.string(), {}, "/", {}});
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(run.stopped->message(), "cargo metadata is not run for " + manifest.string() +
                                        ": no target folder can be made for cargo in the temporary folder " +
                                        (tree.root() / "tmp").string() + " (TMPDIR): Permission denied");
  EXPECT_FALSE(fs::exists(marker));
}

// The limits a run of cargo gets unless a caller gives others: two minutes,
// 2 GiB of data memory for each process, 256 MiB of each output stream.
TEST(RustCargoRun, TheLimits) {
  EXPECT_EQ(plugins::rust::cargo::kCargoLimits.time, std::chrono::minutes(2));
  EXPECT_EQ(plugins::rust::cargo::kCargoLimits.memory, std::uint64_t{2} << 30);
  EXPECT_EQ(plugins::rust::cargo::kCargoLimits.output, std::size_t{256} << 20);
}

// cargo's end is the end of its output: a helper it started in a session of
// its own that keeps standard error open holds the run a moment at most,
// and what cargo wrote is kept.
TEST(RustCargoRun, AHelperHoldingTheOutputDoesNotHoldTheRun) {
  shared_test::TempTree tree;
  tree.dir("tmp");
  ScopedEnv env;
  env.set("TMPDIR", (tree.root() / "tmp").string());
  const fs::path pid = tree.root() / "helper";
  const fs::path cargo = cargo_script(
      tree, "cargo", "setsid sh -c 'echo $$ > \"$0\"; exec sleep 300' '" + pid.string() + "' &\n"
                     "while [ ! -s '" + pid.string() + "' ]; do sleep 0.01; done\necho '{}'\n");
  const fs::path manifest = tree.root() / "ws/Cargo.toml";
  const plugins::rust::cargo::CargoRun run =
      plugins::rust::cargo::run_cargo("cargo metadata", manifest, plugins::rust::cargo::CargoScope(tree.root(), manifest),
                               process::Command{cargo.string(), {}, "/", {}},
                               plugins::rust::cargo::CargoLimits{std::chrono::seconds(30), kTestLimits.memory});
  EXPECT_FALSE(run.stopped) << run.stopped->message();
  ASSERT_TRUE(run.output.ok()) << run.output.error().message();
  EXPECT_TRUE(run.output->status.success());
  EXPECT_EQ(run.output->out, "{}\n");
  EXPECT_LT(run.output->elapsed, std::chrono::seconds(10));
  std::ifstream in(pid);
  long helper = 0;
  ASSERT_TRUE(in >> helper);
  ::kill(static_cast<pid_t>(helper), SIGKILL);
  EXPECT_TRUE(fs::is_empty(tree.root() / "tmp"));
}

// The real cargo waiting for the lock on its package cache, which this test
// holds, is stopped at the limit and the lock named as the cause. (A limit
// of ten seconds: cargo, and the rustc it asks, must reach the lock first on
// a loaded machine; cargo sleeps on the lock meanwhile.)
TEST(RustCargoRun, TheRealCargoWaitingForTheCacheLock) {
  const std::optional<fs::path> cargo = process::find_program("cargo");
  if (!cargo) GTEST_SKIP() << "cargo is not on the search path";
  shared_test::TempTree tree;
  tree.dir("tmp");
  tree.dir("cargo-home");
  tree.file("ws/Cargo.toml", "[package]\nname = \"p\"\nversion = \"0.1.0\"\n");
  tree.file("ws/src/lib.rs", "");
  const int lock = ::open((tree.root() / "cargo-home/.package-cache").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  ScopedEnv env;
  env.set("TMPDIR", (tree.root() / "tmp").string()).set("CARGO_HOME", (tree.root() / "cargo-home").string());
  const fs::path manifest = tree.root() / "ws/Cargo.toml";
  static constexpr std::string_view kOffline[] = {"--offline"};
  const plugins::rust::cargo::CargoRun run = plugins::rust::cargo::run_cargo(
      "cargo metadata", manifest, plugins::rust::cargo::CargoScope(tree.root() / "ws", manifest),
      plugins::rust::cargo::cargo_metadata_command(cargo->string(), manifest, kOffline),
      plugins::rust::cargo::CargoLimits{std::chrono::seconds(10), kTestLimits.memory});
  ::close(lock);
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(run.stopped->message(), "cargo metadata for " + manifest.string() +
                                        " was stopped at its time limit of 10 s: it was waiting for the lock on "
                                        "cargo's package cache, which another cargo holds (a build or a fetch "
                                        "running meanwhile); run vorlix again once that one is done");
  EXPECT_TRUE(fs::is_empty(tree.root() / "tmp"));
}

// A temporary folder on a file system that makes no folders: said so, and
// why, rather than the system's "No such file or directory".
TEST(RustCargoRun, ATemporaryFolderThatTakesNoFolderIsNamed) {
  if (!fs::is_directory("/proc/self")) GTEST_SKIP() << "no /proc";
  shared_test::TempTree tree;
  ScopedEnv env;
  env.set("TMPDIR", "/proc");
  const fs::path manifest = tree.root() / "ws/Cargo.toml";
  const plugins::rust::cargo::CargoRun run =
      plugins::rust::cargo::run_cargo("cargo metadata", manifest, plugins::rust::cargo::CargoScope(tree.root(), manifest),
                               process::Command{"/bin/true", {}, "/", {}});
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(run.stopped->message(),
            "cargo metadata is not run for " + manifest.string() +
                ": no target folder can be made for cargo in the temporary folder /proc (TMPDIR): no folder can be "
                "made in it: its file system (proc) holds only what the system puts there (mkdir says \"No such "
                "file or directory\")");
}

}  // namespace
