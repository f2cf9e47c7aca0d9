#include "tests/support/program.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace e2e {

const char* binary() {
  // A copy the test's user can reach, where the build tree is out of its
  // reach (scripts/test runs the permission tests as another user).
  if (const char* copy = std::getenv("VORLIX_E2E_BINARY"); copy != nullptr && *copy != '\0') return copy;
  return VORLIX_BINARY;
}

namespace {

Outcome outcome_of(const process::Command& command) {
  auto run = process::run(command);
  EXPECT_TRUE(run.ok()) << (run.ok() ? "" : run.error().message());
  if (!run.ok()) return {};
  return {run->status.signaled ? -1 : run->status.code, std::move(run->out), std::move(run->err)};
}

}  // namespace

Outcome vorlix(const std::filesystem::path& cwd, std::vector<std::string> args, const process::Command::Env& env) {
  return outcome_of({binary(), std::move(args), cwd, env});
}

Outcome vorlix_after(std::string_view prefix, const std::filesystem::path& cwd, std::vector<std::string> args,
                     const process::Command::Env& env) {
  // The shell's $0 and $@ are the program and its arguments, never parsed
  // by the shell.
  std::vector<std::string> shell = {"-c", std::string(prefix) + "\"$0\" \"$@\"", binary()};
  return outcome_of({"/bin/sh", cat(std::move(shell), args), cwd, env});
}

std::vector<std::string> cat(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

}  // namespace e2e
