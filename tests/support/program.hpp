// Running the built program as a user runs it: an argument vector, a working
// directory, a few changes to the environment; what it printed and how it
// ended.
//
//   const e2e::Outcome run = e2e::vorlix(dir, e2e::cat({"check", "."}, e2e::kGitFacts));
//   EXPECT_EQ(run.status, 1) << run.err;
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.hpp"

namespace e2e {

// How a run ended: its exit status (-1 when a signal ended it, or when it
// could not start), its standard output and its standard error.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The path of the built program, or of the copy VORLIX_E2E_BINARY names.
const char* binary();

// Runs the program with `args` in `cwd`, with `env` applied to the inherited
// environment (NO_COLOR=1 unless told otherwise). A program that cannot be
// started fails the test and gives the empty outcome.
Outcome vorlix(const std::filesystem::path& cwd, std::vector<std::string> args,
               const process::Command::Env& env = {{"NO_COLOR", "1"}});

// The same through /bin/sh, the program's command line after `prefix`: for
// bounds that a shell sets, as "ulimit -v 2000000; exec timeout 20 ".
Outcome vorlix_after(std::string_view prefix, const std::filesystem::path& cwd, std::vector<std::string> args,
                     const process::Command::Env& env = {{"NO_COLOR", "1"}});

// Fixed git facts, so that a run does not depend on the repository around it.
inline const std::vector<std::string> kGitFacts = {"--git.branch", "main", "--git.commit", "0123456789ab",
                                                   "--git.dirty-files", "0"};

// `args` followed by `more`.
std::vector<std::string> cat(std::vector<std::string> args, const std::vector<std::string>& more);

}  // namespace e2e
