#include "plugins/languages/rust/cargo_run.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugins/languages/rust/tests/fake_tools.hpp"

namespace {

namespace fs = std::filesystem;
using plugins::rust::testing::ScopedEnv;

// Limits short enough for a test: a quarter of a second, 256 MiB; and the
// same memory limit with time enough for any stand-in that ends by itself,
// however loaded the machine.
constexpr plugins::rust::CargoLimits kTestLimits{std::chrono::milliseconds(250), std::uint64_t{256} << 20};
constexpr plugins::rust::CargoLimits kTestMemoryLimit{std::chrono::seconds(60), kTestLimits.memory};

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
// cargo that waits for the lock on its package cache from one that hangs; the
// memory limit binds what cargo starts (the perl of the stand-ins) and is
// told by cargo's own words or the Rust runtime's.
TEST(RustCargoRun, ALimitStopsCargoAndSaysWhichAndWhy) {
  shared_test::TempTree tree;
  tree.dir("tmp");
  ScopedEnv env;
  env.set("TMPDIR", (tree.root() / "tmp").string());
  const fs::path manifest = tree.root() / "ws/Cargo.toml";
  const std::string member = (tree.root() / "ws/m/Cargo.toml").string();
  const std::string stopped = "cargo metadata for " + manifest.string() + " was stopped at its ";
  const struct {
    const char* what;
    std::string body;
    std::string message;  // empty: cargo's own end
  } cases[] = {
      {"hangs", "exec sleep 30\n",
       stopped + "time limit of 250 ms: a manifest it reads may never end (a named pipe, say)"},
      {"waits for the package cache",
       "echo '    Blocking waiting for file lock on package cache' >&2\nexec sleep 30\n",
       stopped + "time limit of 250 ms: it was waiting for the lock on cargo's package cache, which another cargo "
                 "holds (a build or a fetch running meanwhile); run vorlix again once that one is done: "
                 "Blocking waiting for file lock on package cache"},
      {"runs out of memory reading a manifest",
       kMapPastTheLimit + " && exit 0\nprintf 'error: failed to read `" + member + "`\\n\\nCaused by:\\n  out of "
                          "memory\\n' >&2\nexit 101\n",
       stopped + "memory limit of 256 MiB for each process: a manifest it reads may never end (a link to /dev/zero, "
                 "say): error: failed to read `" + member + "`\n\nCaused by:\n  out of memory"},
      {"runs out of memory on a manifest outside the tree, whose values stay unsaid",
       kMapPastTheLimit + " && exit 0\nprintf 'error: failed to parse `/elsewhere/Cargo.toml`\\n\\nCaused by:\\n  "
                          "out of memory for \"SECRET\"\\n' >&2\nexit 101\n",
       stopped + "memory limit of 256 MiB for each process: a manifest it reads may never end (a link to /dev/zero, "
                 "say): error: failed to parse `/elsewhere/Cargo.toml`\n\nCaused by:\n  out of memory for \"…\""},
      {"aborts for want of memory",
       kMapPastTheLimit + " && exit 0\necho 'memory allocation of 536870912 bytes failed' >&2\nkill -ABRT $$\n",
       stopped + "memory limit of 256 MiB for each process: a manifest it reads may never end (a link to /dev/zero, "
                 "say): memory allocation of 536870912 bytes failed"},
      {"fails", "echo 'error: no matching package named `rand` found' >&2\nexit 101\n", ""},
      {"answers", "echo '{}'\n", ""},
  };
  for (const auto& c : cases) {
    const fs::path cargo = cargo_script(tree, "cargo", c.body);
    const bool timed = c.message.find("time limit") != std::string::npos;
    const plugins::rust::CargoRun run =
        plugins::rust::run_cargo("cargo metadata", manifest, plugins::rust::CargoScope(tree.root(), manifest),
                                 process::Command{cargo.string(), {}, "/", {}},
                                 timed ? kTestLimits : kTestMemoryLimit);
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
    const plugins::rust::CargoRun run = plugins::rust::run_cargo(
        "cargo metadata", tree.root() / "ws/Cargo.toml",
        plugins::rust::CargoScope(tree.root(), tree.root() / "ws/Cargo.toml"),
        process::Command{cargo.string(), {}, "/", {}},
        hangs ? plugins::rust::CargoLimits{std::chrono::milliseconds(1000), kTestLimits.memory} : kTestMemoryLimit);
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
  const plugins::rust::CargoRun run =
      plugins::rust::run_cargo("cargo metadata", manifest, plugins::rust::CargoScope(tree.root(), manifest),
                                 process::Command{cargo.string(), {}, "/", {}});
  ASSERT_TRUE(run.stopped);
  EXPECT_EQ(run.stopped->message(), "cargo metadata is not run for " + manifest.string() +
                                        ": no target folder can be made for cargo in the temporary folder " +
                                        (tree.root() / "tmp").string() + " (TMPDIR): Permission denied");
  EXPECT_FALSE(fs::exists(marker));
}

TEST(RustCargoRun, MemoryText) {
  EXPECT_EQ(plugins::rust::memory_text(std::uint64_t{2} << 30), "2 GiB");
  EXPECT_EQ(plugins::rust::memory_text(std::uint64_t{256} << 20), "256 MiB");
  EXPECT_EQ(plugins::rust::memory_text(1000), "1000 bytes");
}

}  // namespace
