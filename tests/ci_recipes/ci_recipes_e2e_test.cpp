// The CI jobs of the README and of the gating guide, taken from the text as
// it stands and run by the shell with `vorlix` on PATH, as a CI job runs
// them: the README's job for one repository on a tree of its own, its job
// for a JavaScript and TypeScript workspace on a workspace fixture (packages
// listed by globs, two of them named `log`, a TypeScript app with no
// Markdown, a JavaScript package, a package of a package.json alone and one
// whose every module is a test, and a folder the workspace does not list),
// its job for nested Go modules and Python distributions, and the guide's
// jobs for GitHub and GitLab, which write the annotations, the SARIF log and
// the Code Quality report. On the main branch a job takes the baselines and
// keeps the main branch's rules; on a change it gates the change against
// them. A tree that holds a cycle today passes once its baseline is taken,
// and fails when a change adds another, whatever the change's own
// configuration says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/check/tests/check_testing.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

// The lines of `text` from the line `heading` up to the next heading of its
// level or above, outside fenced code blocks; "" when there is no such line.
std::string section_of(const std::string& text, const std::string& heading) {
  const std::size_t level = heading.find(' ');
  std::string section;
  bool inside = false;
  bool fenced = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    const std::size_t hashes = fenced ? 0 : line.find_first_not_of('#');
    const bool is_heading = hashes != 0 && hashes != std::string::npos && line[hashes] == ' ';
    if (inside && is_heading && hashes <= level) break;
    if (!inside && line == heading) inside = true;
    if (inside) section += line + "\n";
  }
  return section;
}

// The bodies of the fenced blocks of `language` in `text`, in order.
std::vector<std::string> fenced_blocks(const std::string& text, const std::string& language) {
  std::vector<std::string> blocks;
  const std::string fence = "```" + language + "\n";
  for (std::size_t open = text.find(fence); open != std::string::npos; open = text.find(fence, open + 1)) {
    const std::size_t body = open + fence.size();
    const std::size_t close = text.find("\n```", body - 1);
    if (close == std::string::npos) break;
    blocks.push_back(text.substr(body, close + 1 - body));
  }
  return blocks;
}

// The `index`th ```sh block under the README's heading `heading`, or "".
std::string readme_recipe(const std::string& heading, std::size_t index) {
  const auto blocks =
      fenced_blocks(section_of(e2e::read(fs::path(VORLIX_SOURCE_DIR) / "README.md"), heading), "sh");
  return index < blocks.size() ? blocks[index] : "";
}

std::size_t indentation(const std::string& line) { return line.find_first_not_of(' '); }

// The shell script of a CI file written as YAML: the literal block (a value
// or a list item `|`) that runs `vorlix check`, its indentation taken off.
std::string yaml_script(const std::string& yaml) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < yaml.size();) {
    const std::size_t end = yaml.find('\n', at);
    lines.push_back(yaml.substr(at, end - at));
    at = end == std::string::npos ? yaml.size() : end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i].back() != '|') continue;
    const std::size_t key = indentation(lines[i]);
    std::vector<std::string> body;
    std::size_t margin = std::string::npos;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      const std::size_t indent = indentation(lines[j]);
      if (indent != std::string::npos && indent <= key) break;
      body.push_back(lines[j]);
      if (indent != std::string::npos) margin = std::min(margin, indent);
    }
    std::string script;
    for (const std::string& line : body) script += (line.size() > margin ? line.substr(margin) : "") + "\n";
    if (script.find("vorlix check") != std::string::npos) return script;
  }
  return "";
}

// The script of the `index`th ```yaml block under the gating guide's heading
// `heading`, or "".
std::string guide_job(const std::string& heading, std::size_t index) {
  const auto blocks = fenced_blocks(
      section_of(e2e::read(fs::path(VORLIX_SOURCE_DIR) / "docs/guide/gating.md"), heading), "yaml");
  return index < blocks.size() ? yaml_script(blocks[index]) : "";
}

