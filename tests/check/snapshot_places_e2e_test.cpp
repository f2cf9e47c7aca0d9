// A snapshot read back is judged before anything is made of it: every
// snapshot a run writes reads back, in each language, odd file names
// included; one whose ids or keys no run writes is refused, on each route
// and in each output format, with the place named and nothing written.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/program.hpp"

namespace {

namespace fs = std::filesystem;

using e2e::Outcome;

// A small tree of one language whose two files import each other, with a
// file of an odd name beside them where the language reads one.
struct LanguageTree {
  // Used as the scratch folder name, the snapshot file stem and the `--plugins` value, so it must
  // be a name the program accepts as a plugin.
  const char* language;
  // Relative path and contents pairs; the Python and JavaScript names hold a backslash, a control
  // byte, a 0xFF byte or a `#` so that odd names pass through writing and reading back.
  std::vector<std::pair<std::string, std::string>> files;
};

// The list is built once, on first call, and shared by both tests; the refusal test takes index 2
// as the javascript tree, so reordering the entries changes what it reads.
const std::vector<LanguageTree>& language_trees() {
  static const std::vector<LanguageTree> trees = {
      {"rust",
       {{"Cargo.toml", "[package]\nname = \"demo\"\nversion = \"0.1.0\"\nedition = \"2021\"\n"},
        {"src/lib.rs", "mod util;\nmod other;\npub fn f() { util::g(); }\n"},
        {"src/util/mod.rs", "pub fn g() { crate::other::h(); }\n"},
        {"src/other.rs", "pub fn h() { crate::util::g(); }\n"}}},
      {"python",
       {{"pyproject.toml", "[project]\nname = \"pkg\"\n"},
        {"pkg/__init__.py", ""},
        {"pkg/a.py", "from . import b\nimport os\ndef f():\n    return 1\n"},
        {"pkg/b.py", "from . import a\nclass C:\n    def m(self):\n        pass\n"},
        {"pkg/odd\\name\x01.py", "def g():\n    return 2\n"},
        {"pkg/bad\xFFname.py", "def h():\n    return 3\n"}}},
      {"javascript",
       {{"package.json", "{\"name\": \"demo\", \"dependencies\": {\"react\": \"1\"}}"},
        {"src/a.js", "import x from \"./b.js\";\nimport React from \"react\";\nexport function f() { return x; }\n"},
        {"src/b.js", "import { f } from \"./a.js\";\nexport default function g() { return f(); }\n"},
        {"src/c#d.js", "class K { #m() { return 1; } }\nexport default K;\n"}}},
      {"typescript",
       {{"tsconfig.json", "{\"compilerOptions\": {}}"},
        {"src/a.ts", "import { b } from \"./b\";\nimport * as fs from \"fs\";\nexport const a = () => b;\n"},
        {"src/b.tsx", "import { a } from \"./a\";\nexport function b(): number { return 1; }\n"}}},
      {"go",
       {{"go.mod", "module example.com/demo\n\ngo 1.21\n"},
        {"main.go", "package main\nimport (\n \"fmt\"\n \"example.com/demo/sub\"\n)\nfunc main() { fmt.Println(sub.X()) }\n"},
        {"sub/sub.go", "package sub\nimport \"github.com/x/y\"\nfunc X() int { y.Z(); return 1 }\n"}}},
      {"c",
       {{"a.c", "#include \"b.h\"\n#include <stdio.h>\nint f(void) { return g(); }\n"},
        {"b.h", "int g(void);\n"},
        {"b.c", "#include \"b.h\"\nint g(void) { return 1; }\n"}}},
      {"cpp",
       {{"a.cpp", "#include \"b.hpp\"\n#include <vector>\nnamespace n { int f() { return g(); } }\n"},
        {"b.hpp", "int g();\nstruct V { V operator/(const V&) const { return *this; } };\n"}}},
      {"csharp",
       {{"demo.csproj", "<Project Sdk=\"Microsoft.NET.Sdk\"></Project>\n"},
        {"A.cs", "using System;\nusing Demo.Inner;\nnamespace Demo { class A { void M() { B.N(); } } }\n"},
        {"B.cs", "namespace Demo.Inner { class B { public static void N() {} } }\n"}}},
      {"markdown",
       {{"README.md", "# T\n[b](docs/b.md) [site](https://example.com) [gone](nope.md)\n"},
        {"docs/b.md", "# B\n[back](../README.md)\n"}}},
  };
  return trees;
}

class SnapshotPlaces : public ::testing::Test {
 protected:
  // The JSON snapshot of `dir`, functions level on, written by `report`.
  fs::path snapshot_of(const fs::path& dir, const std::string& name, const std::string& language) {
    const fs::path out = scratch_ / name;
    // The report runs from `dir` on ".", and the refusal cases below expect the snapshot to name
    // files as `{target}/…`.
    const Outcome run = e2e::vorlix(
        dir, e2e::cat({"report", ".", "--plugins", language, "--output.json.path", out.string(), "--config",
                       "output.html.enabled=false", "--config", "plugins.base.levels.functions=true"},
                      e2e::kGitFacts));
    // EXPECT rather than ASSERT, since ASSERT cannot return a path; a failed report still shows up
    // later as a missing or unreadable snapshot.
    EXPECT_EQ(run.status, 0) << language << ": " << run.err;
    return out;
  }

