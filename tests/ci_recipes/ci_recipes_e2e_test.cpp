// The CI jobs of scripts/ci/ and of the gating guide, run by sh and by bash
// with `vorlix` on PATH, as a CI job runs them: the job for one repository
// on a tree of its own, the job for a JavaScript and TypeScript workspace on
// a workspace fixture (packages listed by globs, two of them named `log`, a
// TypeScript app with no Markdown, a JavaScript package, a package of a
// package.json alone and one whose every module is a test, and a folder the
// workspace does not list), the job for nested Go modules and Python
// distributions, and the guide's jobs for GitHub and GitLab, which call
// them and write the annotations, the SARIF log and the Code Quality
// report. On the main branch a job takes the baselines and keeps the main
// branch's rules; on a change it gates the change against them. A tree that
// holds a cycle today passes once its baseline is taken, and fails when a
// change adds another, whatever the change's own configuration says, the
// folder names the tree holds or the folders its lists leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/check/tests/check_testing.hpp"
#include "platform/process/process.hpp"
#include "tests/support/files.hpp"
#include "tests/support/git.hpp"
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

// The text `script` with the guide's path/to/clone read as this repository.
std::string in_this_clone(std::string script) {
  const std::string clone = "path/to/clone/";
  for (std::size_t at = script.find(clone); at != std::string::npos; at = script.find(clone, at)) {
    script.replace(at, clone.size(), std::string(VORLIX_SOURCE_DIR) + "/");
  }
  return script;
}

std::size_t indentation(const std::string& line) { return line.find_first_not_of(' '); }

// The shell script of a CI file written as YAML: the literal block (a value
// or a list item `|`) that calls a script of scripts/ci, its indentation
// taken off, and the clone the guide calls path/to/clone this one.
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
    if (script.find("path/to/clone/scripts/ci/") == std::string::npos) continue;
    return in_this_clone(script);
  }
  return "";
}

// The `index`th ```sh block under the gating guide's heading `heading`, or "".
std::string guide_sh(const std::string& heading, std::size_t index) {
  const auto blocks = fenced_blocks(
      section_of(e2e::read(fs::path(VORLIX_SOURCE_DIR) / "docs/guide/gating.md"), heading), "sh");
  return index < blocks.size() ? in_this_clone(blocks[index]) : "";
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

// Every path below `root`, links not followed, but those below `skip`.
std::vector<std::string> listing(const fs::path& root, const fs::path& skip) {
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    paths.push_back(it->path().string() + (it->is_symlink() ? " ->" : ""));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The shell a job runs in: every job is run by both.
std::string shell_name(const ::testing::TestParamInfo<const char*>& info) { return info.param; }

// A job run by the shell under test in a checkout of the scratch folder,
// with the baselines kept in a folder beside it, outside the checkout, and
// `vorlix` on PATH as a CI image has it, noting the folder of each run.
class CiRecipe : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_ / "bin");
    fs::create_directories(checkout());
    e2e::write(scratch_ / "bin/vorlix", "#!/bin/sh\npwd -P >> '" + runs().string() + "'\nexec '" +
                                            fs::absolute(e2e::binary()).string() + "' \"$@\"\n");
    fs::permissions(scratch_ / "bin/vorlix", fs::perms::owner_all);
  }

  fs::path checkout() const { return scratch_ / "checkout"; }
  fs::path baselines() const { return scratch_ / "baselines"; }
  fs::path runs() const { return scratch_ / "runs"; }
  static fs::path script(const std::string& name) { return fs::path(VORLIX_SOURCE_DIR) / "scripts/ci" / name; }
  std::string shell() const { return std::string("/bin/") + GetParam(); }

  // Runs `args` (a script and its options, or "-c" and a text) by the shell
  // at the checkout's top with the variables `vars` set or removed (and
  // BASELINES); `-e` where the platform runs its scripts so.
  e2e::Outcome run_shell(std::vector<std::string> args, const process::Command::Env& vars,
                         bool errexit = false) const {
    const char* path = std::getenv("PATH");
    const std::string search = (scratch_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    process::Command::Env env{{"PATH", search}, {"NO_COLOR", "1"}, {"BASELINES", baselines().string()}};
    env.insert(env.end(), vars.begin(), vars.end());
    if (errexit) args.insert(args.begin(), "-e");
    auto run = process::run({shell(), args, checkout(), env});
    EXPECT_TRUE(run.ok()) << (run.ok() ? "" : run.error().message());
    if (!run.ok()) return {};
    return {run->status.signaled ? -1 : run->status.code, std::move(run->out), std::move(run->err)};
  }

  // The job `job_` for the branch `branch`.
  e2e::Outcome run_job(const std::string& branch, const process::Command::Env& more = {}) const {
    process::Command::Env vars{{"BRANCH", branch}};
    vars.insert(vars.end(), more.begin(), more.end());
    return run_shell({script(job_).string()}, vars);
  }

  // Every run of vorlix so far started in a folder of the checkout.
  void expect_ran_inside() const {
    const std::string top = fs::canonical(checkout()).string();
    const std::string text = fs::exists(runs()) ? e2e::read(runs()) : "";
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      const std::string folder = text.substr(at, end - at);
      EXPECT_TRUE(folder == top || folder.rfind(top + "/", 0) == 0) << "vorlix ran in " << folder;
      at = end == std::string::npos ? text.size() : end + 1;
    }
  }

  // What the scratch folder holds but the baselines and the log of runs.
  std::vector<std::string> beside_baselines() const {
    auto paths = listing(scratch_.path(), baselines());
    paths.erase(std::remove(paths.begin(), paths.end(), runs().string()), paths.end());
    return paths;
  }

  e2e::Scratch scratch_;
  std::string job_;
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
    CiRecipe::SetUp();
    job_ = "gate";
    write_python_project(checkout());
  }
};

// Before the main branch has a baseline, a change fails and says why; once
// the main branch's job has taken the baseline, the change passes, and a
// new cycle fails it.
TEST_P(RepositoryJob, PassesOnceTheBaselineIsTakenAndFailsOnANewCycle) {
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
  expect_ran_inside();
}