// How many times `part` stands in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A job run in a checkout of the scratch folder, with the baselines kept in
// a folder beside it, outside the checkout.
class CiRecipe : public ::testing::Test {
 protected:
  void take(std::string script) {
    recipe_ = std::move(script);
    ASSERT_NE(recipe_, "") << "no job found";
    ASSERT_TRUE(holds(recipe_, "vorlix check")) << recipe_;
    ASSERT_TRUE(holds(recipe_, "--baseline")) << recipe_;
    // The job runs `vorlix` as a CI image has it: on PATH.
    fs::create_directories(scratch_ / "bin");
    fs::create_symlink(fs::absolute(e2e::binary()), scratch_ / "bin/vorlix");
  }

  fs::path checkout() const { return scratch_ / "checkout"; }
  fs::path baselines() const { return scratch_ / "baselines"; }

  // The job run by /bin/sh at the checkout's top with the variables `vars`
  // set or removed (and BASELINES); `-e` where the platform runs its
  // scripts so.
  e2e::Outcome run_script(const process::Command::Env& vars, bool errexit = false) const {
    const char* path = std::getenv("PATH");
    const std::string search = (scratch_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    process::Command::Env env{{"PATH", search}, {"NO_COLOR", "1"}, {"BASELINES", baselines().string()}};
    env.insert(env.end(), vars.begin(), vars.end());
    std::vector<std::string> args;
    if (errexit) args.push_back("-e");
    args.insert(args.end(), {"-c", recipe_});
    auto run = process::run({"/bin/sh", args, checkout(), env});
    EXPECT_TRUE(run.ok()) << (run.ok() ? "" : run.error().message());
    if (!run.ok()) return {};
    return {run->status.signaled ? -1 : run->status.code, std::move(run->out), std::move(run->err)};
  }

  // A README job, for the branch `branch`.
  e2e::Outcome run_job(const std::string& branch) const { return run_script({{"BRANCH", branch}}); }

  e2e::Scratch scratch_;
  std::string recipe_;
};

// A mutual cycle of two TypeScript, Python or Go modules: the file names and
// their texts. A Go cycle is one of two packages `a` and `b` below `folder`,
// in the module `module`.
void write_cycle(const fs::path& folder, const std::string& a, const std::string& b, const std::string& ext,
                 const std::string& module = "") {
  if (ext == "ts") {
    e2e::write(folder / (a + ".ts"), "import { " + b + " } from './" + b + "';\nexport const " + a + " = () => " + b +
                                         "();\n");
    e2e::write(folder / (b + ".ts"), "import { " + a + " } from './" + a + "';\nexport const " + b + " = () => " + a +
                                         "();\n");
  } else if (ext == "go") {
    e2e::write(folder / a / (a + ".go"),
               "package " + a + "\n\nimport \"" + module + "/" + b + "\"\n\nfunc F() { " + b + ".F() }\n");
    e2e::write(folder / b / (b + ".go"),
               "package " + b + "\n\nimport \"" + module + "/" + a + "\"\n\nfunc F() { " + a + ".F() }\n");
  } else {
    e2e::write(folder / (a + ".py"), "from app import " + b + "\n");
    e2e::write(folder / (b + ".py"), "from app import " + a + "\n");
  }
}

// A vorlix.toml that turns every cycle rule off.
constexpr const char* kCyclesOff = "version = \"5.0\"\n[plugins.base.rules.cycles]\nmutual = false\nchain = false\n";

// A Python project that holds a cycle today.
void write_python_project(const fs::path& top) {
  e2e::write(top / "pyproject.toml", "[project]\nname = \"app\"\n");
  e2e::write(top / "app/__init__.py", "");
  write_cycle(top / "app", "a", "b", "py");
  e2e::write(top / "app/main.py", "from app import a\n");
}

class RepositoryJob : public CiRecipe {
 protected:
  void SetUp() override {
    take(readme_recipe("## Gate a repository in CI", 0));
    write_python_project(checkout());
  }
};

// Before the main branch has a baseline, a change fails and says why; once
// the main branch's job has taken the baseline, the change passes, and a
// new cycle fails it.
TEST_F(RepositoryJob, PassesOnceTheBaselineIsTakenAndFailsOnANewCycle) {
  const e2e::Outcome early = run_job("feature");
  EXPECT_EQ(early.status, 1) << early.out << early.err;
  EXPECT_TRUE(holds(early.err, "no baseline in " + baselines().string())) << early.err;

  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 0) << main.out << main.err;
  EXPECT_EQ(main.err.find("⚠"), std::string::npos) << main.err;
  ASSERT_TRUE(fs::is_regular_file(baselines() / "baseline.json")) << main.err;
  EXPECT_EQ(e2e::read(baselines() / "vorlix.toml"), "version = \"5.0\"\n");
  EXPECT_FALSE(fs::exists(checkout() / ".vorlix")) << "the job wrote into the checkout";

  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 0) << change.out << change.err;
  EXPECT_TRUE(holds(change.out, "no new violations in checkout (python plugin); the baseline holds 1 violation(s)"))
      << change.out;
  EXPECT_TRUE(holds(change.out, "Baseline verdict: neutral")) << change.out;
  EXPECT_EQ(change.err.find("⚠"), std::string::npos) << change.err;

  write_cycle(checkout() / "app", "c", "d", "py");
  const e2e::Outcome worse = run_job("feature");
  EXPECT_EQ(worse.status, 1) << worse.out << worse.err;
  EXPECT_TRUE(holds(worse.out, "mutual cycle between {target}/app/c.py ↔ {target}/app/d.py")) << worse.out;
  EXPECT_FALSE(holds(worse.out, "{target}/app/a.py ↔")) << worse.out;
  EXPECT_TRUE(holds(worse.out, "Baseline verdict: degraded")) << worse.out;
  EXPECT_TRUE(holds(worse.err, "error: 1 new violation(s) vs baseline")) << worse.err;
}