  e2e::Scratch dir_;
  // Declared after `dir_` so that `dir_` is constructed first; swapping the two members would read
  // the path of an unconstructed Scratch.
  const fs::path scratch_ = dir_.path();
};

// What a run writes reads back: `check` on each language's snapshot gives
// the findings of the tree itself.
TEST_F(SnapshotPlaces, EverySnapshotARunWritesReadsBack) {
  for (const LanguageTree& tree : language_trees()) {
    const fs::path dir = scratch_ / tree.language;
    // The tree must exist before `snapshot_of` reports on it.
    for (const auto& [name, text] : tree.files) e2e::write(dir / name, text);
    const fs::path snapshot = snapshot_of(dir, std::string(tree.language) + ".json", tree.language);
    // Both runs below turn the functions level on, as the snapshot was written with it, so that
    // their outputs can be compared byte for byte.
    const std::vector<std::string> json = {"--output-format", "json", "--config",
                                           "plugins.base.levels.functions=true"};
    const Outcome from_tree = e2e::vorlix(dir, e2e::cat(e2e::cat({"check", ".", "--plugins", tree.language}, json),
                                                        e2e::kGitFacts));
    // The snapshot run gets neither `--plugins` nor the git facts, yet its output must equal the
    // tree run's.
    const Outcome from_snapshot = e2e::vorlix(dir, e2e::cat({"check", snapshot.string()}, json));
    // Checked before the status, so a refused snapshot fails with its own message rather than only
    // a differing status.
    EXPECT_EQ(from_snapshot.err.find("error: parsing"), std::string::npos) << tree.language << from_snapshot.err;
    EXPECT_EQ(from_snapshot.status, from_tree.status) << tree.language << from_snapshot.err;
    EXPECT_EQ(from_snapshot.out, from_tree.out) << tree.language;
    // The tree is judged against its own snapshot, so every finding is already in the baseline and
    // the run must end with status 0.
    const Outcome baseline = e2e::vorlix(
        dir, e2e::cat(e2e::cat({"check", ".", "--plugins", tree.language, "--baseline", snapshot.string()}, json),
                      e2e::kGitFacts));
    EXPECT_EQ(baseline.err.find("error: parsing"), std::string::npos) << tree.language << baseline.err;
    EXPECT_EQ(baseline.status, 0) << tree.language << baseline.err;
  }
}

// A snapshot whose ids lead out of the analysed folder, whose edges or
// cycles name what its levels lack, or that gives a key twice, is refused
// by `check` as the input and as the baseline, JSON or page, whatever the
// format asked: nothing is written, and the error names the place.
TEST_F(SnapshotPlaces, ASnapshotNoRunWritesIsRefused) {
  // Index 2 is the javascript tree, `c#d.js` included.
  const LanguageTree& js = language_trees()[2];
  const fs::path dir = scratch_ / "api";
  for (const auto& [name, text] : js.files) e2e::write(dir / name, text);
  const std::string sound = e2e::read(snapshot_of(dir, "sound.json", "javascript"));
  // Every occurrence of `from` is replaced; the search resumes after the inserted text so that a
  // `to` containing `from` is not rewritten again. The EXPECT_NE makes a change in the snapshot's
  // layout fail the case instead of leaving the snapshot sound.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = sound;
    EXPECT_NE(text.find(from), std::string::npos) << from;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  const std::string files = "language `js`, level `files`: ";
  // The messages end at "at line " because they are matched as substrings, so the line number that
  // follows is never compared.
  const std::string below = " is no plain path below `{target}/` (a part empty, `.` or `..`, or outside it) and no "
                            "external node at line ";
  const struct {
    const char* name;
    std::string text;
    std::string message;  // after "parsing snapshot PATH: "
  } cases[] = {
      {"dotdot", replaced("{target}/src/a.js", "{target}/../../../etc/passwd"),
       files + "node `{target}/../../../etc/passwd`" + below},
      {"absolute", replaced("{target}/src/a.js", "/etc/passwd"), files + "node `/etc/passwd`" + below},
      {"scheme", replaced("{target}/src/a.js", "javascript:alert(1)"), files + "node `javascript:alert(1)`" + below},
      {"edge-end", replaced("\"target\": \"{target}/src/b.js\"", "\"target\": \"/etc/passwd\""),
       files + "edge 2 (`{target}/src/a.js` to `/etc/passwd`) reaches no node of the level at line "},
      {"empty-cycle", replaced("\"{target}/src/a.js\",\n                \"{target}/src/b.js\"\n", ""),
       files + "cycle 1 (`mutual`) names no node at line "},
      {"absent-member", replaced("                \"{target}/src/b.js\"\n", "                \"{target}/src/z.js\"\n"),
       files + "cycle 1 (`mutual`) names `{target}/src/z.js`, no node of the level at line "},
      {"branch-twice", replaced("\"branch\": \"main\"", "\"branch\": \"main\", \"branch\": \"evil\""),
       "duplicate field `branch` at line "},
      {"metric-twice", replaced("\"sloc\": 3,", "\"sloc\": 3, \"sloc\": 1,"), "duplicate field `sloc` at line "},
  };
  for (const auto& c : cases) {
    // Each case is written twice: as a plain JSON snapshot and embedded in a page.
    const fs::path json = scratch_ / (std::string(c.name) + ".json");
    e2e::write(json, c.text);
    // A "</" inside the JSON would end the script element early, so it becomes "<\/"; for example
    // "</script>" becomes "<\/script>".
    std::string escaped;  // as a page holds it
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      escaped += c.text[i];
      if (c.text[i] == '<' && i + 1 < c.text.size() && c.text[i + 1] == '/') escaped += '\\';
    }
    const fs::path page = scratch_ / (std::string(c.name) + ".html");
    // The id `cs-current` is the one the page error names in `on_page`.
    e2e::write(page, "<script type=\"application/json\" id=\"cs-current\">" + escaped + "</script>");
    const std::string on_json = "error: parsing snapshot " + json.string() + ": " + c.message;
    const std::string on_page = "error: parsing embedded snapshot `cs-current`: " + c.message;
    // Four output formats on the JSON input, the page as input, and each file as the baseline of a
    // run on the tree, so that every route has to refuse.
    const struct {
      std::vector<std::string> args;
      std::string error;
    } runs[] = {
        {{"check", json.string(), "--output-format", "github"}, on_json},
        {{"check", json.string(), "--output-format", "sarif"}, on_json},
        {{"check", json.string(), "--output-format", "codequality"}, on_json},
        {{"check", json.string(), "--output-format", "prompt"}, on_json},
        {{"check", page.string()}, on_page},
        {e2e::cat({"check", ".", "--baseline", json.string()}, e2e::kGitFacts), on_json},
        {e2e::cat({"check", ".", "--baseline", page.string()}, e2e::kGitFacts), on_page},
    };
    for (const auto& run : runs) {
      // Run from `dir`, so the baseline runs on "." analyse the api tree.
      const Outcome refused = e2e::vorlix(dir, run.args);
      EXPECT_EQ(refused.status, 1) << c.name << " " << run.args[1] << refused.err;
      // An empty standard output means no format printed anything before the refusal.
      EXPECT_EQ(refused.out, "") << c.name << " " << run.args[1];
      EXPECT_NE(refused.err.find(run.error), std::string::npos) << c.name << " " << run.args[1] << "\n" << refused.err;
      // The path may appear only quoted in the error, never printed bare at the end of a line.
      EXPECT_EQ(refused.err.find("/etc/passwd\n"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
