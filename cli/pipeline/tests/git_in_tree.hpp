// git run in a test's scratch tree, with the identity and settings a commit
// needs whatever the machine's git configuration says.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/pipeline/tests/temp_tree.hpp"
#include "platform/process/process.hpp"

namespace cli::testing {

inline void git_in(const TempTree& tree, std::vector<std::string> args) {
  std::vector<std::string> full = {"-c", "user.name=t", "-c", "user.email=t@example.com", "-c",
                                   "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
  full.insert(full.end(), args.begin(), args.end());
  auto r = process::run(process::Command{"git", full, tree.root(), {}});
  ASSERT_TRUE(r.ok() && r->status.success()) << args[0] << ": " << (r.ok() ? r->err : r.error().message());
}

}  // namespace cli::testing