// A change is judged by the rules the main branch's job kept, not by its
// own: one that adds a cycle fails though its vorlix.toml turns cycle rules
// off, and one that turns a rule on passes by the main branch's rules until
// the main branch's job has kept them.
TEST_F(RepositoryJob, JudgesAChangeByTheMainBranchsRules) {
  struct Case {
    const char* name;
    const char* main_rules;    // the main branch's vorlix.toml, or none
    const char* change_rules;  // the change's vorlix.toml
    int status;
  };
  const std::vector<Case> cases{
      {"a change turning cycles off", nullptr, kCyclesOff, 1},
      {"a change turning cycles off, the main branch's file strict",
       "version = \"5.0\"\n[plugins.base.rules.cycles]\nmutual = true\n", kCyclesOff, 1},
      {"a change turning cycles on", kCyclesOff, "version = \"5.0\"\n", 0},
  };
  for (const Case& c : cases) {
    fs::remove_all(baselines());
    fs::remove(checkout() / "vorlix.toml");
    for (const char* added : {"c.py", "d.py"}) fs::remove(checkout() / "app" / added);
    if (c.main_rules != nullptr) e2e::write(checkout() / "vorlix.toml", c.main_rules);
    const e2e::Outcome main = run_job("main");
    EXPECT_EQ(main.status, 0) << c.name << "\n" << main.out << main.err;
    EXPECT_EQ(e2e::read(baselines() / "vorlix.toml"), c.main_rules != nullptr ? c.main_rules : "version = \"5.0\"\n")
        << c.name;

    e2e::write(checkout() / "vorlix.toml", c.change_rules);
    write_cycle(checkout() / "app", "c", "d", "py");
    const e2e::Outcome change = run_job("feature");
    EXPECT_EQ(change.status, c.status) << c.name << "\n" << change.out << change.err;
    EXPECT_EQ(holds(change.out, "mutual cycle between {target}/app/c.py ↔ {target}/app/d.py"), c.status == 1)
        << c.name << "\n"
        << change.out;
  }

  // The last change merged: the main branch's job keeps its rules, and the
  // next change that adds a cycle fails.
  EXPECT_EQ(run_job("main").status, 0);
  write_cycle(checkout() / "app", "e", "f", "py");
  const e2e::Outcome next = run_job("feature");
  EXPECT_EQ(next.status, 1) << next.out << next.err;
  EXPECT_TRUE(holds(next.out, "mutual cycle between {target}/app/e.py ↔ {target}/app/f.py")) << next.out;
  EXPECT_TRUE(holds(next.err, "error: 1 new violation(s) vs baseline")) << next.err;
}