// A change that moves judged code out of the checkout and links it back
// takes it off every run: the job fails, naming the link, and looks at
// nothing it leads to.
TEST_P(RepositoryJob, CodeLinkedInFromOutsideTheCheckoutFailsTheChange) {
  ASSERT_EQ(run_job("main").status, 0);
  struct Case {
    const char* name;
    const char* link;  // below the checkout
  };
  for (const Case c : {Case{"a judged file", "app/a.py"}, Case{"a folder of judged files", "app"}}) {
    SCOPED_TRACE(c.name);
    const fs::path outside = scratch_ / "moved" / c.link;
    fs::create_directories(outside.parent_path());
    fs::rename(checkout() / c.link, outside);
    fs::create_symlink(outside, checkout() / c.link);
    if (std::string_view(c.link) == "app") e2e::write(checkout() / "tools/run.py", "X = 1\n");
    const e2e::Outcome change = run_job("feature");
    EXPECT_EQ(change.status, 1) << change.out << change.err;
    EXPECT_TRUE(holds(change.err, "the baseline judged left out of the gate")) << change.err;
    EXPECT_TRUE(holds(change.out + change.err, std::string("it is reached through `") + c.link +
                                                   "`, a symbolic link out of the analysed folder"))
        << change.out << change.err;
    fs::remove(checkout() / c.link);
    fs::rename(outside, checkout() / c.link);
  }
  expect_ran_inside();
}

