// The README's loop that gates each package of a workspace in its own
// folder, taken from README.md as it stands and run by the shell over a
// workspace fixture: a TypeScript package with its README, a TypeScript app
// with no Markdown, a JavaScript package, a package of a package.json alone
// and one whose every module is a test. The loop must pass there without a
// warning, and fail once one package holds a cycle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kLoopParagraph = "A repository of several packages is gated in each package's folder.";

// The body of the first ```sh block after the README's paragraph on
// repositories of several packages, or "" when there is none.
std::string readme_loop() {
  const std::string readme = e2e::read(fs::path(VORLIX_SOURCE_DIR) / "README.md");
  const std::size_t paragraph = readme.find(kLoopParagraph);
  if (paragraph == std::string::npos) return "";
  const std::string fence = "```sh\n";
  const std::size_t open = readme.find(fence, paragraph);
  if (open == std::string::npos) return "";
  const std::size_t body = open + fence.size();
  const std::size_t close = readme.find("```", body);
  return close == std::string::npos ? "" : readme.substr(body, close - body);
}

class WorkspaceLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_ = readme_loop();
    ASSERT_NE(loop_, "") << "README.md has no sh block after \"" << kLoopParagraph << "\"";
    ASSERT_NE(loop_.find("vorlix check"), std::string::npos) << loop_;
    fs::copy(fs::path(VORLIX_SOURCE_DIR) / "tests/workspace_loop/fixtures/workspace", workspace(),
             fs::copy_options::recursive);
    // The loop runs `vorlix` as a user's shell finds it: on PATH.
    fs::create_directories(scratch_ / "bin");
    fs::create_symlink(fs::absolute(e2e::binary()), scratch_ / "bin/vorlix");
  }

  fs::path workspace() const { return scratch_ / "workspace"; }

  // The loop run by /bin/sh at the workspace's root.
  e2e::Outcome run_loop() const {
    const char* path = std::getenv("PATH");
    const std::string search = (scratch_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    auto run = process::run({"/bin/sh", {"-c", loop_}, workspace(), {{"PATH", search}, {"NO_COLOR", "1"}}});
    EXPECT_TRUE(run.ok()) << (run.ok() ? "" : run.error().message());
    if (!run.ok()) return {};
    return {run->status.signaled ? -1 : run->status.code, std::move(run->out), std::move(run->err)};
  }

  e2e::Scratch scratch_;
  std::string loop_;
};

// Every package passes, those with nothing to analyse too, and no language
// named for all packages is warned of where a package holds none of it.
TEST_F(WorkspaceLoop, ACleanWorkspacePassesQuietly) {
  const e2e::Outcome o = run_loop();
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.err.find("⚠"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("error"), std::string::npos) << o.err;
  // Each of the five packages closes its run.
  const std::string closing = "✓ vorlix check";
  std::size_t closed = 0;
  for (std::size_t at = o.err.find(closing); at != std::string::npos; at = o.err.find(closing, at + 1)) ++closed;
  EXPECT_EQ(closed, 5U) << o.err;
  // The two with nothing to analyse say so.
  for (const char* package : {"__typecheck__", "test-kit"}) {
    EXPECT_NE(o.err.find("notice: ts, js and md produced no nodes in " + (workspace() / "packages" / package).string() +
                         "; nothing to analyse (`--allow-empty`)"),
              std::string::npos)
        << package << "\n"
        << o.err;
  }
}

// A cycle within one package fails the loop, the other packages still
// passing quietly.
TEST_F(WorkspaceLoop, APackageWithACycleFailsTheLoop) {
  e2e::write(workspace() / "packages/cyclic/package.json", "{ \"name\": \"@acme/cyclic\" }\n");
  e2e::write(workspace() / "packages/cyclic/src/a.ts", "import { b } from './b';\nexport const a = () => b();\n");
  e2e::write(workspace() / "packages/cyclic/src/b.ts", "import { a } from './a';\nexport const b = () => a();\n");
  const e2e::Outcome o = run_loop();
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_NE(o.out.find("mutual cycle between {target}/src/a.ts ↔ {target}/src/b.ts"), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("error: 1 violation(s) found"), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("⚠"), std::string::npos) << o.err;
}

}  // namespace