// The packages of the workspace fixture, by their paths.
const std::vector<std::string>& workspace_packages() {
  static const std::vector<std::string> packages{"libs/core",  "libs/legacy",   "libs/log", "sdk/__typecheck__",
                                                 "sdk/log",    "sdk/test-kit",  "website"};
  return packages;
}

class MonorepoJob : public CiRecipe {
 protected:
  void SetUp() override {
    take(readme_recipe("## Gate a monorepo in CI", 0));
    fs::copy(fs::path(VORLIX_SOURCE_DIR) / "tests/ci_recipes/fixtures/workspace", checkout(),
             fs::copy_options::recursive);
  }

  // Adds the package `path` with a cycle of two modules.
  void add_cyclic_package(const std::string& path) const {
    e2e::write(checkout() / path / "package.json", "{ \"name\": \"@acme/" + fs::path(path).filename().string() + "\" }\n");
    write_cycle(checkout() / path / "src", "a", "b", "ts");
  }

  fs::path kept(const std::string& package) const { return baselines() / "packages" / package; }

  // Every package closes its run with a line of its own, and the two with
  // nothing to analyse say so; no warning, no error.
  void expect_quiet(const e2e::Outcome& o, const std::string& closing) const {
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(o.err.find("⚠"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("error"), std::string::npos) << o.err;
    EXPECT_EQ(occurrences(o.err + o.out, closing), workspace_packages().size()) << o.out << o.err;
    for (const char* package : {"sdk/__typecheck__", "sdk/test-kit"}) {
      EXPECT_TRUE(holds(o.err, "notice: ts, js and md produced no nodes in " + (checkout() / package).string() +
                                   "; nothing to analyse (`--allow-empty`)"))
          << package << "\n"
          << o.err;
    }
  }
};

// A clean workspace takes a baseline of every package the workspace lists on
// the main branch (those with nothing to analyse too), each under its own
// path, and passes quietly against them; a folder the workspace does not
// list is never gated.
TEST_F(MonorepoJob, ACleanWorkspacePassesQuietly) {
  expect_quiet(run_job("main"), "✓ vorlix report");
  for (const std::string& package : workspace_packages()) {
    EXPECT_TRUE(fs::is_regular_file(kept(package) / "baseline.json")) << package;
    EXPECT_TRUE(fs::is_regular_file(kept(package) / "vorlix.toml")) << package;
  }
  EXPECT_FALSE(fs::exists(kept("tools"))) << "a folder the workspace does not list was gated";
  EXPECT_FALSE(fs::exists(checkout() / "libs/core/.vorlix")) << "the job wrote into the checkout";
  expect_quiet(run_job("feature"), "✓ vorlix check: no new violations in ");
}

// The workspace's list is read as npm and yarn write it in package.json (an
// array, or the "packages" of an object, whatever key comes first) and as
// pnpm writes it in pnpm-workspace.yaml (quoted or not, one a line or all
// on one, with comments and a glob that leaves packages out), and from both
// files at once; each form gives every package one run and its baseline,
// and nothing else.
TEST_F(MonorepoJob, ReadsEveryFormOfTheWorkspaceList) {
  struct Form {
    const char* name;
    const char* package_json;
    const char* pnpm_workspace;  // or none
  };
  const std::vector<Form> forms{
      {"an object", "{\n  \"name\": \"acme\",\n  \"workspaces\": {\n    \"nohoist\": [\"**/react\"],\n"
                    "    \"packages\": [\n      \"libs/*\",\n      \"./sdk/*/\",\n      \"website\"\n    ]\n  }\n}\n",
       nullptr},
      {"pnpm", "{ \"name\": \"acme\", \"private\": true }\n",
       "# the packages\npackages:\n  - 'libs/*'\n  - \"sdk/*\"  # both logs\n  - website\n  - '!**/test/**'\n"
       "catalog:\n  react: ^18\n"},
      {"pnpm's one line, and package.json too", "{ \"name\": \"acme\", \"workspaces\": [\"website\", \"libs/*\"] }",
       "packages: ['libs/*', \"sdk/*\", website]  # all of them\n"},
  };
  for (const Form& form : forms) {
    fs::remove_all(baselines());
    e2e::write(checkout() / "package.json", form.package_json);
    if (form.pnpm_workspace != nullptr) e2e::write(checkout() / "pnpm-workspace.yaml", form.pnpm_workspace);
    const e2e::Outcome main = run_job("main");
    EXPECT_EQ(main.status, 0) << form.name << "\n" << main.out << main.err;
    EXPECT_EQ(occurrences(main.err, "✓ vorlix report"), workspace_packages().size()) << form.name << "\n" << main.err;
    for (const std::string& package : workspace_packages()) {
      EXPECT_TRUE(fs::is_regular_file(kept(package) / "baseline.json")) << form.name << ": " << package;
    }
    const std::string list = "\n" + e2e::read(baselines() / "list");
    EXPECT_EQ(occurrences(list, "\n"), workspace_packages().size() + 1) << form.name << list;
    for (const std::string& package : workspace_packages()) {
      EXPECT_TRUE(holds(list, "\n" + package + "\n")) << form.name << ": " << package << list;
    }
    EXPECT_FALSE(fs::exists(baselines() / "react")) << form.name;
  }
}

// A rule every package shares on a metric the configuration defines for
// Markdown judges no file of the packages that hold no Markdown, and says
// nothing there: their files lack its value, as they lack every value of
// Markdown documents.
TEST_F(MonorepoJob, ASharedRuleOnAMarkdownMetricIsQuietWhereNoPackageHoldsMarkdown) {
  for (const std::string& package : workspace_packages()) {
    e2e::write(checkout() / package / "vorlix.toml",
               "version = \"5.0\"\n\n[plugins.md.metrics.hd]\nformula_cel = \"headings / loc\"\n\n"
               "[plugins.base.rules.checks.hd_rule]\nwhen = \"hd > 0.5\"\nmessage = \"{path} has many headings\"\n");
  }
  expect_quiet(run_job("main"), "✓ vorlix report");
  expect_quiet(run_job("feature"), "✓ vorlix check: no new violations in ");
}

// A package with a cycle passes a change once the main branch's job has
// taken the baselines; a new cycle fails the change, in whichever package it
// comes, the two packages named `log` apart.
TEST_F(MonorepoJob, APackageWithACyclePassesOnceItsBaselineIsTaken) {
  add_cyclic_package("libs/cyclic");
  const e2e::Outcome early = run_job("feature");
  EXPECT_EQ(early.status, 1) << early.out << early.err;
  EXPECT_EQ(early.err, "no baselines in " + baselines().string() + ": run this job on main first\n");

  EXPECT_EQ(run_job("main").status, 0);
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 0) << change.out << change.err;
  EXPECT_TRUE(holds(change.out, "no new violations in cyclic (ts plugin); the baseline holds 1 violation(s)"))
      << change.out;
  EXPECT_EQ(change.err.find("⚠"), std::string::npos) << change.err;

