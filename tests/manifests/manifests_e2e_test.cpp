// A manifest the run reads and cannot use is named in a warning, with what
// is wrong and what of it does not apply, once a run, though both the
// JavaScript and the TypeScript runs read the tree's tsconfig.json and
// package.json files; the run still ends as it did.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"
#include "tests/support/text.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::cat;
using e2e::Outcome;
using e2e::Scratch;
using Files = std::vector<std::pair<std::string, std::string>>;


Files with(Files files, const Files& more) {
  files.insert(files.end(), more.begin(), more.end());
  return files;
}

const std::string kPathsUnread = "its `compilerOptions.paths` do not apply";
const std::string kBasePathsUnread = "the `compilerOptions.paths` of that base do not apply";
const Files kScripts = {{"src/a.ts", "import { b } from './b';\n"},
                        {"src/b.ts", "export const b = 1;\n"},
                        {"src/c.js", "import { d } from './d.js';\n"},
                        {"src/d.js", "export const d = 1;\n"}};

TEST(Manifests, EachUnreadManifestIsNamedOnceFromAnyFolder) {
  const struct {
    const char* name;
    Files files;
    std::vector<std::string> warnings;
    const char* plugins = "js,ts";
  } cases[] = {
      {"a tsconfig.json cut off mid-object",
       with(kScripts, {{"tsconfig.json", "{\n  \"compilerOptions\": {\n    \"paths\": {"}}),
       {"⚠ tsconfig.json cannot be read: EOF while parsing an object at line 3 column 15; " + kPathsUnread}},
      {"a package.json holding the start of a member, in a folder below",
       with(kScripts, {{"package.json", "{\"name\": \"app\"}"}, {"packages/ui/package.json", "{\"name\": "}}),
       {"⚠ packages/ui/package.json cannot be read: EOF while parsing a value at line 1 column 10; its package "
        "`name` does not apply"}},
      {"a manifest in a folder whose name holds a control character",
       with(kScripts, {{"pkg\x1b[31m/package.json", "{\"name\": 1"}}),
       {"⚠ pkg\\x1b[31m/package.json cannot be read: EOF while parsing an object at line 1 column 11; its package "
        "`name` does not apply"}},
      {"a tsconfig.json holding no object",
       with(kScripts, {{"tsconfig.json", "[\"paths\"]"}}),
       {"⚠ tsconfig.json cannot be read: it holds no JSON object; " + kPathsUnread}},
      {"an `extends` that leads back to the file",
       with(kScripts, {{"tsconfig.json", "{\"extends\": \"./configs/base\"}"},
                      {"configs/base.json", "{\"extends\": \"../tsconfig.json\"}"}}),
       {"⚠ configs/base.json: its `extends` names \"../tsconfig.json\", which leads back to a file on its way "
        "(tsconfig.json, configs/base.json, tsconfig.json), as TypeScript refuses; " + kBasePathsUnread}},
      {"an `extends` naming a file outside the tree, absolute and relative",
       with(kScripts, {{"tsconfig.json", "{\"extends\": [\"/etc/passwd\", \"../../../../../../../../etc/passwd\"]}"}}),
       {"⚠ tsconfig.json: its `extends` names \"../../../../../../../../etc/passwd\", outside the analysed folder, "
        "which is not read; " + kBasePathsUnread}},
      {"an `extends` naming no file, a package's base not read",
       with(kScripts, {{"tsconfig.json", "{\"extends\": [\"@tsconfig/node20/tsconfig.json\", \"./missing\"]}"}}),
       {"⚠ tsconfig.json: its `extends` names \"./missing\", which is no file of the tree; " + kBasePathsUnread}},
      {"a base that cannot be read",
       with(kScripts, {{"tsconfig.json", "{\"extends\": \"./base.json\"}"}, {"base.json", "{\"compilerOptions\": }"}}),
       {"⚠ base.json cannot be read: expected value at line 1 column 21; " + kPathsUnread}},
      {"a go.mod of binary bytes",
       {{"go.mod", std::string("\x7f" "ELF\x02\x01\x01\0\0\0 module", 15)},
        {"main.go", "package main\n\nimport \"shop/app/util\"\n\nfunc main() { util.Run() }\n"},
        {"util/util.go", "package util\n\nfunc Run() {}\n"}},
       {"⚠ go.mod declares no module path: no line declares one (\"module\" and a path); no import resolves into the "
        "module: each is an external node"},
       "go"},
      {"a go.mod whose module path is never closed",
       {{"go.mod", "// shop\n\nmodule \"shop/app\n\ngo 1.22\n"}, {"main.go", "package main\n\nfunc main() {}\n"}},
       {"⚠ go.mod declares no module path: line 3: its module path is empty or its quote is never closed; no import "
        "resolves into the module: each is an external node"},
       "go"},
      {"a go.mod whose module line holds bytes of no path and whose block is never closed",
       {{"go.mod", std::string("module \0\377", 9) + "\n\nrequire (\n\texample.com/dep v1.0.0\n"},
        {"main.go", "package main\n\nfunc main() {}\n"}},
       {"⚠ go.mod declares no module path: line 1: its module path holds U+0000, which Go refuses; no import "
        "resolves into the module: each is an external node"},
       "go"},
      {"a go.mod whose block is never closed",
       {{"go.mod", "module shop/app\n\nrequire (\n\texample.com/dep v1.0.0\n"},
        {"main.go", "package main\n\nimport \"shop/app/util\"\n\nfunc main() { util.Run() }\n"},
        {"util/util.go", "package util\n\nfunc Run() {}\n"}},
       {"⚠ go.mod cannot be read: line 3: the block \"require (\" is never closed, which Go refuses; no import "
        "resolves into the module: each is an external node"},
       "go"},
      {"a pyproject.toml whose build settings hold a string that does not end, and one cut off at a header",
       {{"pyproject.toml", "[tool.maturin]\npython-source = \"py\n"},
        {"core/pyproject.toml", "[project\n"},
        {"core/py/pkg/__init__.py", "x = 1\n"},
        {"app.py", "import pkg\n"}},
       {"⚠ core/pyproject.toml cannot be read: line 1: a table header that does not end; the package folders its "
        "build settings name do not apply",
        "⚠ pyproject.toml cannot be read: line 2: a string that does not end; the package folders its build "
        "settings name do not apply"},
       "python"},
  };
  for (const auto& c : cases) {
    const Scratch tree;
    for (const auto& [path, text] : c.files) e2e::write(tree / path, text);
    const Scratch elsewhere;
    for (const fs::path& cwd : {tree.path(), elsewhere.path(), fs::path("/")}) {
      const std::string input = cwd == tree.path() ? "." : tree.path().string();
      const Outcome o = e2e::vorlix(cwd,
                                    cat({"report", input, "--plugins", c.plugins, "--output.json.path", "-",
                                         "--output.html.path", (elsewhere / "r.html").string()},
                                        e2e::kGitFacts));
      EXPECT_EQ(o.status, 0) << c.name << "\n" << o.err;
      EXPECT_EQ(e2e::warning_lines(o.err), c.warnings) << c.name << " from " << cwd;
      EXPECT_NE(o.err.find("✓ vorlix report"), std::string::npos) << c.name;
    }
  }
}