// A change is judged by the rules the main branch's job kept, not by its
// own: one that adds a cycle fails though its vorlix.toml turns cycle rules
// off, and one that turns a rule on passes by the main branch's rules until
// the main branch's job has kept them.
TEST_P(RepositoryJob, JudgesAChangeByTheMainBranchsRules) {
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

// The main branch's job keeps no file that is not a regular file of the
// checkout: a vorlix.toml leading to a runner's secret is refused, copied
// nowhere; and the baselines kept inside the checkout are refused, where a
// change could write them.
TEST_P(RepositoryJob, KeepsOnlyARegularFileOfTheCheckoutOutsideIt) {
  e2e::write(scratch_ / "secret", "token = \"s3cr3t\"\n");
  fs::create_symlink(scratch_ / "secret", checkout() / "vorlix.toml");
  const auto before = beside_baselines();
  const e2e::Outcome linked = run_job("main");
  EXPECT_EQ(linked.status, 1) << linked.out << linked.err;
  EXPECT_TRUE(holds(linked.err, "vorlix.toml is a symbolic link: only a regular file of the checkout is kept"))
      << linked.err;
  EXPECT_FALSE(fs::exists(baselines() / "vorlix.toml"));
  EXPECT_EQ(beside_baselines(), before);

  fs::remove(checkout() / "vorlix.toml");
  const e2e::Outcome inside = run_shell({script(job_).string()}, {{"BRANCH", "main"}, {"BASELINES", "."}});
  EXPECT_EQ(inside.status, 2) << inside.out << inside.err;
  const e2e::Outcome below =
      run_shell({script(job_).string()}, {{"BRANCH", "main"}, {"BASELINES", (checkout() / "kept").string()}});
  EXPECT_EQ(below.status, 1) << below.out << below.err;
  EXPECT_TRUE(holds(below.err, "lies inside the checkout")) << below.err;
  EXPECT_FALSE(fs::exists(checkout() / "kept")) << "the job made its baselines in the checkout";
  expect_ran_inside();
}

INSTANTIATE_TEST_SUITE_P(Shells, RepositoryJob, ::testing::Values("sh", "bash"), shell_name);

// The packages of the workspace fixture, by their paths.
const std::vector<std::string>& workspace_packages() {
  static const std::vector<std::string> packages{"libs/core",  "libs/legacy",   "libs/log", "sdk/__typecheck__",
                                                 "sdk/log",    "sdk/test-kit",  "website"};
  return packages;
}

class MonorepoJob : public CiRecipe {
 protected:
  void SetUp() override {
    CiRecipe::SetUp();
    job_ = "gate-workspace";
    fs::remove(checkout());
    fs::copy(fs::path(VORLIX_SOURCE_DIR) / "tests/ci_recipes/fixtures/workspace", checkout(),
             fs::copy_options::recursive);
  }

  // Adds the package `path` with a cycle of two modules.
  void add_cyclic_package(const std::string& path) const {
    e2e::write(checkout() / path / "package.json", "{ \"name\": \"@acme/" + fs::path(path).filename().string() + "\" }\n");
    write_cycle(checkout() / path / "src", "a", "b", "ts");
  }

  fs::path kept(const std::string& package) const { return baselines() / "packages" / package; }

  // Every package closes its run with a line of its own, and so does the
  // top's over what no package holds; the two with nothing to analyse say
  // so; each run is named before it; no warning, no error.
  void expect_quiet(const e2e::Outcome& o, const std::string& closing) const {
    EXPECT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_EQ(o.err.find("⚠"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("error"), std::string::npos) << o.err;
    EXPECT_EQ(occurrences(o.err + o.out, closing), workspace_packages().size() + 1) << o.out << o.err;
    for (const std::string& package : workspace_packages()) {
      EXPECT_EQ(occurrences(o.out, "==> " + package + "\n"), 1U) << package << "\n" << o.out;
    }
    EXPECT_EQ(occurrences(o.out, "==> . (what no package listed holds)\n"), 1U) << o.out;
    for (const char* package : {"sdk/__typecheck__", "sdk/test-kit"}) {
      EXPECT_TRUE(holds(o.err, "notice: ts, js and md produced no nodes in " + (checkout() / package).string() +
                                   "; nothing to analyse (`--allow-empty`)"))
          << package << "\n"
          << o.err;
    }
    expect_ran_inside();
  }
};

// A clean workspace takes a baseline of every package the workspace lists on
// the main branch (those with nothing to analyse too), each under its own
// path, and one of the top over what no package holds (a folder the
// workspace does not list, with a cycle today), and passes quietly against
// them.
TEST_P(MonorepoJob, ACleanWorkspacePassesQuietly) {
  expect_quiet(run_job("main"), "✓ vorlix report");
  for (const std::string& package : workspace_packages()) {
    EXPECT_TRUE(fs::is_regular_file(kept(package) / "baseline.json")) << package;
    EXPECT_TRUE(fs::is_regular_file(kept(package) / "vorlix.toml")) << package;
  }
  EXPECT_TRUE(fs::is_regular_file(baselines() / "top/baseline.json"));
  EXPECT_FALSE(fs::exists(kept("tools"))) << "a folder the workspace does not list was taken for a package";
  EXPECT_FALSE(fs::exists(checkout() / "libs/core/.vorlix")) << "the job wrote into the checkout";
  const e2e::Outcome change = run_job("feature");
  expect_quiet(change, "✓ vorlix check: no new violations in ");
  EXPECT_TRUE(holds(change.out, "no new violations in checkout (ts plugin); the baseline holds 1 violation(s)"))
      << change.out;
}

// The workspace's list is read as npm and yarn write it in package.json (an
// array, or the "packages" of an object, whatever key comes first), as lerna
// writes it in lerna.json, and as pnpm writes it in pnpm-workspace.yaml
// (quoted or not, one a line or all on one, with comments and a glob that
// leaves packages out), from several files at once, and from a file of
// folders given where the list lives elsewhere; each form gives every
// package one run and its baseline, and nothing else.
TEST_P(MonorepoJob, ReadsEveryFormOfTheWorkspaceList) {
  struct Form {
    const char* name;
    const char* package_json;
    const char* pnpm_workspace;  // or none
    const char* lerna_json;      // or none
    const char* packages_file;   // or none
  };
  const std::vector<Form> forms{
      {"an object",
       "{\n  \"name\": \"acme\",\n  \"workspaces\": {\n    \"nohoist\": [\"**/react\"],\n"
       "    \"packages\": [\n      \"libs/*\",\n      \"./sdk/*/\",\n      \"website\"\n    ]\n  }\n}\n",
       nullptr, nullptr, nullptr},
      {"pnpm", "{ \"name\": \"acme\", \"private\": true }\n",
       "# the packages\npackages:\n  - 'libs/*'\n  - \"sdk/*\"  # both logs\n  - website\n  - '!**/test/**'\n"
       "catalog:\n  react: ^18\n",
       nullptr, nullptr},
      {"pnpm's one line, and package.json too", "{ \"name\": \"acme\", \"workspaces\": [\"website\", \"libs/*\"] }",
       "packages: ['libs/*', \"sdk/*\", website]  # all of them\n", nullptr, nullptr},
      {"lerna", "{ \"name\": \"acme\" }\n", nullptr, "{\n  \"version\": \"1.0.0\",\n  \"packages\": [\"libs/*\", \"sdk/*\", \"website\"]\n}\n",
       nullptr},
      {"a file of folders", "{ \"name\": \"acme\" }\n", nullptr, nullptr,
       "libs/core\nlibs/legacy\nlibs/log\nsdk/*\n./website/\n"},
  };
  for (const Form& form : forms) {
    fs::remove_all(baselines());
    e2e::write(checkout() / "package.json", form.package_json);
    fs::remove(checkout() / "pnpm-workspace.yaml");
    fs::remove(checkout() / "lerna.json");
    if (form.pnpm_workspace != nullptr) e2e::write(checkout() / "pnpm-workspace.yaml", form.pnpm_workspace);
    if (form.lerna_json != nullptr) e2e::write(checkout() / "lerna.json", form.lerna_json);
    process::Command::Env more;
    if (form.packages_file != nullptr) {
      e2e::write(scratch_ / "packages", form.packages_file);
      more.emplace_back("PACKAGES_FILE", (scratch_ / "packages").string());
    }
    const e2e::Outcome main = run_job("main", more);
    EXPECT_EQ(main.status, 0) << form.name << "\n" << main.out << main.err;
    EXPECT_EQ(occurrences(main.err, "✓ vorlix report"), workspace_packages().size() + 1) << form.name << "\n"
                                                                                          << main.err;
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
TEST_P(MonorepoJob, ASharedRuleOnAMarkdownMetricIsQuietWhereNoPackageHoldsMarkdown) {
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
// comes, the two packages named `log` apart, and in a folder no package
// holds.
TEST_P(MonorepoJob, APackageWithACyclePassesOnceItsBaselineIsTaken) {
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
    const char* folder;
    const char* a;
    const char* b;
  };
  for (const NewCycle& added : std::vector<NewCycle>{{"libs/cyclic", "libs/cyclic/src", "c", "d"},
                                                     {"sdk/log", "sdk/log/src", "e", "f"},
                                                     {"website", "website/src", "g", "h"},
                                                     {".", "tools/scratch", "i", "j"}}) {
    const fs::path src = checkout() / added.folder;
    write_cycle(src, added.a, added.b, "ts");
    const e2e::Outcome worse = run_job("feature");
    EXPECT_EQ(worse.status, 1) << added.package << "\n" << worse.out << worse.err;
    const std::string where = std::string(added.package) == "." ? "{target}/tools/scratch/" : "{target}/src/";
    const std::string cycle =
        "mutual cycle between " + where + added.a + ".ts ↔ " + where + added.b + ".ts";
    EXPECT_TRUE(holds(worse.out, cycle)) << added.package << "\n" << worse.out;
    // The run is named before its findings.
    const std::size_t header = worse.out.rfind("==> ", worse.out.find(cycle));
    ASSERT_NE(header, std::string::npos) << worse.out;
    const std::string label = std::string(added.package) == "." ? ". (what no package listed holds)" : added.package;
    EXPECT_EQ(worse.out.substr(header, worse.out.find('\n', header) - header), "==> " + label) << worse.out;
    EXPECT_FALSE(holds(worse.out, "{target}/src/a.ts ↔")) << worse.out;
    EXPECT_EQ(occurrences(worse.err, "error: 1 new violation(s) vs baseline"), 1U) << worse.err;
    EXPECT_EQ(worse.err.find("⚠"), std::string::npos) << added.package << "\n" << worse.err;
    fs::remove(src / (std::string(added.a) + ".ts"));
    fs::remove(src / (std::string(added.b) + ".ts"));
  }
}

// A change can neither take a package off the gate nor judge it by its own
// rules: a package dropped from the workspace's list, one moved out of its
// globs and one whose vorlix.toml turns cycle rules off still fail on a new
// cycle; a package the change deletes is passed over.
TEST_P(MonorepoJob, AChangeCannotTakeAPackageOffItsGate) {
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
  EXPECT_EQ(occurrences(change.out, "✓ vorlix check: no new violations in "), 5U) << change.out;
  EXPECT_TRUE(holds(change.out, "==> libs/legacy: no folder here, passed over")) << change.out;
  EXPECT_FALSE(holds(change.err, "packages/libs/legacy/baseline.json")) << change.err;

  // libs/core moved to tools/, out of every glob, with a new cycle: the
  // top's run holds it now, and fails on the cycle.
  fs::remove_all(checkout() / "website/src/c.ts");
  fs::remove_all(checkout() / "website/src/d.ts");
  fs::remove_all(checkout() / "sdk/log/src/c.ts");
  fs::remove_all(checkout() / "sdk/log/src/d.ts");
  fs::rename(checkout() / "libs/core", checkout() / "tools/core");
  write_cycle(checkout() / "tools/core/src", "c", "d", "ts");
  const e2e::Outcome moved = run_job("feature");
  EXPECT_EQ(moved.status, 1) << moved.out << moved.err;
  EXPECT_TRUE(holds(moved.out, "mutual cycle between {target}/tools/core/src/c.ts ↔ {target}/tools/core/src/d.ts"))
      << moved.out;
  EXPECT_TRUE(holds(moved.out, "==> libs/core: no folder here, passed over")) << moved.out;
}

// A package that the main branch does not hold has no baseline: it is gated
// whole by the built-in rules, whatever its own vorlix.toml says, the others
// against theirs; until the main branch lists it, the top's run judges its
// files as well, as it judges every folder the main branch lists not.
TEST_P(MonorepoJob, ANewPackageIsGatedWhole) {
  EXPECT_EQ(run_job("main").status, 0);
  add_cyclic_package("sdk/fresh");
  e2e::write(checkout() / "sdk/fresh/vorlix.toml", kCyclesOff);
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 1) << change.out << change.err;
  EXPECT_TRUE(holds(change.out, "mutual cycle between {target}/src/a.ts ↔ {target}/src/b.ts")) << change.out;
  EXPECT_TRUE(holds(change.err, "error: 1 violation(s) found")) << change.err;
  EXPECT_TRUE(holds(change.out, "mutual cycle between {target}/sdk/fresh/src/a.ts ↔ {target}/sdk/fresh/src/b.ts"))
      << change.out;
  // Every other package passes.
  EXPECT_EQ(occurrences(change.out, "✓ vorlix check: no new violations in "), workspace_packages().size())
      << change.out;
}

// A package whose vorlix.toml keeps its test files in its graph is gated on
// them, as the guide says: a cycle between two of them fails a change.
TEST_P(MonorepoJob, GatesTestFilesWhereAPackageKeepsThem) {
  e2e::write(checkout() / "sdk/test-kit/vorlix.toml", "version = \"5.0\"\n[plugins.base.ignore]\ntests = false\n");
  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 0) << main.out << main.err;
  EXPECT_FALSE(holds(main.err, "no nodes in " + (checkout() / "sdk/test-kit").string())) << main.err;
  write_cycle(checkout() / "sdk/test-kit/test", "a", "b", "ts");
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 1) << change.out << change.err;
  EXPECT_TRUE(holds(change.out, "mutual cycle between {target}/test/a.ts ↔ {target}/test/b.ts")) << change.out;
}

// A repository whose top lists no package is gated as one folder, saying
// so: a new cycle fails it; one of no file of the languages fails, saying
// there is nothing to analyse.
TEST_P(MonorepoJob, ARepositoryThatListsNoPackageIsGatedWhole) {
  e2e::write(checkout() / "package.json", "{ \"name\": \"acme\" }\n");
  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 0) << main.out << main.err;
  EXPECT_TRUE(holds(main.err, "no package listed")) << main.err;
  write_cycle(checkout() / "libs/core/src", "c", "d", "ts");
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 1) << change.out << change.err;
  EXPECT_TRUE(holds(change.out, "mutual cycle between {target}/libs/core/src/c.ts ↔ {target}/libs/core/src/d.ts"))
      << change.out;

  fs::remove_all(checkout());
  fs::remove_all(baselines());
  e2e::write(checkout() / "package.json", "{ \"name\": \"acme\" }\n");
  e2e::write(checkout() / "tool.py", "print(1)\n");
  const e2e::Outcome empty = run_job("main");
  EXPECT_EQ(empty.status, 1) << empty.out << empty.err;
  EXPECT_TRUE(holds(empty.err, "no package listed")) << empty.err;
}