  struct NewCycle {
    const char* package;
    const char* a;
    const char* b;
  };
  for (const NewCycle& added :
       std::vector<NewCycle>{{"libs/cyclic", "c", "d"}, {"sdk/log", "e", "f"}, {"website", "g", "h"}}) {
    const fs::path src = checkout() / added.package / "src";
    write_cycle(src, added.a, added.b, "ts");
    const e2e::Outcome worse = run_job("feature");
    EXPECT_EQ(worse.status, 1) << added.package << "\n" << worse.out << worse.err;
    EXPECT_TRUE(holds(worse.out, std::string("mutual cycle between {target}/src/") + added.a + ".ts ↔ {target}/src/" +
                                     added.b + ".ts"))
        << added.package << "\n"
        << worse.out;
    EXPECT_FALSE(holds(worse.out, "{target}/src/a.ts ↔")) << worse.out;
    EXPECT_EQ(occurrences(worse.err, "error: 1 new violation(s) vs baseline"), 1U) << worse.err;
    EXPECT_EQ(worse.err.find("⚠"), std::string::npos) << added.package << "\n" << worse.err;
    fs::remove(src / (std::string(added.a) + ".ts"));
    fs::remove(src / (std::string(added.b) + ".ts"));
  }
}

// A change can neither take a package off the gate nor judge it by its own
// rules: a package dropped from the workspace's list, and one whose
// vorlix.toml turns cycle rules off, still fail on a new cycle; a package
// the change deletes is passed over.
TEST_F(MonorepoJob, AChangeCannotTakeAPackageOffItsGate) {
  EXPECT_EQ(run_job("main").status, 0);
  e2e::write(checkout() / "package.json", "{ \"name\": \"acme\", \"workspaces\": [\"libs/*\"] }\n");
  write_cycle(checkout() / "website/src", "c", "d", "ts");
  e2e::write(checkout() / "sdk/log/vorlix.toml", kCyclesOff);
  write_cycle(checkout() / "sdk/log/src", "c", "d", "ts");
  fs::remove_all(checkout() / "libs/legacy");
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 1) << change.out << change.err;
  EXPECT_EQ(occurrences(change.out, "mutual cycle between {target}/src/c.ts ↔ {target}/src/d.ts"), 2U) << change.out;
  EXPECT_EQ(occurrences(change.err, "error: 1 new violation(s) vs baseline"), 2U) << change.err;
  EXPECT_EQ(occurrences(change.out, "✓ vorlix check: no new violations in "), 4U) << change.out;
  EXPECT_FALSE(holds(change.out + change.err, "legacy")) << change.out << change.err;
}

