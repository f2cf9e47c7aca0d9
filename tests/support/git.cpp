/*
 * Builds git fixtures by running git through the process layer with fixed -c options for identity,
 * signing, branch name and file-protocol submodules; committed uses it to init, add and commit a
 * file map.
 */
#include "tests/support/git.hpp"

#include <gtest/gtest.h>

#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace e2e {

void git_in(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  const std::vector<std::string> base = {"-c", "user.name=t",       "-c", "user.email=t@example.com",
                                         "-c", "commit.gpgsign=false", "-c", "init.defaultBranch=main",
                                         "-c", "protocol.file.allow=always"};
  auto r = process::run(process::Command{"git", cat(base, args), dir, {}});
  // The message names args[0], so args must not be empty.
  ASSERT_TRUE(r.ok() && r->status.success()) << args[0] << ": " << (r.ok() ? r->err : r.error().message());
}

void committed(const std::filesystem::path& dir, const std::map<std::string, std::string>& files) {
  std::filesystem::create_directories(dir);
  // The repository is initialised before the files exist, so "add ." stages all of them.
  git_in(dir, {"init", "-q"});
  // Names may hold subdirectories, such as "a/b.txt", since write creates parent directories.
  for (const auto& [name, text] : files) write(dir / name, text);
  git_in(dir, {"add", "."});
  git_in(dir, {"commit", "-q", "-m", "first"});
}

}  // namespace e2e
