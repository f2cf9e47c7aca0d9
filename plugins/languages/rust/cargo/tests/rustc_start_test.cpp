/*
 * Checks that rustc_not_started turns cargo's error text into a message only when the compiler
 * path it is given could not start, or ended before answering its `-vV` query, and returns nothing
 * for any other failure. Each case pairs what cargo said with the expected optional message.
 * process_limit builds the expected ending for the "Resource temporarily unavailable" case from
 * this process's own RLIMIT_NPROC, so the expectation matches the machine the test runs on.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <optional>
#include <string>

#include "plugins/languages/rust/cargo/rustc_start.hpp"

namespace {

using plugins::rust::cargo::rustc_not_started;

// The limit of processes as this process has it, as the message gives it.
std::string process_limit() {
  struct rlimit limit {};
  // A finite soft limit is reported with its number, so a limit of 4096 gives "; the limit of
  // processes, ulimit -u, is 4096". If getrlimit fails or the limit is unlimited, the wording
  // without a number is expected instead.
  if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return "; the limit of processes, ulimit -u, is " + std::to_string(limit.rlim_cur);
  }
  return "; a limit of processes is reached";
}

// cargo's words when the compiler it was given could not start, or ended
// before answering, are told as such, with the limit in the way; its words
// about anything else, or about another program, are not.
TEST(RustcStart, TellsACompilerThatCouldNotStart) {
  // The path holds a space, so the whole backquoted command must be matched against it rather than
  // split at whitespace.
  const std::string rustc = "/opt/tool chain/bin/rustc";
  const struct {
    const char* name;
    std::string said;
    // nullopt means the text is not about this compiler failing to start. That covers another
    // program, rustc run with other arguments, and more than one line under "Caused by".
    std::optional<std::string> told;
  } cases[] = {
      {"not started, at the limit of processes",
       "error: could not execute process `" + rustc + " -vV` (never executed)\n\nCaused by:\n"
       "  Resource temporarily unavailable (os error 11)",
       "rustc could not be started: `" + rustc + " -vV`: Resource temporarily unavailable (os error 11)" +
           process_limit()},
      {"not there",
       "error: could not execute process `" + rustc + " -vV` (never executed)\n\nCaused by:\n"
       "  No such file or directory (os error 2)",
       "rustc could not be started: `" + rustc + " -vV`: No such file or directory (os error 2)"},
      {"its libraries not loaded",
       "error: process didn't exit successfully: `" + rustc + " -vV` (exit status: 127)\n--- stderr\n"
       "/opt/rustc: error while loading shared libraries: libLLVM.so: cannot open shared object file: No such "
       "file or directory",
       "rustc could not start: `" + rustc + " -vV` ended with exit status: 127: /opt/rustc: error while loading "
       "shared libraries: libLLVM.so: cannot open shared object file: No such file or directory"},
      {"ended by a signal, saying nothing",
       "error: process didn't exit successfully: `" + rustc + " -vV` (signal: 9, SIGKILL: kill)",
       "rustc could not start: `" + rustc + " -vV` ended with signal: 9, SIGKILL: kill"},
      {"another program", "error: could not execute process `/usr/bin/cc -vV` (never executed)\n\nCaused by:\n  x",
       std::nullopt},
      {"rustc run for something else",
       "error: process didn't exit successfully: `" + rustc + " - --crate-name ___` (exit status: 1)", std::nullopt},
      {"more after the cause",
       "error: could not execute process `" + rustc + " -vV` (never executed)\n\nCaused by:\n  x\n  y",
       std::nullopt},
      {"a failure of the workspace", "error: failed to parse manifest at `/w/Cargo.toml`", std::nullopt},
  };
  for (const auto& c : cases) {
    // Streaming the case name makes a failing row identify itself.
    EXPECT_EQ(rustc_not_started(c.said, rustc), c.told) << c.name;
  }
}

}  // namespace