// A package that the main branch does not hold has no baseline: it is gated
// whole by the built-in rules, whatever its own vorlix.toml says, the others
// against theirs.
TEST_F(MonorepoJob, ANewPackageIsGatedWhole) {
  EXPECT_EQ(run_job("main").status, 0);
  add_cyclic_package("sdk/fresh");
  e2e::write(checkout() / "sdk/fresh/vorlix.toml", kCyclesOff);
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 1) << change.out << change.err;
  EXPECT_TRUE(holds(change.out, "mutual cycle between {target}/src/a.ts ↔ {target}/src/b.ts")) << change.out;
  EXPECT_TRUE(holds(change.err, "error: 1 violation(s) found")) << change.err;
  EXPECT_EQ(occurrences(change.out, "✓ vorlix check: no new violations in "), workspace_packages().size())
      << change.out;
}

// The README's job for projects that nest, Go modules and Python
// distributions, on a tree whose root project holds another one (and a Go
// module of test data, which is none of the projects).
class NestedProjectsJob : public CiRecipe {
 protected:
  void SetUp() override { take(readme_recipe("## Gate a monorepo in CI", 1)); }
};

// Before the main branch's job has run, a change fails and says why. Then a
// cycle a change adds to the inner project is reported once, by the inner
// project's run, and fails the change; the outer project's run leaves the
// inner one's folder out.
TEST_F(NestedProjectsJob, ReportsANestedProjectsCycleOnce) {
  struct Tree {
    const char* language;
    std::vector<std::pair<const char*, const char*>> files;
    const char* inner;         // the inner project's folder
    const char* cycle_folder;  // where the change adds a cycle
    const char* cycle;         // the finding's text
  };
  const std::vector<Tree> trees{
      {"go",
       {{"go.mod", "module example.com/top\n\ngo 1.21\n"},
        {"api/api.go", "package api\n\nimport \"example.com/top/sdk/x\"\n\nfunc A() { x.X() }\n"},
        {"sdk/go.mod", "module example.com/top/sdk\n\ngo 1.21\n"},
        {"sdk/x/x.go", "package x\n\nfunc X() {}\n"},
        {"sdk/testdata/broken/go.mod", "module broken\n"}},
       "sdk",
       "sdk",
       "mutual cycle between {target}/a/a.go ↔ {target}/b/b.go"},
      {"python",
       {{"pyproject.toml", "[project]\nname = \"app\"\n"},
        {"src/app/__init__.py", ""},
        {"src/app/main.py", "from applib import build\n"},
        {"backend/pyproject.toml", "[project]\nname = \"applib\"\n"},
        {"backend/src/applib/__init__.py", ""},
        {"backend/src/applib/build.py", "def build():\n    return 1\n"}},
       "backend",
       "backend/src/applib",
       "mutual cycle between {target}/src/applib/a.py ↔ {target}/src/applib/b.py"},
  };
  for (const Tree& tree : trees) {
    fs::remove_all(checkout());
    fs::remove_all(baselines());
    for (const auto& [path, text] : tree.files) e2e::write(checkout() / path, text);
    const e2e::Outcome early = run_job("feature");
    EXPECT_EQ(early.status, 1) << tree.language << "\n" << early.out << early.err;
    EXPECT_EQ(early.err, "no baselines in " + baselines().string() + ": run this job on main first\n");
    const e2e::Outcome main = run_job("main");
    EXPECT_EQ(main.status, 0) << tree.language << "\n" << main.out << main.err;
    EXPECT_EQ(occurrences(main.err, "✓ vorlix report"), 2U) << tree.language << "\n" << main.err;
    const fs::path inner = tree.inner;
    EXPECT_TRUE(fs::is_regular_file(baselines() / "projects" / "baseline.json")) << tree.language;
    EXPECT_TRUE(fs::is_regular_file(baselines() / "projects" / inner / "baseline.json")) << tree.language;
    EXPECT_TRUE(holds(main.err, "--ignore " + inner.string() + "/**")) << tree.language << "\n" << main.err;

    const e2e::Outcome clean = run_job("feature");
    EXPECT_EQ(clean.status, 0) << tree.language << "\n" << clean.out << clean.err;
    EXPECT_EQ(occurrences(clean.out, "no new violations in "), 2U) << tree.language << "\n" << clean.out;

    const fs::path folder = checkout() / tree.cycle_folder;
    if (std::string(tree.language) == "go") {
      write_cycle(folder, "a", "b", "go", "example.com/top/sdk");
    } else {
      e2e::write(folder / "a.py", "from . import b\n");
      e2e::write(folder / "b.py", "from . import a\n");
    }
    const e2e::Outcome worse = run_job("feature");
    EXPECT_EQ(worse.status, 1) << tree.language << "\n" << worse.out << worse.err;
    EXPECT_EQ(occurrences(worse.out, "mutual cycle between"), 1U) << tree.language << "\n" << worse.out;
    EXPECT_TRUE(holds(worse.out, tree.cycle)) << tree.language << "\n" << worse.out;
    EXPECT_EQ(occurrences(worse.err, "error: 1 new violation(s) vs baseline"), 1U) << tree.language << "\n"
                                                                                     << worse.err;
  }
}

