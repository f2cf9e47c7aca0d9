// The README's CI jobs, taken from README.md as it stands and run by the
// shell with `vorlix` on PATH, as a CI job runs them: the job for one
// repository on a tree of its own, and the job for a monorepo on a
// workspace fixture (a TypeScript package with its README, a TypeScript app
// with no Markdown, a JavaScript package, a package of a package.json alone
// and one whose every module is a test). On the main branch a job takes the
// baselines; on a change it gates the change against them. A tree that holds
// a cycle today passes once its baseline is taken, and fails when a change
// adds another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

// The body of the first ```sh block under the README's heading `heading`,
// or "" when there is none.
std::string readme_recipe(const std::string& heading) {
  const std::string readme = e2e::read(fs::path(VORLIX_SOURCE_DIR) / "README.md");
  const std::size_t section = readme.find("\n" + heading + "\n");
  if (section == std::string::npos) return "";
  const std::size_t next = readme.find("\n## ", section + 1);
  const std::string fence = "```sh\n";
  const std::size_t open = readme.find(fence, section);
  if (open == std::string::npos || open > next) return "";
  const std::size_t body = open + fence.size();
  const std::size_t close = readme.find("```", body);
  return close == std::string::npos ? "" : readme.substr(body, close - body);
}

// How many times `part` stands in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A README recipe run in a checkout of the scratch folder, with the
// baselines kept in a folder beside it, outside the checkout.
class CiRecipe : public ::testing::Test {
 protected:
  void take(const std::string& heading) {
    recipe_ = readme_recipe(heading);
    ASSERT_NE(recipe_, "") << "README.md has no sh block under \"" << heading << "\"";
    ASSERT_NE(recipe_.find("vorlix check"), std::string::npos) << recipe_;
    ASSERT_NE(recipe_.find("--baseline"), std::string::npos) << recipe_;
    // The job runs `vorlix` as a CI image has it: on PATH.
    fs::create_directories(scratch_ / "bin");
    fs::create_symlink(fs::absolute(e2e::binary()), scratch_ / "bin/vorlix");
  }

  fs::path checkout() const { return scratch_ / "checkout"; }
  fs::path baselines() const { return scratch_ / "baselines"; }

  // The recipe run by /bin/sh at the checkout's top for the branch `branch`.
  e2e::Outcome run_job(const std::string& branch) const {
    const char* path = std::getenv("PATH");
    const std::string search = (scratch_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    auto run = process::run({"/bin/sh",
                             {"-c", recipe_},
                             checkout(),
                             {{"PATH", search},
                              {"NO_COLOR", "1"},
                              {"BASELINES", baselines().string()},
                              {"BRANCH", branch}}});
    EXPECT_TRUE(run.ok()) << (run.ok() ? "" : run.error().message());
    if (!run.ok()) return {};
    return {run->status.signaled ? -1 : run->status.code, std::move(run->out), std::move(run->err)};
  }

  e2e::Scratch scratch_;
  std::string recipe_;
};

// A mutual cycle of two TypeScript or Python modules: the file names and
// their texts.
void write_cycle(const fs::path& folder, const std::string& a, const std::string& b, const std::string& ext) {
  if (ext == "ts") {
    e2e::write(folder / (a + ".ts"), "import { " + b + " } from './" + b + "';\nexport const " + a + " = () => " + b +
                                         "();\n");
    e2e::write(folder / (b + ".ts"), "import { " + a + " } from './" + a + "';\nexport const " + b + " = () => " + a +
                                         "();\n");
  } else {
    e2e::write(folder / (a + ".py"), "from app import " + b + "\n");
    e2e::write(folder / (b + ".py"), "from app import " + a + "\n");
  }
}

class RepositoryJob : public CiRecipe {
 protected:
  void SetUp() override {
    take("## Gate a repository in CI");
    // A Python project that holds a cycle today.
    e2e::write(checkout() / "pyproject.toml", "[project]\nname = \"app\"\n");
    e2e::write(checkout() / "app/__init__.py", "");
    write_cycle(checkout() / "app", "a", "b", "py");
    e2e::write(checkout() / "app/main.py", "from app import a\n");
  }
};

// Before the main branch has a baseline, a change is gated whole and fails
// on the cycle the tree holds; once the main branch's job has taken the
// baseline, the change passes, and a new cycle fails it.
TEST_F(RepositoryJob, PassesOnceTheBaselineIsTakenAndFailsOnANewCycle) {
  const e2e::Outcome whole = run_job("feature");
  EXPECT_EQ(whole.status, 1) << whole.out << whole.err;
  EXPECT_NE(whole.out.find("mutual cycle between {target}/app/a.py ↔ {target}/app/b.py"), std::string::npos)
      << whole.out;

  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 0) << main.out << main.err;
  EXPECT_EQ(main.err.find("⚠"), std::string::npos) << main.err;
  ASSERT_TRUE(fs::is_regular_file(baselines() / "baseline.json")) << main.err;
  EXPECT_FALSE(fs::exists(checkout() / ".vorlix")) << "the job wrote into the checkout";

  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 0) << change.out << change.err;
  EXPECT_NE(change.out.find("no new violations in checkout (python plugin); the baseline holds 1 violation(s)"),
            std::string::npos)
      << change.out;
  EXPECT_NE(change.out.find("Baseline verdict: neutral"), std::string::npos) << change.out;
  EXPECT_EQ(change.err.find("⚠"), std::string::npos) << change.err;

  write_cycle(checkout() / "app", "c", "d", "py");
  const e2e::Outcome worse = run_job("feature");
  EXPECT_EQ(worse.status, 1) << worse.out << worse.err;
  EXPECT_NE(worse.out.find("mutual cycle between {target}/app/c.py ↔ {target}/app/d.py"), std::string::npos)
      << worse.out;
  EXPECT_EQ(worse.out.find("{target}/app/a.py ↔"), std::string::npos) << worse.out;
  EXPECT_NE(worse.out.find("Baseline verdict: degraded"), std::string::npos) << worse.out;
  EXPECT_NE(worse.err.find("error: 1 new violation(s) vs baseline"), std::string::npos) << worse.err;
}