// The analysed folder's own manifests that are no regular files of the
// tree (a named pipe, never opened, so that the run never waits on it; a
// link that leads out of the tree, never followed) are named as those that
// cannot be read, once, though the JavaScript and TypeScript runs both
// read them, whether the languages are detected by them or named; so are
// the folders a pyproject.toml names outside the analysed folder.
TEST(Manifests, OwnManifestsThatAreNoFilesOfTheTreeAreNamedOnce) {
  enum class Kind { pipe, link_out };
  const std::string name_unread = "; its package `name` does not apply";
  const std::string folders_unread = "; the package folders its build settings name do not apply";
  const std::string no_file = " cannot be read: it is no regular file";
  const std::string leads_out = " cannot be read: it leads outside the analysed folder, which is not read";
  const Files python = {{"app.py", "import os\n"}, {"ok/pkg/__init__.py", "x = 1\n"}};
  const struct {
    const char* name;
    Files files;
    std::vector<std::pair<std::string, Kind>> entries;
    std::vector<std::string> warnings;
    const char* plugins;  // none: detected
  } cases[] = {
      {"package.json a named pipe, tsconfig.json a link out, detected",
       kScripts,
       {{"package.json", Kind::pipe}, {"tsconfig.json", Kind::link_out}},
       {"⚠ package.json" + no_file + name_unread, "⚠ tsconfig.json" + leads_out + "; " + kPathsUnread},
       nullptr},
      {"package.json a link out, tsconfig.json a named pipe, named",
       kScripts,
       {{"package.json", Kind::link_out}, {"tsconfig.json", Kind::pipe}},
       {"⚠ package.json" + leads_out + name_unread, "⚠ tsconfig.json" + no_file + "; " + kPathsUnread},
       "js,ts"},
      {"pyproject.toml a named pipe, detected", python, {{"pyproject.toml", Kind::pipe}},
       {"⚠ pyproject.toml" + no_file + folders_unread}, nullptr},
      {"pyproject.toml a link out, named", python, {{"pyproject.toml", Kind::link_out}},
       {"⚠ pyproject.toml" + leads_out + folders_unread}, "python"},
      {"a pyproject.toml naming folders outside the analysed folder",
       with(python,
            {{"pyproject.toml", "[tool.setuptools.packages.find]\nwhere = [\"..\", \"/etc\", \"lib\", \"ok\"]\n"}}),
       {{"lib", Kind::link_out}},
       {"⚠ pyproject.toml: its build settings name \"..\", \"/etc\" and \"lib\", outside the analysed folder, "
        "which is not read; those package folders do not apply"},
       nullptr},
  };
  for (const auto& c : cases) {
    const Scratch tree;
    const Scratch outside;
    e2e::write(outside / "package.json", "{\"name\": \"elsewhere\"}");
    e2e::write(outside / "tsconfig.json", "{\"compilerOptions\": {\"paths\": {\"@x/*\": [\"./*\"]}}}");
    e2e::write(outside / "pyproject.toml", "[tool.maturin]\npython-source = \"python\"\n");
    e2e::write(outside / "lib/pkg/__init__.py", "x = 1\n");
    for (const auto& [path, text] : c.files) e2e::write(tree / path, text);
    for (const auto& [path, kind] : c.entries) {
      if (kind == Kind::pipe) {
        ASSERT_EQ(::mkfifo((tree / path).c_str(), 0644), 0) << path;
      } else {
        fs::create_symlink(outside / path, tree / path);
      }
    }
    const Scratch elsewhere;
    for (const fs::path& cwd : {tree.path(), elsewhere.path(), fs::path("/")}) {
      const std::string input = cwd == tree.path() ? "." : tree.path().string();
      std::vector<std::string> args = {"report", input, "--output.json.path", "-", "--output.html.path",
                                       (elsewhere / "r.html").string()};
      if (c.plugins != nullptr) args.insert(args.end(), {"--plugins", c.plugins});
      const Outcome o = e2e::vorlix(cwd, cat(args, e2e::kGitFacts));
      EXPECT_EQ(o.status, 0) << c.name << "\n" << o.err;
      EXPECT_EQ(e2e::warning_lines(o.err), c.warnings) << c.name << " from " << cwd;
      EXPECT_NE(o.err.find("✓ vorlix report"), std::string::npos) << c.name;
    }
  }
}

// A tree of many broken manifests names the first by their paths, one
// line each, and counts the others in one line.
TEST(Manifests, ManyUnreadManifestsAreCounted) {
  const Scratch tree;
  for (const auto& [path, text] : kScripts) e2e::write(tree / path, text);
  for (char name = 'a'; name <= 'g'; ++name) {
    e2e::write(tree / "packages" / std::string(1, name) / "package.json", "{");
  }
  const Outcome o = e2e::vorlix(tree.path(), cat({"report", ".", "--plugins", "ts", "--output.json.path", "-",
                                                  "--output.html.path", (tree / "r.html").string()},
                                                 e2e::kGitFacts));
  EXPECT_EQ(o.status, 0) << o.err;
  const std::vector<std::string> warnings = e2e::warning_lines(o.err);
  ASSERT_EQ(warnings.size(), 6u) << o.err;
  EXPECT_EQ(warnings.front(),
            "⚠ packages/a/package.json cannot be read: EOF while parsing an object at line 1 column 2; its package "
            "`name` does not apply");
  EXPECT_EQ(warnings.back(),
            "⚠ 2 more manifest(s) cannot be read, and what they say does not apply: packages/f/package.json, "
            "packages/g/package.json");
}

}  // namespace