// Folder names steer nothing: a package folder named with a blank is gated
// in itself; a glob that names folders above the top or the top itself
// (".*", ".*/.*", with folders of those names) and a package folder that
// leads out of the checkout run no vorlix outside it and write nothing but
// below the baselines; a name holding a line break is refused, saying so.
TEST_P(MonorepoJob, FolderNamesSteerNothing) {
  e2e::write(scratch_ / "package.json", "{ \"name\": \"above\" }\n");
  write_cycle(scratch_ / "src", "a", "b", "ts");
  e2e::write(scratch_ / "elsewhere/package.json", "{ \"name\": \"@acme/evil\" }\n");
  write_cycle(scratch_ / "elsewhere/src", "a", "b", "ts");
  fs::create_symlink(scratch_ / "elsewhere", checkout() / "libs/evil");
  add_cyclic_package(".*");
  add_cyclic_package(".*/.*");
  add_cyclic_package("app x");
  e2e::write(checkout() / "package.json",
             "{ \"name\": \"acme\", \"workspaces\": [\"libs/*\", \"sdk/*\", \"website\", \".*\", \".*/.*\", "
             "\"app x\"] }\n");
  const auto before = beside_baselines();
  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 1) << main.out << main.err;
  EXPECT_TRUE(holds(main.err, "libs/evil leads out of the checkout (to " + (scratch_ / "elsewhere").string() +
                                  "): not gated"))
      << main.err;
  EXPECT_FALSE(holds(main.out + main.err, "@acme/evil")) << main.out << main.err;
  EXPECT_TRUE(fs::is_regular_file(kept("app x") / "baseline.json"));
  EXPECT_TRUE(fs::is_regular_file(kept(".*") / "baseline.json"));
  EXPECT_TRUE(fs::is_regular_file(kept(".*/.*") / "baseline.json"));
  EXPECT_EQ(beside_baselines(), before);
  expect_ran_inside();

  fs::remove(checkout() / "libs/evil");
  ASSERT_EQ(run_job("main").status, 0);
  write_cycle(checkout() / "app x/src", "c", "d", "ts");
  const e2e::Outcome change = run_job("feature");
  EXPECT_EQ(change.status, 1) << change.out << change.err;
  EXPECT_EQ(occurrences(change.err, "error: 1 new violation(s) vs baseline"), 1U) << change.err;
  EXPECT_TRUE(holds(change.out, "==> app x\n")) << change.out;
  fs::remove(checkout() / "app x/src/c.ts");
  fs::remove(checkout() / "app x/src/d.ts");

  add_cyclic_package("sdk/x\ny");
  const auto unchanged = beside_baselines();
  const e2e::Outcome broken = run_job("feature");
  EXPECT_EQ(broken.status, 1) << broken.out << broken.err;
  EXPECT_TRUE(holds(broken.err, "a package folder 'sdk/x?y' holds a control character")) << broken.err;
  EXPECT_EQ(beside_baselines(), unchanged);
  expect_ran_inside();
}