class MonorepoJob : public CiRecipe {
 protected:
  void SetUp() override {
    take("## Gate a monorepo in CI");
    fs::copy(fs::path(VORLIX_SOURCE_DIR) / "tests/ci_recipes/fixtures/workspace", checkout(),
             fs::copy_options::recursive);
  }

  // Adds the package `name` with a cycle of two modules.
  void add_cyclic_package(const std::string& name) const {
    e2e::write(checkout() / "packages" / name / "package.json", "{ \"name\": \"@acme/" + name + "\" }\n");
    write_cycle(checkout() / "packages" / name / "src", "a", "b", "ts");
  }

  // Every package closes its run with a line of its own, and the two with
  // nothing to analyse say so; no warning, no error.
  void expect_quiet(const e2e::Outcome& o, const std::string& closing, std::size_t packages) const {
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(o.err.find("⚠"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("error"), std::string::npos) << o.err;
    EXPECT_EQ(occurrences(o.err + o.out, closing), packages) << o.out << o.err;
    for (const char* package : {"__typecheck__", "test-kit"}) {
      EXPECT_NE(o.err.find("notice: ts, js and md produced no nodes in " +
                           (checkout() / "packages" / package).string() + "; nothing to analyse (`--allow-empty`)"),
                std::string::npos)
          << package << "\n"
          << o.err;
    }
  }
};

// A clean workspace passes quietly on a change before any baseline is
// taken, takes a baseline of every package on the main branch (those with
// nothing to analyse too), and passes quietly against them.
TEST_F(MonorepoJob, ACleanWorkspacePassesQuietly) {
  expect_quiet(run_job("feature"), "✓ vorlix check: no violations in ", 5);
  expect_quiet(run_job("main"), "✓ vorlix report", 5);
  for (const char* package : {"__typecheck__", "app", "core", "legacy", "test-kit"}) {
    EXPECT_TRUE(fs::is_regular_file(baselines() / (std::string(package) + ".json"))) << package;
  }
  EXPECT_FALSE(fs::exists(checkout() / "packages/core/.vorlix")) << "the job wrote into the checkout";
  expect_quiet(run_job("feature"), "✓ vorlix check: no new violations in ", 5);
}

// A package with a cycle fails a change until the main branch's job has
// taken the baselines; then the change passes, and a new cycle fails it,
// whether it comes in that package or in another.
TEST_F(MonorepoJob, APackageWithACyclePassesOnceItsBaselineIsTaken) {
  add_cyclic_package("cyclic");
  const e2e::Outcome whole = run_job("feature");
  EXPECT_EQ(whole.status, 1) << whole.out << whole.err;
  EXPECT_NE(whole.out.find("mutual cycle between {target}/src/a.ts ↔ {target}/src/b.ts"), std::string::npos)
      << whole.out;
  EXPECT_NE(whole.err.find("error: 1 violation(s) found"), std::string::npos) << whole.err;
  EXPECT_EQ(whole.err.find("⚠"), std::string::npos) << whole.err;

  EXPECT_EQ(run_job("main").status, 0);
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 0) << change.out << change.err;
  EXPECT_NE(change.out.find("no new violations in cyclic (ts plugin); the baseline holds 1 violation(s)"),
            std::string::npos)
      << change.out;
  EXPECT_EQ(change.err.find("⚠"), std::string::npos) << change.err;

  struct NewCycle {
    const char* package;
    const char* a;
    const char* b;
  };
  for (const NewCycle& added : std::vector<NewCycle>{{"cyclic", "c", "d"}, {"core", "e", "f"}}) {
    const fs::path src = checkout() / "packages" / added.package / "src";
    write_cycle(src, added.a, added.b, "ts");
    const e2e::Outcome worse = run_job("feature");
    EXPECT_EQ(worse.status, 1) << added.package << "\n" << worse.out << worse.err;
    EXPECT_NE(worse.out.find(std::string("mutual cycle between {target}/src/") + added.a + ".ts ↔ {target}/src/" +
                             added.b + ".ts"),
              std::string::npos)
        << added.package << "\n"
        << worse.out;
    EXPECT_EQ(worse.out.find("{target}/src/a.ts ↔"), std::string::npos) << worse.out;
    EXPECT_EQ(occurrences(worse.err, "error: 1 new violation(s) vs baseline"), 1U) << worse.err;
    fs::remove(src / (std::string(added.a) + ".ts"));
    fs::remove(src / (std::string(added.b) + ".ts"));
  }
}

// A package that the main branch does not hold has no baseline: it is gated
// whole, the others against theirs.
TEST_F(MonorepoJob, ANewPackageIsGatedWhole) {
  EXPECT_EQ(run_job("main").status, 0);
  add_cyclic_package("fresh");
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 1) << change.out << change.err;
  EXPECT_NE(change.out.find("mutual cycle between {target}/src/a.ts ↔ {target}/src/b.ts"), std::string::npos)
      << change.out;
  EXPECT_NE(change.err.find("error: 1 violation(s) found"), std::string::npos) << change.err;
  EXPECT_EQ(occurrences(change.out, "✓ vorlix check: no new violations in "), 5U) << change.out;
}

}  // namespace