// A platform's job from the gating guide: the variables the platform sets
// for a run on the main branch and on a change, the report it writes and
// the schema that report keeps.
struct Platform {
  const char* name;
  std::size_t block;
  process::Command::Env main;
  process::Command::Env change;
  const char* report;  // below the scratch folder
  fs::path (*schema)();
  const char* report_path_key;  // how the report names app/c.py
  const char* finding;          // how the gate prints the new cycle
};

class PlatformJob : public CiRecipe {
 protected:
  void SetUp() override { write_python_project(checkout()); }
};

// Each job writes its platform's report on the main branch and on a change,
// valid by the platform's schema and holding every violation; it fails a
// change that adds a cycle, whose own vorlix.toml turns cycle rules off,
// printing the finding as the platform shows it; and it fails, saying why,
// on a change before the main branch's job has run.
TEST_F(PlatformJob, WritesWhatThePlatformReadsAndGatesTheChange) {
  const std::string temp = (scratch_ / "runner-temp").string();
  const std::vector<Platform> platforms{
      {"GitHub",
       0,
       {{"GITHUB_REF_NAME", "main"}, {"RUNNER_TEMP", temp}},
       {{"GITHUB_REF_NAME", "7/merge"}, {"RUNNER_TEMP", temp}},
       "runner-temp/vorlix.sarif",
       check_testing::sarif_schema,
       "\"uri\": \"app/c.py\"",
       "::error file=app/c.py,line=1,title=vorlix cycle.mutual (files)::{target}/app/c.py: mutual cycle between "
       "{target}/app/c.py ↔ {target}/app/d.py\n"},
      {"GitLab",
       1,
       {{"CI_COMMIT_BRANCH", "main"}, {"CI_DEFAULT_BRANCH", "main"}},
       {{"CI_COMMIT_BRANCH", std::nullopt}, {"CI_DEFAULT_BRANCH", "main"}},
       "checkout/gl-code-quality-report.json",
       check_testing::codequality_schema,
       "\"path\": \"app/c.py\"",
       "  issue  mutual cycle between {target}/app/c.py ↔ {target}/app/d.py\n"},
  };
  take(guide_job("## Jobs for GitHub and GitLab", 0));
  for (const Platform& platform : platforms) {
    recipe_ = guide_job("## Jobs for GitHub and GitLab", platform.block);
    ASSERT_TRUE(holds(recipe_, "vorlix check")) << platform.name << "\n" << recipe_;
    fs::remove_all(baselines());
    fs::remove_all(temp);
    fs::create_directories(temp);
    fs::create_directories(baselines());
    fs::remove(checkout() / "vorlix.toml");
    for (const char* added : {"c.py", "d.py"}) fs::remove(checkout() / "app" / added);
    const fs::path report = scratch_ / platform.report;

    const e2e::Outcome early = run_script(platform.change, true);
    EXPECT_EQ(early.status, 1) << platform.name << "\n" << early.out << early.err;
    EXPECT_TRUE(holds(early.err, "no baseline")) << platform.name << "\n" << early.err;

    const e2e::Outcome main = run_script(platform.main, true);
    EXPECT_EQ(main.status, 0) << platform.name << "\n" << main.out << main.err;
    EXPECT_SCHEMA_VALID(platform.schema(), e2e::read(report));
    EXPECT_TRUE(holds(e2e::read(report), "app/a.py")) << platform.name;
    EXPECT_TRUE(fs::is_regular_file(baselines() / "baseline.json")) << platform.name;

    const e2e::Outcome clean = run_script(platform.change, true);
    EXPECT_EQ(clean.status, 0) << platform.name << "\n" << clean.out << clean.err;
    EXPECT_FALSE(holds(clean.out, "::error")) << platform.name << "\n" << clean.out;
    EXPECT_SCHEMA_VALID(platform.schema(), e2e::read(report));

    write_cycle(checkout() / "app", "c", "d", "py");
    e2e::write(checkout() / "vorlix.toml", kCyclesOff);
    fs::remove(report);
    const e2e::Outcome worse = run_script(platform.change, true);
    EXPECT_EQ(worse.status, 1) << platform.name << "\n" << worse.out << worse.err;
    EXPECT_TRUE(holds(worse.out, platform.finding)) << platform.name << "\n" << worse.out;
    EXPECT_FALSE(holds(worse.out, "app/a.py ↔")) << platform.name << "\n" << worse.out;
    EXPECT_TRUE(holds(worse.err, "error: 1 new violation(s) vs baseline")) << platform.name << "\n" << worse.err;
    const std::string written = e2e::read(report);
    EXPECT_SCHEMA_VALID(platform.schema(), written);
    EXPECT_TRUE(holds(written, platform.report_path_key)) << platform.name << "\n" << written;
    EXPECT_TRUE(holds(written, "app/a.py")) << platform.name << "\n" << written;
  }
  EXPECT_TRUE(fs::is_regular_file(checkout() / "vorlix-baselines/baseline.json"));
  EXPECT_TRUE(fs::is_regular_file(checkout() / "vorlix-baselines/vorlix.toml"));
}

}  // namespace