// The lists the guide reads where a workspace keeps its packages
// elsewhere, in Rush's rush.json (comments and all) and as nx's project.json
// files, give the job its packages: each gated in its folder, a new cycle
// in one failing the change.
TEST_P(MonorepoJob, TakesTheListTheGuideReadsFromRushAndNx) {
  fs::remove_all(checkout());
  e2e::write(checkout() / "package.json", "{ \"name\": \"acme\" }\n");
  struct Tool {
    const char* name;
    std::size_t block;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const std::vector<Tool> tools{
      {"rush",
       0,
       {{"rush.json", "{\n  // the projects\n  \"rushVersion\": \"5.0.0\",\n  \"projects\": [\n"
                      "    { \"packageName\": \"@acme/core\", \"projectFolder\": \"libraries/core\" },\n"
                      "    {\n      \"packageName\": \"@acme/app\",\n      \"projectFolder\": \"apps/app x\"\n    }\n  ]\n}\n"},
        {"libraries/core/package.json", "{ \"name\": \"@acme/core\" }\n"},
        {"apps/app x/package.json", "{ \"name\": \"@acme/app\" }\n"}}},
      {"nx",
       1,
       {{"nx.json", "{}\n"},
        {"libraries/core/project.json", "{ \"name\": \"core\" }\n"},
        {"apps/app x/project.json", "{ \"name\": \"app\" }\n"}}},
  };
  for (const Tool& tool : tools) {
    fs::remove_all(checkout());
    fs::remove_all(baselines());
    for (const auto& [path, text] : tool.files) e2e::write(checkout() / path, text);
    e2e::write(checkout() / "package.json", "{ \"name\": \"acme\" }\n");
    e2e::write(checkout() / "libraries/core/src/index.ts", "export const one = 1;\n");
    e2e::write(checkout() / "apps/app x/src/main.ts", "export const two = 2;\n");
    e2e::git_in(checkout(), {"init", "-q"});
    e2e::git_in(checkout(), {"add", "."});
    e2e::git_in(checkout(), {"commit", "-q", "-m", "projects"});
    job_ = guide_sh("## Repositories of several packages", tool.block);
    ASSERT_TRUE(holds(job_, "PACKAGES_FILE=")) << tool.name << "\n" << job_;
    fs::create_directories(scratch_ / "runner-temp");
    const process::Command::Env temp{{"RUNNER_TEMP", (scratch_ / "runner-temp").string()}};
    process::Command::Env main = temp;
    main.emplace_back("BRANCH", "main");
    const e2e::Outcome taken = run_shell({"-c", job_}, main);
    EXPECT_EQ(taken.status, 0) << tool.name << "\n" << taken.out << taken.err;
    EXPECT_EQ(e2e::read(baselines() / "list"), "apps/app x\nlibraries/core\n") << tool.name;
    write_cycle(checkout() / "apps/app x/src", "a", "b", "ts");
    process::Command::Env change = temp;
    change.emplace_back("BRANCH", "feature");
    const e2e::Outcome worse = run_shell({"-c", job_}, change);
    EXPECT_EQ(worse.status, 1) << tool.name << "\n" << worse.out << worse.err;
    EXPECT_TRUE(holds(worse.out, "==> apps/app x\nvorlix check")) << tool.name << "\n" << worse.out;
  }
}

// Thousands of workspace entries of one deep glob are expanded once: the
// job gates each package once.
TEST_P(MonorepoJob, ExpandsEachDistinctGlobOnce) {
  std::string globs;
  for (int i = 0; i < 4000; ++i) globs += std::string(globs.empty() ? "" : ", ") + "\"*/*/*/*/*/*/*/*\"";
  e2e::write(checkout() / "package.json", "{ \"name\": \"acme\", \"workspaces\": [" + globs + ", \"libs/*\"] }\n");
  add_cyclic_package("a/b/c/d/e/f/g/h");
  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 0) << main.out << main.err;
  EXPECT_EQ(e2e::read(baselines() / "list"), "a/b/c/d/e/f/g/h\nlibs/core\nlibs/legacy\nlibs/log\n");
  EXPECT_EQ(occurrences(main.out, "==> a/b/c/d/e/f/g/h\n"), 1U) << main.out;
}

INSTANTIATE_TEST_SUITE_P(Shells, MonorepoJob, ::testing::Values("sh", "bash"), shell_name);

// The job for projects that nest, Go modules and Python distributions.
class NestedProjectsJob : public CiRecipe {
 protected:
  void SetUp() override {
    CiRecipe::SetUp();
    job_ = "gate-projects";
  }

  void write_tree(const std::vector<std::pair<std::string, std::string>>& files) const {
    for (const auto& [path, text] : files) e2e::write(checkout() / path, text);
  }
};

// On a tree whose root project holds another one (and a Go module of test
// data, which is none of the projects): before the main branch's job has
// run, a change fails and says why. Then a cycle a change adds to the inner
// project is reported once, by the inner project's run, and fails the
// change; the outer project's run leaves the inner one's folder out.
TEST_P(NestedProjectsJob, ReportsANestedProjectsCycleOnce) {
  struct Tree {
    const char* language;
    std::vector<std::pair<std::string, std::string>> files;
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
    write_tree(tree.files);
    const e2e::Outcome early = run_job("feature");
    EXPECT_EQ(early.status, 1) << tree.language << "\n" << early.out << early.err;
    EXPECT_EQ(early.err, "no baselines in " + baselines().string() + ": run this job on main first\n");
    const e2e::Outcome main = run_job("main");
    EXPECT_EQ(main.status, 0) << tree.language << "\n" << main.out << main.err;
    EXPECT_EQ(occurrences(main.err, "✓ vorlix report"), 2U) << tree.language << "\n" << main.err;
    const fs::path inner = tree.inner;
    EXPECT_TRUE(fs::is_regular_file(baselines() / "top" / "baseline.json")) << tree.language;
    EXPECT_TRUE(fs::is_regular_file(baselines() / "projects" / inner / "baseline.json")) << tree.language;
    EXPECT_TRUE(holds(main.err, "--ignore " + inner.string() + "/**")) << tree.language << "\n" << main.err;
    EXPECT_EQ(e2e::read(baselines() / "list"), inner.string() + "\n");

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
    const std::size_t header = worse.out.rfind("==> ", worse.out.find(tree.cycle));
    EXPECT_EQ(worse.out.substr(header, worse.out.find('\n', header) - header), std::string("==> ") + tree.inner)
        << worse.out;
    expect_ran_inside();
  }
}

// A Go module of tests alone, at the top or inside it, passes on the main
// branch and on a clean change; a change that deletes a distribution's
// pyproject.toml is still gated there by the main branch's list, and fails
// on the cycle it adds; a folder whose name holds a blank or a glob's
// characters leaves out no other, and a new cycle beside it fails.
TEST_P(NestedProjectsJob, GatesEveryProjectTheMainBranchListed) {
  write_tree({{"go.mod", "module example.com/top\n\ngo 1.21\n"},
              {"top_test.go", "package top\n\nimport \"testing\"\n\nfunc TestA(t *testing.T) {}\n"},
              {"sdk/go.mod", "module example.com/top/sdk\n\ngo 1.21\n"},
              {"sdk/sdk_test.go", "package sdk\n\nimport \"testing\"\n\nfunc TestB(t *testing.T) {}\n"}});
  EXPECT_EQ(run_job("main").status, 0);
  const e2e::Outcome tests_alone = run_job("feature");
  EXPECT_EQ(tests_alone.status, 0) << tests_alone.out << tests_alone.err;

  fs::remove_all(checkout());
  fs::remove_all(baselines());
  write_tree({{"pyproject.toml", "[project]\nname = \"app\"\n"},
              {"app/__init__.py", ""},
              {"app/main.py", "from app import util\n"},
              {"app/util.py", "X = 1\n"},
              {"app x/pyproject.toml", "[project]\nname = \"appx\"\n"},
              {"app x/appx/__init__.py", ""},
              {"lib[1]/pyproject.toml", "[project]\nname = \"lib1\"\n"},
              {"lib[1]/lib1/__init__.py", ""},
              {"backend/pyproject.toml", "[project]\nname = \"applib\"\n"},
              {"backend/src/applib/__init__.py", ""},
              {"backend/src/applib/build.py", "def build():\n    return 1\n"}});
  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 0) << main.out << main.err;
  EXPECT_EQ(e2e::read(baselines() / "list"), "app x\nbackend\nlib[1]\n");
  EXPECT_TRUE(holds(main.err, "--ignore app x/**")) << main.err;
  EXPECT_TRUE(holds(main.err, "--ignore lib\\[1\\]/**")) << main.err;
  EXPECT_FALSE(holds(main.err, "--ignore app/**")) << main.err;

  write_cycle(checkout() / "app", "c", "d", "py");
  const e2e::Outcome beside = run_job("feature");
  EXPECT_EQ(beside.status, 1) << beside.out << beside.err;
  EXPECT_TRUE(holds(beside.out, "mutual cycle between {target}/app/c.py ↔ {target}/app/d.py")) << beside.out;
  fs::remove(checkout() / "app/c.py");
  fs::remove(checkout() / "app/d.py");

  fs::remove(checkout() / "backend/pyproject.toml");
  e2e::write(checkout() / "backend/src/applib/a.py", "from applib import b\n");
  e2e::write(checkout() / "backend/src/applib/b.py", "from applib import a\n");
  const e2e::Outcome deleted = run_job("feature");
  EXPECT_EQ(deleted.status, 1) << deleted.out << deleted.err;
  EXPECT_TRUE(holds(deleted.out, "mutual cycle between")) << deleted.out;
  EXPECT_TRUE(holds(deleted.out, "==> backend\n")) << deleted.out;
  expect_ran_inside();
}

// Folder names steer nothing: a folder whose name holds a line break, with
// a folder `*` of a project inside, is refused, saying so; a project folder
// the main branch listed that a change makes a link out of the checkout is
// refused, saying so; a project's vorlix.toml leading out of the checkout is
// kept nowhere. No run of vorlix starts outside the checkout, and nothing is
// written but below the baselines.
TEST_P(NestedProjectsJob, FolderNamesSteerNothing) {
  write_tree({{"pyproject.toml", "[project]\nname = \"app\"\n"},
              {"app/__init__.py", ""},
              {"x\n/*/pyproject.toml", "[project]\nname = \"x\"\n"},
              {"x\n/*/x/__init__.py", ""},
              {"backend/pyproject.toml", "[project]\nname = \"applib\"\n"},
              {"backend/src/applib/__init__.py", ""}});
  auto before = beside_baselines();
  const e2e::Outcome refused = run_job("main");
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_TRUE(holds(refused.err, "1 project file(s) lie in folders whose names hold a control character")) << refused.err;
  EXPECT_EQ(e2e::read(baselines() / "list"), "backend\n");
  EXPECT_EQ(beside_baselines(), before);
  expect_ran_inside();

  fs::remove_all(checkout() / "x\n");
  ASSERT_EQ(run_job("main").status, 0);
  e2e::write(scratch_ / "elsewhere/pyproject.toml", "[project]\nname = \"evil\"\n");
  e2e::write(scratch_ / "elsewhere/evil.py", "import os\n");
  fs::remove_all(checkout() / "backend");
  fs::create_symlink(scratch_ / "elsewhere", checkout() / "backend");
  before = beside_baselines();
  const e2e::Outcome linked = run_job("feature");
  EXPECT_EQ(linked.status, 1) << linked.out << linked.err;
  EXPECT_TRUE(holds(linked.err, "backend leads out of the checkout")) << linked.err;
  EXPECT_FALSE(holds(linked.out + linked.err, "evil")) << linked.out << linked.err;
  EXPECT_EQ(beside_baselines(), before);

  fs::remove(checkout() / "backend");
  e2e::write(checkout() / "backend/pyproject.toml", "[project]\nname = \"applib\"\n");
  e2e::write(scratch_ / "secret", "token = 1\n");
  fs::create_symlink(scratch_ / "secret", checkout() / "backend/vorlix.toml");
  fs::remove_all(baselines());
  const e2e::Outcome secret = run_job("main");
  EXPECT_EQ(secret.status, 1) << secret.out << secret.err;
  EXPECT_TRUE(holds(secret.err, "backend/vorlix.toml is a symbolic link")) << secret.err;
  EXPECT_FALSE(fs::exists(baselines() / "projects/backend/vorlix.toml"));
  EXPECT_TRUE(fs::is_regular_file(baselines() / "top/baseline.json"));
  expect_ran_inside();
}

// A change that makes a folder a project of its own is judged where the
// main branch judged its files until the main branch lists it: it passes
// where it adds nothing, and a cycle it adds there fails it, though the new
// project's own run, from its folder, sees none.
TEST_P(NestedProjectsJob, AFolderMadeAProjectByAChangeStaysJudgedWhereItWas) {
  write_tree({{"pyproject.toml", "[project]\nname = \"top\"\n"},
              {"app/__init__.py", ""},
              {"app/main.py", "from app import util\n"},
              {"app/util.py", "X = 1\n"}});
  ASSERT_EQ(run_job("main").status, 0);
  e2e::write(checkout() / "app/pyproject.toml", "[project]\nname = \"app\"\n");
  const e2e::Outcome split = run_job("feature");
  EXPECT_EQ(split.status, 0) << split.out << split.err;
  EXPECT_TRUE(holds(split.out, "==> app\n")) << split.out;
  EXPECT_FALSE(holds(split.err, "left out")) << split.err;

  write_cycle(checkout() / "app", "a", "b", "py");
  const e2e::Outcome worse = run_job("feature");
  EXPECT_EQ(worse.status, 1) << worse.out << worse.err;
  EXPECT_TRUE(holds(worse.out, "mutual cycle between {target}/app/a.py ↔ {target}/app/b.py")) << worse.out;
  expect_ran_inside();
}

// A checkout of no project fails, saying so.
TEST_P(NestedProjectsJob, FailsWhereItFindsNothingToGate) {
  write_tree({{"README.md", "# notes\n"}, {"tool.py", "print(1)\n"}});
  const e2e::Outcome main = run_job("main");
  EXPECT_EQ(main.status, 1) << main.out << main.err;
  EXPECT_TRUE(holds(main.err, "no go.mod, pyproject.toml, setup.py nor setup.cfg in the checkout")) << main.err;
}

INSTANTIATE_TEST_SUITE_P(Shells, NestedProjectsJob, ::testing::Values("sh", "bash"), shell_name);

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
  // curl as GitLab's API answers it: the files of the default branch's
  // artifacts (the checkout's vorlix-baselines, which its last job wrote)
  // by their paths; no archive.
  void SetUp() override {
    CiRecipe::SetUp();
    e2e::write(scratch_ / "bin/curl",
               "#!/bin/sh\nout= url=\nwhile [ $# -gt 0 ]; do\n  case $1 in -o|-H) [ $1 = -o ] && out=$2; shift 2 ;; "
               "-*) shift ;; *) url=$1; shift ;; esac\ndone\ncase $url in\n  */raw/*) path=${url#*/raw/}; "
               "exec cp '" + checkout().string() + "'/\"${path%%\\?*}\" \"$out\" ;;\nesac\nexit 22\n");
    fs::permissions(scratch_ / "bin/curl", fs::perms::owner_all);
  }

  e2e::Outcome run_yaml(const process::Command::Env& vars) const { return run_shell({"-c", job_}, vars, true); }

  std::string temp() const { return (scratch_ / "runner-temp").string(); }

  process::Command::Env github(const char* branch) const { return {{"BRANCH", branch}, {"RUNNER_TEMP", temp()}}; }
  static process::Command::Env gitlab(bool main) {
    return {{"CI_COMMIT_BRANCH", main ? std::optional<std::string>("main") : std::nullopt},
            {"CI_DEFAULT_BRANCH", "main"}};
  }
};

// Each job writes its platform's report on the main branch and on a change,
// valid by the platform's schema and holding every violation; it fails a
// change that adds a cycle, whose own vorlix.toml turns cycle rules off,
// printing the finding as the platform shows it; and it fails, saying why,
// on a change before the main branch's job has run.
TEST_P(PlatformJob, WritesWhatThePlatformReadsAndGatesTheChange) {
  write_python_project(checkout());
  const std::vector<Platform> platforms{
      {"GitHub",
       0,
       github("main"),
       github("7/merge"),
       "runner-temp/vorlix.sarif",
       check_testing::sarif_schema,
       "\"uri\": \"app/c.py\"",
       "::error file=app/c.py,line=1,title=vorlix cycle.mutual (files)::{target}/app/c.py: mutual cycle between "
       "{target}/app/c.py ↔ {target}/app/d.py\n"},
      {"GitLab",
       1,
       gitlab(true),
       gitlab(false),
       "checkout/gl-code-quality-report.json",
       check_testing::codequality_schema,
       "\"path\": \"app/c.py\"",
       "  issue  mutual cycle between {target}/app/c.py ↔ {target}/app/d.py\n"},
  };
  for (const Platform& platform : platforms) {
    job_ = guide_job("## Jobs for GitHub and GitLab", platform.block);
    ASSERT_TRUE(holds(job_, "/scripts/ci/gate ")) << platform.name << "\n" << job_;
    fs::remove_all(baselines());
    fs::remove_all(temp());
    fs::create_directories(temp());
    fs::create_directories(baselines());
    fs::remove(checkout() / "vorlix.toml");
    for (const char* added : {"c.py", "d.py"}) fs::remove(checkout() / "app" / added);
    const fs::path report = scratch_ / platform.report;

    const e2e::Outcome early = run_yaml(platform.change);
    EXPECT_EQ(early.status, 1) << platform.name << "\n" << early.out << early.err;
    EXPECT_TRUE(holds(early.err, "no baseline")) << platform.name << "\n" << early.err;

    const e2e::Outcome main = run_yaml(platform.main);
    EXPECT_EQ(main.status, 0) << platform.name << "\n" << main.out << main.err;
    EXPECT_SCHEMA_VALID(platform.schema(), e2e::read(report));
    EXPECT_TRUE(holds(e2e::read(report), "app/a.py")) << platform.name;
    EXPECT_TRUE(fs::is_regular_file(baselines() / "baseline.json")) << platform.name;

    const e2e::Outcome clean = run_yaml(platform.change);
    EXPECT_EQ(clean.status, 0) << platform.name << "\n" << clean.out << clean.err;
    EXPECT_FALSE(holds(clean.out, "::error")) << platform.name << "\n" << clean.out;
    EXPECT_SCHEMA_VALID(platform.schema(), e2e::read(report));

    write_cycle(checkout() / "app", "c", "d", "py");
    e2e::write(checkout() / "vorlix.toml", kCyclesOff);
    fs::remove(report);
    const e2e::Outcome worse = run_yaml(platform.change);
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
  expect_ran_inside();
}

// The GitLab job writes through no link of the checkout: a vorlix-baselines
// that leads out of it fails the main branch's job, and what it leads to is
// left as it was.
TEST_P(PlatformJob, GitLabWritesThroughNoLinkOfTheCheckout) {
  write_python_project(checkout());
  job_ = guide_job("## Jobs for GitHub and GitLab", 1);
  fs::create_directories(scratch_ / "elsewhere");
  fs::create_symlink(scratch_ / "elsewhere", checkout() / "vorlix-baselines");
  const e2e::Outcome main = run_yaml(gitlab(true));
  EXPECT_NE(main.status, 0) << main.out << main.err;
  EXPECT_TRUE(fs::is_empty(scratch_ / "elsewhere"));
}

// The monorepo jobs: the workspace's packages gated on each platform, the
// baselines kept on the main branch, a clean change green and a new cycle
// red, annotated on GitHub.
TEST_P(PlatformJob, GatesAWorkspaceOnEachPlatform) {
  fs::remove(checkout());
  fs::copy(fs::path(VORLIX_SOURCE_DIR) / "tests/ci_recipes/fixtures/workspace", checkout(),
           fs::copy_options::recursive);
  // One package listed, the rest the top's.
  e2e::write(checkout() / "package.json", "{ \"name\": \"acme\", \"workspaces\": [\"libs/log\"] }\n");
  // A checkout, whose top the annotations name files from.
  e2e::git_in(checkout(), {"init", "-q"});
  e2e::git_in(checkout(), {"add", "."});
  e2e::git_in(checkout(), {"commit", "-q", "-m", "packages"});
  struct Monorepo {
    const char* name;
    std::size_t block;
    process::Command::Env main;
    process::Command::Env change;
    const char* finding;
  };
  const std::vector<Monorepo> platforms{
      {"GitHub", 2, github("main"), github("7/merge"), "::error file=libs/log/src/c.ts,line=1,"},
      {"GitLab", 3, gitlab(true), gitlab(false), "mutual cycle between {target}/src/c.ts ↔ {target}/src/d.ts"},
  };
  for (const Monorepo& platform : platforms) {
    job_ = guide_job("## Jobs for GitHub and GitLab", platform.block);
    ASSERT_TRUE(holds(job_, "/scripts/ci/gate-workspace")) << platform.name << "\n" << job_;
    fs::remove_all(baselines());
    fs::remove_all(checkout() / "libs/log/src/c.ts");
    fs::remove_all(checkout() / "libs/log/src/d.ts");
    const e2e::Outcome main = run_yaml(platform.main);
    EXPECT_EQ(main.status, 0) << platform.name << "\n" << main.out << main.err;
    EXPECT_TRUE(fs::is_regular_file(baselines() / "packages/libs/log/baseline.json")) << platform.name;
    const e2e::Outcome clean = run_yaml(platform.change);
    EXPECT_EQ(clean.status, 0) << platform.name << "\n" << clean.out << clean.err;
    write_cycle(checkout() / "libs/log/src", "c", "d", "ts");
    const e2e::Outcome worse = run_yaml(platform.change);
    EXPECT_EQ(worse.status, 1) << platform.name << "\n" << worse.out << worse.err;
    EXPECT_TRUE(holds(worse.out, platform.finding)) << platform.name << "\n" << worse.out;
  }
  EXPECT_TRUE(fs::is_regular_file(checkout() / "vorlix-baselines/packages/libs/log/baseline.json"));
  expect_ran_inside();
}

INSTANTIATE_TEST_SUITE_P(Shells, PlatformJob, ::testing::Values("sh", "bash"), shell_name);

}  // namespace
